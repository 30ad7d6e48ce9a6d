// The mail panel's rows, status line and popup text, from real files.
#include "messenger/mail/MailListing.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"

#include "tests/support/QtPrinters.h"

using telvora::MailListing;

namespace {

// Writes the lines into the temporary folder and returns the full path. A failed write is only a
// non-fatal EXPECT failure, so the path comes back either way.
QString write(const QTemporaryDir& dir, const QString& name, const QStringList& lines) {
    const QString path = dir.path() + QLatin1Char('/') + name;
    EXPECT_TRUE(telvora::TextCodec::writeLines(path, lines));
    return path;
}

// Every case rewrites the same i1.tqm, so each case reads only its own lines. The read mark goes
// right after the signature, here in capitals. The priority line follows the four header lines,
// and an empty priority adds a blank line there instead.
TEST(MailListing, ReceivedRowsTellReadUnreadAndUrgentUnread) {
    QTemporaryDir dir;
    const QString sig = QStringLiteral("OTM Orrin Telvora Mail v1.0");
    // "Subject: a: b" must come back as "a: b": only the first ": " splits a header's name from
    // its value.
    const QStringList head{"From: bob", "Received Date: r", "Sent Date: s", "Subject: a: b"};
    struct Case {
        const char* what;
        bool readMark;
        const char* priority;
        int icon;
        bool unread;
        bool urgent;
    } cases[] = {
        {"unread", false, "", MailListing::IconUnread, true, false},
        {"read", true, "", MailListing::IconRead, false, false},
        {"urgent unread", false, "Priority: High", MailListing::IconUrgent, true, true},
        // A read urgent mail is no longer counted as urgent.
        {"urgent read", true, "Priority: high", MailListing::IconRead, false, false},
    };
    for (const Case& c : cases) {
        QStringList lines{sig};
        if (c.readMark)
            lines << "READED: yes";
        lines << head << QString::fromLatin1(c.priority) << "body"
              << ""
              << "-- EOF --";
        // The key is passed apart from the path and comes back unchanged as row.key.
        const MailListing::Row row =
            MailListing::readReceived(write(dir, "i1.tqm", lines), "i1.tqm");
        EXPECT_EQ(row.icon, c.icon) << c.what;
        EXPECT_EQ(row.unread, c.unread) << c.what;
        EXPECT_EQ(row.urgent, c.urgent) << c.what;
        EXPECT_EQ(row.from, "bob");
        EXPECT_EQ(row.subject, "a: b");
        EXPECT_EQ(row.key, "i1.tqm");
    }
    // Short or without ": ": an error for the trap.
    EXPECT_THROW(MailListing::readReceived(write(dir, "i2.tqm", {sig, "From: bob"}), "i2.tqm"),
                 telvora::MessengerError);
    // This file has enough lines for a header, but "From bob" has no ": ", and that alone makes it
    // damaged.
    EXPECT_THROW(
        MailListing::readReceived(write(dir, "i3.tqm", {sig, "From bob", "a", "b", "c", ""}), "x"),
        telvora::MessengerError);
}

TEST(MailListing, OutgoingRowsShowTheSubjectAsStored) {
    QTemporaryDir dir;
    // An outgoing file's first line is recipient, line count, then subject. With "bob 3
    // Urgent:Meeting moved:48:E", the sender column shows bob, the count 3 is dropped, and
    // everything after it stays the subject, colons included. Both dates show as "-".
    const MailListing::Row row = MailListing::readOutgoing(
        write(dir, "o1.tqm", {"bob 3 Urgent:Meeting moved:48:E", "x", ""}), "o1.tqm");
    EXPECT_EQ(row.icon, MailListing::IconOutgoing);
    EXPECT_EQ(row.from, "bob");
    EXPECT_EQ(row.received, "-");
    EXPECT_EQ(row.sent, "-");
    EXPECT_EQ(row.subject, "Urgent:Meeting moved:48:E");
}

TEST(MailListing, NamesAreOnlyCompleteMailOfTheFolder) {
    QTemporaryDir dir;
    // Every file holds just "x", yet i1.tqm and o1.tqm are listed. names() chooses by the name's
    // first letter and the .tqm ending alone, which leaves out the partial i2.ml and the .lst
    // file.
    for (const char* name : {"i1.tqm", "i2.ml", "o1.tqm", "Announcements.lst"})
        write(dir, QString::fromLatin1(name), {"x"});
    EXPECT_EQ(MailListing::names(dir.path(), MailListing::Incoming), QStringList{"i1.tqm"});
    EXPECT_EQ(MailListing::names(dir.path(), MailListing::Outgoing), QStringList{"o1.tqm"});
}

TEST(MailListing, NamesComeSortedAndTheNewestIsTheHighestNumber) {
    QTemporaryDir dir;
    // Written out of order: the listing's order is the names', not the file system's.
    for (const char* name : {"iA.tqm", "i10.tqm", "i2.tqm", "iF.tqm", "i9.tqm", "i1.tqm"})
        write(dir, QString::fromLatin1(name), {"x"});
    const QStringList names = MailListing::names(dir.path(), MailListing::Incoming);
    // This is plain string order: i10 comes before i2, and digits come before letters.
    EXPECT_EQ(names, (QStringList{"i1.tqm", "i10.tqm", "i2.tqm", "i9.tqm", "iA.tqm", "iF.tqm"}));

    // newestReceived reads the part between the letter and ".tqm" as hexadecimal, so i10 is 16 and
    // iF is 15, and the newest is not simply the last name. FFFFFFFF (4294967295) must beat
    // 7FFFFFFF (2147483647), so the comparison reaches past signed 32 bits.
    const struct {
        QStringList names;
        const char* newest;
    } cases[] = {
        // Name order puts the newest mail, i10 (16), before iF (15).
        {names, "i10.tqm"},
        // The highest eight-digit number.
        {{"i7FFFFFFF.tqm", "iFFFFFFFF.tqm", "iFFFFFFF.tqm"}, "iFFFFFFFF.tqm"},
        // A name that is no number does not count while a numbered one is there...
        {{"i3.tqm", "iZ.tqm"}, "i3.tqm"},
        // ...and the last name stands when none is.
        {{"iY.tqm", "iZ.tqm"}, "iZ.tqm"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailListing::newestReceived(c.names), QString::fromLatin1(c.newest))
            << c.names.join(' ').toStdString();
}

TEST(MailListing, StatusLineAndPopupText) {
    // This is the normal status colour; only an urgent count turns the line red and bold.
    const QColor grey(138, 136, 170);
    struct Case {
        int unread;
        int urgent;
        const char* status;
        bool red;
        const char* popup;
    } cases[] = {
        {0, 0, "Incoming: There are no new messages", false, nullptr},
        {2, 0, "Incoming: You have 2 new messages(s)", false, "You have 2 new message(s)"},
        {2, 1, "Incoming: You have 1 urgent message(s)!", true,
         "You have 2 new message(s) and 1 urgent!"},
    };
    // The status spells "messages(s)" and the popup spells "message(s)", and both spellings are
    // checked as they stand. With urgent mail, the status names only the urgent count, while the
    // popup names both counts.
    for (const Case& c : cases) {
        const MailListing::Status s = MailListing::status("Incoming", c.unread, c.urgent);
        EXPECT_EQ(s.text, QString::fromLatin1(c.status));
        EXPECT_EQ(s.bold, c.red);
        EXPECT_EQ(s.color, c.red ? QColor(255, 0, 0) : grey);
        if (c.popup) {
            EXPECT_EQ(MailListing::popupText(c.unread, c.urgent), QString::fromLatin1(c.popup));
        }
    }
}

} // namespace
