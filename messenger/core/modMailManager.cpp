/*
 * Reads and checks the mail interval. The stored setting and a typed value both go through
 * intervalOf, so both round and range the same way. A stored value that does not fit falls back to
 * the default, and a typed one must also lie between 0 and MaxMailInterval.
 */
#include "messenger/core/modMailManager.h"

#include <cmath>
#include <limits>
#include <optional>

#include "messenger/core/SettingsStore.h"
#include "messenger/core/modBasicIO.h"

namespace telvora {

namespace {

// The interval a text stands for, rounded half to even; nothing when 16 bits cannot hold it.
std::optional<qint16> intervalOf(const QString& text) {
    // nearbyint rounds in the current rounding mode, which by default is half to even: "2.5" gives
    // 2 and "3.5" gives 4.
    const double rounded = std::nearbyint(modBasicIO::LeadingNumber(text));
    // Written as a negated range test, so a NaN result fails both comparisons and also gives
    // nothing.
    if (!(rounded >= std::numeric_limits<qint16>::min() &&
          rounded <= std::numeric_limits<qint16>::max()))
        return std::nullopt;
    return qint16(rounded);
}

} // namespace

qint16 modMailManager::mailInterval(const SettingsStore& settings) {
    return intervalOf(settings.ReadSetting(QStringLiteral("Settings"),
                                           QStringLiteral("MailInterval"),
                                           QString::number(DefaultMailInterval)))
        .value_or(DefaultMailInterval);
}

bool modMailManager::mailIntervalAccepted(const QString& text) {
    const std::optional<qint16> minutes = intervalOf(text);
    // "-3" fits in 16 bits but is refused here, while "40000" overflows and yields nothing.
    return minutes && *minutes >= 0 && *minutes <= MaxMailInterval;
}

void modMailManager::HandleMailCmd(const QString& Text) {
    Q_UNUSED(Text);
}

void modMailManager::CheckRCVMail() {}

void modMailManager::SendMail(const QString& FileName) {
    Q_UNUSED(FileName);
}

void modMailManager::CancelMailSend() {}

} // namespace telvora
