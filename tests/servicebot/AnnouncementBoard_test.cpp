/*
 * Tests AnnouncementBoard by sending it POST and HAS requests through handle(), with a board file
 * in a temporary folder and a clock held at a fixed instant. Each test builds its own BoardRig, so
 * load() runs on a file that does not yet exist, before any request. The tests cover how validity
 * is capped by category, the format of the posted time, handing out the next valid announcement,
 * expiry, silence on malformed input, cutting long text, and what a restart keeps or sets aside.
 */
#include "servicebot/AnnouncementBoard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "servicebot/BotText.h"

using servicebot::AnnouncementBoard;
using servicebot::BotClock;
using servicebot::StoredAnnouncement;

namespace {

struct BoardRig {
    QTemporaryDir dir;
    BotClock clock;
    // Members are initialised in declaration order, so dir must come before path and path before
    // board, which is built from it.
    QString path = dir.path() + QStringLiteral("/announcements");
    AnnouncementBoard board{path, clock};

    BoardRig() {
        // The clock stays at this instant until a test calls advance(), so expiry depends only on
        // the advance() steps.
        clock.setSource([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7), Qt::UTC); });
        board.load();
    }
};

} // namespace

TEST(AnnouncementBoard, ValidityIsCutToTheCategorysLimit) {
    // The cases show the caps: categories 0, 6 and 7 keep at most 48 hours, 2, 3 and 4 keep 168,
    // and 1 and 5 have no cap. Hours are rounded, so 1.5 becomes 2 and 0.4 becomes 0, which is
    // refused. A leading blank, category 8, a signed category or missing text is also refused.
    const struct {
        const char* post;
        int storedHours; // 0: refused
    } cases[] = {
        {"48 0 simple at its limit", 48},
        {"49 0 simple above", 48},
        {"500 6 a query far above", 48},
        {"100 7 information above", 48},
        {"168 2 moderator at its limit", 168},
        {"500 3 administrator above", 168},
        {"169 4 AP owner above", 168},
        {"500 1 urgent has no limit", 500},
        {"10000 5 meeting has no limit", 10000},
        {"1.5 1 a fraction is rounded", 2},
        {"48.5 0 a fraction above the limit", 48},
        {"0 0 no validity at all", 0},
        {"0.4 1 less than half an hour", 0},
        {"abc 0 hours that are no number", 0},
        {" 24 0 hours with a blank before", 0},
        {"24 8 no such category", 0},
        {"24 -1 a signed category", 0},
        {"24 3", 0},
        {"24 3 ", 0},
    };
    for (const auto& c : cases) {
        BoardRig rig;
        // POST never gets a reply, whether it is accepted or refused, so the outcome is read from
        // announcements().
        EXPECT_TRUE(rig.board.handle("bob", QByteArray("POST ") + c.post).isEmpty()) << c.post;
        if (c.storedHours == 0) {
            EXPECT_TRUE(rig.board.announcements().isEmpty()) << c.post;
            // A refused post uses up no id.
            EXPECT_EQ(rig.board.newestId(), 0) << c.post;
        } else {
            ASSERT_EQ(rig.board.announcements().size(), 1) << c.post;
            EXPECT_EQ(rig.board.announcements()[0].hours, c.storedHours) << c.post;
        }
    }
}

// The members read field 4 back as a date and time; this form is the one they expect.
TEST(AnnouncementBoard, PostedTimeIsWrittenAsDayMonthYearAndTimeJoinedByAnUnderscore) {
    BoardRig rig;
    // The state tag is dropped from the stored nick, which shows up as "Bob" below; its case is
    // kept.
    rig.board.handle("Bob[DND]", "POST 24 3 Hello[#n]world");
    // The reply carries local time, so the expected text is computed here and not written out,
    // which lets the test pass in any time zone.
    const QDateTime local = rig.clock.now().toLocalTime();
    EXPECT_EQ(rig.board.handle("carol", "HAS 0"),
              "ANN ANN 1 Bob 24 " +
                  local.toString(QStringLiteral("dd/MM/yyyy_HH:mm:ss")).toLatin1() +
                  " 3 Hello[#n]world");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}_\\d\\d:\\d\\d:\\d\\d$"))
                    .match(QString::fromLatin1(AnnouncementBoard::postedText(rig.clock.now())))
                    .hasMatch());
}

