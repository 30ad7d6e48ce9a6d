#pragma once

#include <QString>

namespace telvora {

// The expiry chooser's arithmetic: an expiry in hours shown as a number of the largest unit it
// reaches, and the number, unit and check box read back as hours (0 = no expiry).
class ExpiryChoice {
public:
    enum Unit { Hours = 0, Days = 1, Weeks = 2, Months = 3 };
    static int factor(int unit);

    struct Shown {
        QString number;
        int unit = Hours;
        bool checked = false;
    };
    static Shown shown(qint32 hours);
    // The hours the controls stand for; 0 when not checked, for no unit, for a text without a
    // leading number and for a result outside 32 bits.
    static qint32 result(bool checked, const QString& number, int unit);
};

} // namespace telvora
