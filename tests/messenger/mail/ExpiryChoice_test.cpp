// The expiry chooser's hours shown as a number and unit, and read back.
#include "messenger/mail/ExpiryChoice.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using telvora::ExpiryChoice;

TEST(ExpiryChoice, HoursAreShownInTheLargestUnitTheyReach) {
    struct Case {
        qint32 hours;
        const char* number;
        int unit;
        bool checked;
    } cases[] = {
        {0, "0", ExpiryChoice::Hours, false},
        {5, "5", ExpiryChoice::Hours, true},
        {48, "2", ExpiryChoice::Days, true},
        {36, "2", ExpiryChoice::Days, true}, // 1.5 rounds to the even 2
        {60, "2", ExpiryChoice::Days, true}, // 2.5 rounds to the even 2
        {200, "1", ExpiryChoice::Weeks, true},
        {1000, "1", ExpiryChoice::Months, true},
        {-5, "-5", ExpiryChoice::Hours, true}, // a negative value keeps its sign
    };
    for (const Case& c : cases) {
        const ExpiryChoice::Shown s = ExpiryChoice::shown(c.hours);
        EXPECT_EQ(s.number, QString::fromLatin1(c.number)) << c.hours;
        EXPECT_EQ(s.unit, c.unit) << c.hours;
        EXPECT_EQ(s.checked, c.checked) << c.hours;
    }
}

TEST(ExpiryChoice, TheControlsGiveHours) {
    struct Case {
        bool checked;
        const char* number;
        int unit;
        qint32 hours;
    } cases[] = {
        {true, "2", ExpiryChoice::Weeks, 336},
        {true, "1.5", ExpiryChoice::Days, 36},
        {true, "0.5", ExpiryChoice::Hours, 0}, // rounds to no expiry although ticked
        {false, "5", ExpiryChoice::Days, 0},   // not ticked: no expiry
        {true, "abc", ExpiryChoice::Days, 0},
        {true, "2", ExpiryChoice::Days, 48},         // 36 hours shown as 2 days come back as 48
        {true, "3", -1, 0},                          // no unit selected
        {true, "99999999", ExpiryChoice::Months, 0}, // beyond 32 bits: no expiry
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpiryChoice::result(c.checked, QString::fromLatin1(c.number), c.unit), c.hours)
            << c.number;
}
