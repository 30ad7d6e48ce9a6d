/*
 * Converts between a count of hours and the chooser's number, unit and check box, with a month
 * counted as 720 hours, rounding halves to the even neighbour.
 */
#include "messenger/mail/ExpiryChoice.h"

#include <cmath>
#include <limits>

#include "messenger/core/modBasicIO.h"

namespace telvora {

namespace {

// Halves go to the even neighbour (the default rounding mode).
double roundEven(double value) {
    return std::nearbyint(value);
}

} // namespace

int ExpiryChoice::factor(int unit) {
    switch (unit) {
    case Hours:
        return 1;
    case Days:
        return 24;
    case Weeks:
        return 168;
    case Months:
        return 720;
    default:
        // An unknown unit gives 0, so result() then reads 0 hours.
        return 0;
    }
}

ExpiryChoice::Shown ExpiryChoice::shown(qint32 hours) {
    Shown s;
    if (hours == 0) {
        s.number = QStringLiteral("0");
        return s;
    }
    s.checked = true;
    if (hours < 24)
        s.unit = Hours;
    else if (hours < 168)
        s.unit = Days;
    else if (hours < 720)
        s.unit = Weeks;
    else
        s.unit = Months;
    // 36 hours reach Days: 1.5 rounds to 2; 60 hours give 2.5, which rounds to 2.
    s.number = QString::number(qint64(roundEven(double(hours) / factor(s.unit))));
    return s;
}

qint32 ExpiryChoice::result(bool checked, const QString& number, int unit) {
    if (!checked)
        return 0;
    // "1.5" in Days gives 36; a result that is not finite or falls outside 32 bits gives 0.
    const double hours = roundEven(modBasicIO::LeadingNumber(number) * factor(unit));
    if (!std::isfinite(hours) || hours > std::numeric_limits<qint32>::max() ||
        hours < std::numeric_limits<qint32>::min())
        return 0;
    return qint32(hours);
}

} // namespace telvora