TEST(AnnouncementBoard, HandsOutTheNextValidOneAndSkipsWhatExpired) {
    BoardRig rig;
    EXPECT_EQ(rig.board.handle("a", "HAS 0"), "ANN NO");
    rig.board.handle("a", "POST 24 0 first");
    rig.board.handle("a", "POST 500 1 second");
    // HAS names the newest id the member already has; the board answers with the next valid
    // announcement after it.
    EXPECT_TRUE(rig.board.handle("a", "HAS 0").endsWith(" 0 first"));
    EXPECT_TRUE(rig.board.handle("a", "HAS 1").endsWith(" 1 second"));
    EXPECT_EQ(rig.board.handle("a", "HAS 2"), "ANN NO");
    // A member ahead of the bot (its store was lost) is brought back to the bot's count.
    EXPECT_EQ(rig.board.handle("a", "HAS 57"), "ANN ANNID 2");

    // After exactly 24 hours, the 24-hour announcement counts as expired.
    rig.clock.advance(24 * 3600);
    EXPECT_TRUE(rig.board.handle("a", "HAS 0").endsWith(" 1 second"));
    rig.clock.advance(500 * 3600);
    // Nothing valid is newer: the member skips to the newest number.
    EXPECT_EQ(rig.board.handle("a", "HAS 0"), "ANN ANNID 2");
    EXPECT_TRUE(rig.board.announcements().isEmpty());
    // Ids of expired announcements are not given again.
    rig.board.handle("a", "POST 24 0 third");
    // newestId survives expiry, so the next post gets id 3, not 1.
    EXPECT_EQ(rig.board.announcements().value(0).id, 3);
}

TEST(AnnouncementBoard, MalformedRequestsGetNoAnswerAndChangeNothing) {
    BoardRig rig;
    rig.board.handle("a", "POST 24 0 kept");
    for (const char* r : {"", "HAS", "HAS x", "HAS -1", "HAS 1 2", "has 0", "HAS  0", "POST",
                          "POST 24", "POST 24 03x hi", "NO", "ANN 1 a 24 x 0 forged"})
        EXPECT_TRUE(rig.board.handle("a", r).isEmpty()) << r;
    // A nick containing a blank is not accepted.
    EXPECT_TRUE(rig.board.handle("no nick", "HAS 0").isEmpty());
    ASSERT_EQ(rig.board.announcements().size(), 1);
    EXPECT_EQ(rig.board.announcements()[0].text, "kept");
}

TEST(AnnouncementBoard, ALongTextIsCutSoTheRecordFitsOneLine) {
    BoardRig rig;
    QByteArray text;
    // This builds 240 characters of two bytes each, 480 bytes in all, more than one line can hold.
    for (int i = 0; i < 240; ++i)
        text += "\xce\xb1";
    rig.board.handle("a", "POST 24 0 " + text);
    ASSERT_EQ(rig.board.announcements().size(), 1);
    const QByteArray reply = rig.board.handle("a", "HAS 0");
    // The room left for a 30-byte nick serves as the bound on the reply.
    EXPECT_LE(reply.size(), servicebot::BotText::ctcpRoom(QByteArray(30, 'x')));
    EXPECT_TRUE(text.startsWith(rig.board.announcements()[0].text));
    EXPECT_EQ(rig.board.announcements()[0].text.size() % 2, 0); // no character cut in half
}

TEST(AnnouncementBoard, ARestartKeepsTheBoardAndAnUnreadableFileIsKeptAside) {
    BoardRig rig;
    rig.board.handle("a", "POST 24 3 one two");
    rig.board.handle("b", "POST 500 5 meet");
    {
        // The inner scope closes this board before the file is damaged below.
        AnnouncementBoard again(rig.path, rig.clock);
        ASSERT_TRUE(again.load());
        ASSERT_EQ(again.announcements().size(), 2);
        EXPECT_EQ(again.announcements()[0].record(), rig.board.announcements()[0].record());
        EXPECT_EQ(again.announcements()[1].record(), rig.board.announcements()[1].record());
        EXPECT_EQ(again.newestId(), 2);
    }
    QFile f(rig.path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("Ann: broken\r\n");
    f.close();
    QFile original(rig.path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray damaged = original.readAll();
    original.close();

    AnnouncementBoard third(rig.path, rig.clock);
    ASSERT_TRUE(third.load());
    // One bad line sets the whole file aside, so the two valid records are not loaded.
    EXPECT_EQ(third.keptAside(), QStringList{rig.path + QStringLiteral(".unreadable")});
    EXPECT_TRUE(third.announcements().isEmpty());
    third.handle("a", "POST 24 0 new");
    QFile aside(rig.path + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // Writing the new post must leave the set-aside copy byte for byte as it was.
    EXPECT_EQ(aside.readAll(), damaged);
}
