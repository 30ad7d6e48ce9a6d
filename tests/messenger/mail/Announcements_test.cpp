// Announcements without a window: the record form, the validity, the post request, the editor's
// limits, the list file, and the exchange's answers to the bot's replies on real files in a
// throw-away messenger folder (what it sends and the popups it asks for are recorded).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/mail/AnnounceExchange.h"
#include "messenger/mail/AnnouncementList.h"
#include "messenger/mail/AnnouncementRecord.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "servicebot/AnnouncementBoard.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using telvora::AnnounceExchange;
using telvora::AnnouncementList;
using telvora::AnnouncementRecord;

namespace {

// Reads the times the tests compare against: a blank between date and time where the record form
// has an underscore, in local time.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// A record is six blank-separated fields (id, poster, hours, posting time, category, text), and
// parse fills the reason exactly when it returns nothing; the text takes the rest of the line,
// blanks included.
TEST(AnnouncementRecord, OnlyWholeRecordsAreRead) {
    struct Case {
        const char* line;
        bool whole;
        const char* note; // what the row shows
    };
    // The rows show the field rules: the id must fit 32 bits, poster and posting time must be
    // present, hours must be numeric, the category lies in 0 to 7, and a posting time in another
    // form is kept.
    const Case cases[] = {
        {"57 bob 48 21/01/2005_12:00:00 5 Meeting at the mast", true, "text keeps its blanks"},
        {"1 bob 24 21/01/2005_12:00:00 0 ", true, "an empty text after its blank"},
        {"1 bob 24 21/01/2005_12:00:00 0", false, "five fields: no blank before the text"},
        {"x1 bob 24 21/01/2005_12:00:00 0 hi", false, "id not a number"},
        {"99999999999 bob 24 21/01/2005_12:00:00 0 hi", false, "id beyond 32 bits"},
        {"1  24 21/01/2005_12:00:00 0 hi", false, "no poster (two blanks)"},
        {"1 bob 2a 21/01/2005_12:00:00 0 hi", false, "hours not a number"},
        {"1 bob 24 2005-01-21T12:00:00 0 hi", true, "another time form: kept as given"},
        {"1 bob 24 31/02/2005_12:00:00 0 hi", true, "no such day: kept as given"},
        {"1 bob 24  0 hi", false, "no posting time (two blanks)"},
        {"1 bob 24 21/01/2005_12:00:00 8 hi", false, "category beyond 7"},
        {"1 bob 24 21/01/2005_12:00:00 -1 hi", false, "negative category"},
        {"", false, "empty line"},
    };
    for (const Case& c : cases) {
        QString why;
        const auto r = AnnouncementRecord::parse(QString::fromLatin1(c.line), &why);
        EXPECT_EQ(r.has_value(), c.whole) << c.note;
        EXPECT_EQ(why.isEmpty(), c.whole) << c.note;
    }
    // The text stays raw with its doubled blank and [#n] marker; message() turns the marker into
    // CR LF and line() gives back the input line unchanged.
    const auto r = AnnouncementRecord::parse(
        QStringLiteral("57 bob 48 21/01/2005_12:00:00 5 Meeting  at[#n]the mast"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, 57);
    EXPECT_EQ(r->poster, "bob");
    EXPECT_EQ(r->hours, 48);
    EXPECT_EQ(r->posted, at("21/01/2005 12:00:00"));
    EXPECT_EQ(r->category, 5);
    EXPECT_EQ(r->text, "Meeting  at[#n]the mast");
    EXPECT_EQ(r->message(), "Meeting  at\r\nthe mast");
    EXPECT_EQ(r->postedShown(), "21/01/2005 12:00:00");
    EXPECT_EQ(r->line(), "57 bob 48 21/01/2005_12:00:00 5 Meeting  at[#n]the mast");
    EXPECT_TRUE(r->postedKnown());

    // Another form: the time as given, hours since posting unknown until it has arrived.
    const auto other =
        AnnouncementRecord::parse(QStringLiteral("58 bob 48 Fri_21_Jan_2005,_12h 5 x"));
    ASSERT_TRUE(other);
    // postedShown turns each underscore into a blank, so Fri_21_Jan_2005,_12h shows as Fri 21 Jan
    // 2005, 12h.
    EXPECT_FALSE(other->postedKnown());
    EXPECT_EQ(other->postedShown(), "Fri 21 Jan 2005, 12h");
    EXPECT_EQ(other->line(), "58 bob 48 Fri_21_Jan_2005,_12h 5 x");
}

// parsePosted and postedText must give the same time and text under German, Greek and English
// defaults; the saved locale is set back at the end so later tests keep theirs.
TEST(AnnouncementRecord, ThePostingTimeReadsTheSameUnderEveryLocale) {
    const QLocale before;
    for (QLocale::Language language : {QLocale::German, QLocale::Greek, QLocale::English}) {
        QLocale::setDefault(QLocale(language));
        const QDateTime t = AnnouncementRecord::parsePosted(QStringLiteral("03/11/2026_21:05:09"));
        EXPECT_EQ(t, QDateTime(QDate(2026, 11, 3), QTime(21, 5, 9))) << int(language);
        EXPECT_EQ(AnnouncementRecord::postedText(t), "03/11/2026_21:05:09");
    }
    QLocale::setDefault(before);
}

TEST(AnnouncementRecord, TheServiceBotsRecordsReadWhole) {
    // The stand-in bot's record, read on a desktop with another locale.
    servicebot::BotClock clock;
    // The bot's clock is fixed at a UTC instant, and the record read back must carry that instant
    // as local time.
    const QDateTime posted(QDate(2026, 3, 1), QTime(9, 5, 7), Qt::UTC);
    clock.setSource([posted] { return posted; });
    servicebot::AnnouncementBoard board(QString(), clock);
    // The board is fed a post as hours, category, text from a poster with a state tag; the record
    // it replies with names the poster as Bob.
    board.handle("Bob[DND]", "POST 24 3 Hello[#n]world");
    const QByteArray reply = board.handle("carol", "HAS 0");
    // The reply starts with "ANN ANN ", eight characters, so the record itself begins at offset 8.
    ASSERT_TRUE(reply.startsWith("ANN ANN "));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Greek));
    const auto r = AnnouncementRecord::parse(QString::fromUtf8(reply.mid(8)));
    QLocale::setDefault(before);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, 1);
    EXPECT_EQ(r->poster, "Bob");
    EXPECT_EQ(r->posted, posted.toLocalTime());
    EXPECT_EQ(r->message(), "Hello\r\nworld");
}

// hoursSincePosting counts hour boundaries crossed, not full hours: 10:59 to 11:01 is one;
// hoursLeft is the hours field minus that, so 48 - 10 gives 38, 10 - 34 gives -24, and a posting
// an hour ahead gives -1 and 5 + 1 = 6.
TEST(AnnouncementRecord, HoursCountHourBoundaries) {
    struct Case {
        const char* posted;
        int hours;
        const char* now;
        qint64 since;
        qint64 left;
    };
    const Case cases[] = {
        {"14/12/2026_10:59:00", 5, "14/12/2026 11:01:00", 1, 4},     // two minutes, one boundary
        {"14/12/2026_10:00:00", 5, "14/12/2026 10:59:59", 0, 5},     // same hour
        {"14/12/2026_02:30:00", 48, "14/12/2026 12:10:00", 10, 38},  // ten hours ago
        {"14/12/2026_02:30:00", 10, "14/12/2026 12:10:00", 10, 0},   // runs out this hour
        {"13/12/2026_02:30:00", 10, "14/12/2026 12:10:00", 34, -24}, // long expired
        {"14/12/2026_13:30:00", 5, "14/12/2026 12:10:00", -1, 6},    // posted "in the future"
    };
    for (const Case& c : cases) {
        const auto r = AnnouncementRecord::parse(
            QStringLiteral("1 bob %1 %2 0 hi").arg(c.hours).arg(QLatin1String(c.posted)));
        ASSERT_TRUE(r) << c.posted;
        EXPECT_EQ(r->hoursSincePosting(at(c.now)), c.since) << c.posted << " " << c.now;
        EXPECT_EQ(r->hoursLeft(at(c.now)), c.left) << c.posted << " " << c.now;
    }
}

TEST(AnnouncementRecord, PostRequestKeepsToOneLineThatFits) {
    // Hours are trimmed but not checked; in the next call a CR LF pair gives one [#n] marker just
    // like a lone CR or LF, the tab becomes a blank and the \x01 is dropped.
    EXPECT_EQ(AnnouncementRecord::postRequest(" 24 ", 3, "Hello\r\nworld"),
              "ANN POST 24 3 Hello[#n]world");
    // Every kind of line break, a tab and a CTCP delimiter.
    EXPECT_EQ(AnnouncementRecord::postRequest("48", 0, "a\nb\rc\r\n\td\x01"),
              "ANN POST 48 0 a[#n]b[#n]c[#n] d");
    // An empty text still ends with the blank after the category; hours go as typed.
    EXPECT_EQ(AnnouncementRecord::postRequest("abc", 7, ""), "ANN POST abc 7 ");

    // Long texts are cut to the byte limit, never inside a character or a marker.
    const QString greek = QString::fromUtf8("Καλημέρα ") + QString::fromUtf8("😀");
    // Three long texts: Greek with four-byte emoji, line breaks that grow into five-byte x[#n]
    // pieces, and plain letters; each request must end up above MaxPostBytes - 5 and no longer
    // than MaxPostBytes.
    for (const QString& text : {greek.repeated(40), QStringLiteral("x\n").repeated(200),
                                QString(1000, QLatin1Char('y'))}) {
        const QString request = AnnouncementRecord::postRequest("24", 1, text);
        const QByteArray bytes = request.toUtf8();
        EXPECT_LE(bytes.size(), AnnouncementRecord::MaxPostBytes);
        EXPECT_GT(bytes.size(), AnnouncementRecord::MaxPostBytes - 5);
        EXPECT_EQ(QString::fromUtf8(bytes), request) << "a split character";
        // A cut may split neither a surrogate pair nor a UTF-8 sequence (the round trip is equal)
        // nor a marker: the request ends on a whole [#n] or its last three characters hold no '['.
        EXPECT_FALSE(request.back().isHighSurrogate());
        EXPECT_TRUE(request.endsWith("[#n]") || !request.right(3).contains('['));
    }
}

// checkMax returns the warning and the shortened hours as text, both empty when the hours are
// accepted; the limits are inclusive, so 48 and 168 pass while 48.5 and 168.5 do not.
TEST(AnnouncementRecord, TheEditorLimitsTheValidityByCategory) {
    const QString twoDays = "Only Meeting, Urgent, Moderator, Administrator and Ap-Owner "
                            "announcements can have a longer than 2 days expire delay!";
    const QString sevenDays =
        "Only Meeting and Urgent announcements can have a longer than 7 days expire delay!";
    struct Case {
        double hours;
        int category;
        QString message;
        const char* shortened; // "" when accepted
    };
    // By the rows, categories 0, 6 and 7 are held to 48 hours, 2, 3 and 4 to 168, and 1 and 5 have
    // no limit; above 168 a 48-hour category gets the seven-day warning yet is still cut to 48.
    const Case cases[] = {
        {100, 0, twoDays, "48"},   // simple: two days
        {500, 0, sevenDays, "48"}, // simple: the week's box, then its own limit
        {500, 6, sevenDays, "48"},
        {100, 7, twoDays, "48"},
        {500, 3, sevenDays, "168"}, // administrator: a week
        {100, 3, {}, ""},
        {168, 2, {}, ""},
        {168.5, 4, sevenDays, "168"},
        {48, 0, {}, ""},
        {48.5, 0, twoDays, "48"},
        {100, 1, {}, ""},
        {500, 1, {}, ""},
        {100, 5, {}, ""},
        {100000, 5, {}, ""},
        {0, 0, {}, ""},
    };
    for (const Case& c : cases) {
        const AnnouncementRecord::Limit limit = AnnouncementRecord::checkMax(c.hours, c.category);
        EXPECT_EQ(limit.message, c.message) << c.hours << " " << c.category;
        EXPECT_EQ(limit.hours, QString::fromLatin1(c.shortened)) << c.hours << " " << c.category;
    }
    // leadingNumber skips leading blanks, reads the number up to the first other character, and
    // gives 0 when there is none.
    EXPECT_EQ(AnnouncementRecord::leadingNumber(" 48.5 hours"), 48.5);
    EXPECT_EQ(AnnouncementRecord::leadingNumber("abc"), 0);
    EXPECT_EQ(AnnouncementRecord::leadingNumber("12abc"), 12);
}

// --- the list file --------------------------------------------------------------------------

class AnnouncementFile : public ::testing::Test {
protected:
    // Members are built in declaration order, so home exists before ctx, which then creates its
    // folders; the list lives at Mail/Announcements.lst under ctx's path.
    AnnouncementFile() { ctx.ensureFolders(); }
    QString path() const { return ctx.path("Mail/Announcements.lst"); }
    void write(const QStringList& lines) {
        ASSERT_TRUE(telvora::TextCodec::writeLines(path(), lines));
    }
    QStringList lines() const { return AnnouncementList(path()).lines(); }

    testsupport::TestHome home;
    telvora::MessengerContext ctx;
    // A fixed listing time keeps every hour count in these tests reproducible.
    const QDateTime now = at("14/12/2026 12:10:00");
};

// With no file there are no rows, a placeholder poster line and message, and removeExpired does
// not create the file.
TEST_F(AnnouncementFile, AMissingListIsEmpty) {
    const AnnouncementList::Listing l = AnnouncementList(path()).listing(now);
    EXPECT_TRUE(l.rows.isEmpty());
    EXPECT_EQ(l.posterLine, "-");
    EXPECT_EQ(l.message, "(No announcements)");
    AnnouncementList(path()).removeExpired(now);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(AnnouncementFile, ListingShowsValidityAndTheNewestValidOne) {
    write({
        "1 ann 48 14/12/2026_02:30:00 3 ten hours ago[#n]second line", // 38 hours left
        "2 bob 10 14/12/2026_02:30:00 6 runs out now",                 // (Now), same hour: wins
        "broken line",                                                 // left out
        "3 cid 1 14/12/2026_09:00:00 0 expired but posted later",      // (Expired)
    });
    const AnnouncementList::Listing l = AnnouncementList(path()).listing(now);
    ASSERT_EQ(l.rows.size(), 3);
    EXPECT_EQ(l.rows[0].line, 1);
    EXPECT_EQ(l.rows[0].icon, 4);
    // Posted at 02:30 and listed at 12:10, ten boundaries have passed, leaving 48 - 10 = 38; the
    // second record has 10 - 10 = 0, shown as (Now), and the third 1 - 3 = -2.
    EXPECT_EQ(l.rows[0].expires, "38 hours");
    EXPECT_EQ(l.rows[0].date, "14/12/2026 02:30:00");
    EXPECT_EQ(l.rows[0].message, "ten hours ago\r\nsecond line");
    EXPECT_EQ(l.rows[1].expires, "(Now)");
    EXPECT_EQ(l.rows[1].icon, 7);
    EXPECT_EQ(l.rows[2].line, 4);
    EXPECT_EQ(l.rows[2].expires, "(Expired)");
    EXPECT_EQ(l.rows[2].icon, 0);
    // Same hours since posting: the later line; the expired later one never counts.
    EXPECT_EQ(l.posterLine, "bob at 14/12/2026 02:30:00 posted:");
    EXPECT_EQ(l.message, "runs out now");

    const AnnouncementList::Listing one = AnnouncementList::listing(
        {"1 ann 48 14/12/2026_02:30:00 3 ten hours ago[#n]second line"}, now);
    EXPECT_EQ(one.message, "ten hours ago\r\nsecond line");
    EXPECT_EQ(one.rows[0].expires, "38 hours");
    // 11:00 to 12:10 crosses one boundary, 2 - 1 leaves 1, and the unit stays plural.
    EXPECT_EQ(AnnouncementList::listing({"1 ann 2 14/12/2026_11:00:00 0 x"}, now).rows[0].expires,
              "1 hours");
}

// A record whose posting time is not in the usual form is counted from its arrival, which append
// keeps beside the list in a separate arrivals file keyed by id.
TEST_F(AnnouncementFile, ARecordOfAnotherTimeFormCountsFromItsArrival) {
    AnnouncementList list(path());
    const QString other = "4 dan 48 2026-12-14T09:00 2 other form";
    const QString usual = "5 eve 48 14/12/2026_09:00:00 0 usual form";
    // Arrived at 02:30, ten hours before the listing; the usual one was posted three hours
    // before it.
    list.append(other, at("14/12/2026 02:30:00"));
    list.append(usual, at("14/12/2026 11:00:00"));
    EXPECT_EQ(lines(), (QStringList{other, usual}));
    AnnouncementList::Listing l = list.listing(now);
    ASSERT_EQ(l.rows.size(), 2);
    EXPECT_EQ(l.rows[0].date, "2026-12-14T09:00");
    // Arrived at 02:30, it has 48 - 10 = 38 hours left; the usual record, posted at 09:00, has 48
    // - 3 = 45 and, with fewer hours since posting, gives the poster line.
    EXPECT_EQ(l.rows[0].expires, "38 hours");
    EXPECT_EQ(l.rows[0].icon, 3);
    EXPECT_EQ(l.rows[0].dateTip,
              "Posted at an unknown time; valid from its arrival at 14/12/2026 02:30:00");
    EXPECT_EQ(l.rows[1].expires, "45 hours");
    EXPECT_EQ(l.rows[1].dateTip, "Posted 3 hours ago");
    EXPECT_EQ(l.posterLine, "eve at 14/12/2026 09:00:00 posted:");

    // It runs out 48 hours after its arrival, and "Clear Expired" takes it and its arrival.
    EXPECT_EQ(list.listing(at("16/12/2026 02:10:00")).rows[0].expires, "(Now)");
    EXPECT_EQ(list.listing(at("16/12/2026 03:10:00")).rows[0].expires, "(Expired)");
    list.removeExpired(at("16/12/2026 03:10:00"));
    EXPECT_EQ(lines(), QStringList{usual});
    EXPECT_TRUE(list.arrivals().isEmpty());
    EXPECT_FALSE(QFile::exists(list.arrivalsPath()));

    // Its arrival lost (an older copy of the list): it counts from its next listing.
    write({other});
    // With no arrival stored, listing at now takes now as the arrival, so it shows the full 48
    // hours and, five hours later, 43.
    EXPECT_EQ(list.listing(now).rows[0].expires, "48 hours");
    EXPECT_EQ(list.listing(at("14/12/2026 17:10:00")).rows[0].expires, "43 hours");
    EXPECT_EQ(list.arrivals().value(4), now);
}

// removeLine counts lines from 1 and ignores a line past the end, keeping a line that is no
// record, while removeExpired drops that line together with the expired record.
TEST_F(AnnouncementFile, RemovalsRewriteTheWholeList) {
    const QStringList all{
        "1 ann 48 14/12/2026_02:30:00 3 valid",
        "2 bob 10 14/12/2026_02:30:00 6 runs out now",
        "not a record",
        "3 cid 1 14/12/2026_09:00:00 0 expired",
    };
    write(all);
    AnnouncementList list(path());
    list.removeLine(9);
    EXPECT_EQ(lines(), all);
    list.removeLine(2);
    EXPECT_EQ(lines(), (QStringList{all[0], all[2], all[3]}));
    write(all);
    list.removeExpired(now);
    EXPECT_EQ(lines(), (QStringList{all[0], all[1]}));
    EXPECT_FALSE(QFile::exists(ctx.path("Mail/Announcements.tmp")));
    // Stored with CR LF.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("now\r\n"));
}

// --- the exchange ---------------------------------------------------------------------------

class AnnouncementExchange : public ::testing::Test {
protected:
    // Wires the exchange to recorders: bot messages go to sent, list refreshes are counted, and
    // popup requests broadcast on the host hub are collected as their parameter lists.
    AnnouncementExchange() {
        ctx.ensureFolders();
        ctx.globals().HubDB = &messengerHub;
        exchange.sendToBot = [this](const QString& text) { sent << text; };
        ctx.services().refreshAnnouncements = [this] { ++refreshed; };
        QObject::connect(&hostHub, &platform::Hub::MessageBroadcasted,
                         [this](platform::HubMessage& m) {
                             if (m.MsgID == platform::hub::HubPopupShow)
                                 popups << m.Parameters.toList();
                         });
    }
    QStringList stored() const { return AnnouncementList(exchange.listPath()).lines(); }
    QString savedId() { return ctx.settings().ReadSetting("Information", "AnnID", "<none>"); }
    static QString record(int id, int category, const QString& text = "hello") {
        return QStringLiteral("%1 bob 24 14/12/2026_10:00:00 %2 %3")
            .arg(id)
            .arg(category)
            .arg(text);
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    platform::Hub messengerHub;
    platform::Hub hostHub;
    AnnounceExchange exchange{ctx};
    QStringList sent;
    QList<QVariantList> popups;
    int refreshed = 0;
};

// CheckAnn asks from the current number, 0 for a new member, and the NO reply still writes that
// number to the settings without creating a list.
TEST_F(AnnouncementExchange, ANewMemberAsksFromZeroAndNoWritesTheNumberAgain) {
    exchange.CheckAnn();
    exchange.HandleAnnData("NO");
    EXPECT_EQ(sent, QStringList{"ANN HAS 0"});
    EXPECT_EQ(savedId(), "0");
    EXPECT_FALSE(QFile::exists(exchange.listPath()));
}

// ANNID only moves and saves the number; a missing number or another command word leaves it as it
// was, and none of this prompts the user.
TEST_F(AnnouncementExchange, AnAnnidMovesTheNumberWithoutStoring) {
    exchange.HandleAnnData("ANNID 57");
    exchange.CheckAnn();
    EXPECT_EQ(sent, QStringList{"ANN HAS 57"});
    EXPECT_EQ(savedId(), "57");
    exchange.HandleAnnData("ANNID 60.5");
    EXPECT_EQ(ctx.globals().AnnID, 60); // halves to even
    exchange.HandleAnnData("ANNID");    // nothing to read: unchanged, still written
    exchange.HandleAnnData("OTHER 99");
    EXPECT_EQ(ctx.globals().AnnID, 60);
    EXPECT_EQ(savedId(), "60");
    EXPECT_FALSE(QFile::exists(exchange.listPath()));
    EXPECT_TRUE(prompts.asked().empty());
}

// A record is stored exactly as received, moves and saves the number, refreshes the list once and
// pops up its raw text; the next CheckAnn asks from its id.
TEST_F(AnnouncementExchange, ARecordIsStoredListedAndPoppedUp) {
    exchange.HandleAnnData("ANN " + record(3, 1, "two[#n]lines  here"));
    EXPECT_EQ(stored(), QStringList{record(3, 1, "two[#n]lines  here")});
    EXPECT_EQ(ctx.globals().AnnID, 3);
    EXPECT_EQ(savedId(), "3");
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(popups.size(), 1);
    // Text, caption, sound, icon, key, background, clickable, sticky; the markers stay.
    EXPECT_EQ(popups[0][0].toString(), "two[#n]lines  here");
    EXPECT_EQ(popups[0][1].toString(), "Announcement");
    EXPECT_EQ(popups[0][2].toInt(), 1);
    EXPECT_EQ(popups[0][4].toString(), "");
    EXPECT_EQ(popups[0][5].toInt(), 1);
    EXPECT_FALSE(popups[0][6].toBool());
    EXPECT_FALSE(popups[0][7].toBool());
    exchange.CheckAnn();
    EXPECT_EQ(sent.last(), "ANN HAS 3");
}

// Across the rows every record is stored and refreshes the list; only the popup depends on the
// settings: ReceiveAnn F shows none, NoQueries T hides category 6 and NoInfo T hides category 7.
TEST_F(AnnouncementExchange, SettingsDecideOnlyAboutThePopup) {
    struct Case {
        const char* receive;
        const char* noQueries;
        const char* noInfo;
        int category;
        bool popup;
    };
    const Case cases[] = {
        {"T", "F", "F", 6, true},  {"T", "T", "F", 6, false}, {"T", "T", "F", 7, true},
        {"T", "F", "T", 7, false}, {"T", "T", "T", 0, true},  {"F", "F", "F", 0, false},
        {"F", "F", "F", 1, false},
    };
    int id = 10;
    for (const Case& c : cases) {
        ctx.settings().WriteSetting("Settings", "ReceiveAnn", c.receive);
        ctx.settings().WriteSetting("Settings", "NoQueries", c.noQueries);
        ctx.settings().WriteSetting("Settings", "NoInfo", c.noInfo);
        popups.clear();
        exchange.HandleAnnData("ANN " + record(++id, c.category));
        EXPECT_EQ(popups.size(), c.popup ? 1 : 0)
            << c.receive << c.noQueries << c.noInfo << c.category;
        EXPECT_EQ(stored().size(), id - 10);
    }
    EXPECT_EQ(refreshed, id - 10);
}

// Broken replies count only as far as an id can be read: 6 and 7 move the number, garbage and a
// bare ANN do not; later records numbered 5 and 7, neither above 7, are not stored.
TEST_F(AnnouncementExchange, BrokenAndRepeatedRecordsAreLeftOut) {
    exchange.HandleAnnData("ANN " + record(5, 0));
    // Broken: not stored, no popup, but its number counts as seen so the bot moves on.
    exchange.HandleAnnData("ANN 6 bob 24 yesterday");
    EXPECT_EQ(ctx.globals().AnnID, 6);
    exchange.HandleAnnData("ANN 7 bob");
    EXPECT_EQ(ctx.globals().AnnID, 7);
    exchange.HandleAnnData("ANN garbage");
    exchange.HandleAnnData("ANN");
    EXPECT_EQ(ctx.globals().AnnID, 7);
    // A repeat of a number already had: kept once, the number stays.
    exchange.HandleAnnData("ANN " + record(5, 0, "again"));
    exchange.HandleAnnData("ANN " + record(7, 0, "late"));
    EXPECT_EQ(stored(), QStringList{record(5, 0)});
    EXPECT_EQ(ctx.globals().AnnID, 7);
    EXPECT_EQ(savedId(), "7");
    EXPECT_EQ(popups.size(), 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(prompts.asked().empty());
}

// A number no 32-bit id can hold is a broken reply: taken as the largest id it would shut
// every later announcement out.
TEST_F(AnnouncementExchange, ANumberBeyond32BitsMovesNothing) {
    exchange.HandleAnnData("ANN " + record(5, 0));
    // Each reply carries a number that a signed 32-bit int cannot hold: 2147483648 is one past the
    // maximum, and 4294967301 is 2^32 + 5, which cut to 32 bits would read as 5.
    for (const QString& reply : {"ANN " + record(5, 0).replace(0, 1, "99999999999"),
                                 QString("ANN 99999999999"), QString("ANN 2147483648 bob"),
                                 QString("ANNID 99999999999"), QString("ANNID 4294967301")}) {
        exchange.HandleAnnData(reply);
        EXPECT_EQ(ctx.globals().AnnID, 5) << reply.toStdString();
        EXPECT_EQ(savedId(), "5") << reply.toStdString();
    }
    exchange.HandleAnnData("ANN " + record(6, 0, "next"));
    EXPECT_EQ(stored(), (QStringList{record(5, 0), record(6, 0, "next")}));
    EXPECT_EQ(ctx.globals().AnnID, 6);
    // The largest number that fits is one.
    exchange.HandleAnnData("ANNID 2147483647");
    EXPECT_EQ(ctx.globals().AnnID, 2147483647);
    EXPECT_TRUE(prompts.asked().empty());
}

// A record whose time cannot be read is still stored and popped up, and its arrival is saved under
// id 6 as the moment it came in; the check allows one second before the start.
TEST_F(AnnouncementExchange, ARecordOfAnotherTimeFormIsStoredPoppedUpAndCountsFromNow) {
    const QDateTime before = QDateTime::currentDateTime();
    exchange.HandleAnnData("ANN 6 bob 24 yesterday 0 hello");
    EXPECT_EQ(stored(), QStringList{"6 bob 24 yesterday 0 hello"});
    EXPECT_EQ(ctx.globals().AnnID, 6);
    EXPECT_EQ(savedId(), "6");
    EXPECT_EQ(popups.size(), 1);
    EXPECT_EQ(refreshed, 1);
    const QDateTime arrived = AnnouncementList(exchange.listPath()).arrivals().value(6);
    EXPECT_GE(arrived, before.addSecs(-1));
    EXPECT_LE(arrived, QDateTime::currentDateTime());
    EXPECT_TRUE(prompts.asked().empty());
}

// With a directory at the list path the write fails and the scripted Abort answers the prompt; the
// number stays 0 and nothing pops up, so the next CheckAnn asks for the record again.
TEST_F(AnnouncementExchange, ARecordTheListCannotTakeIsAskedForAgain) {
    // A folder where the list file should be: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(exchange.listPath()));
    prompts.script(platform::ui::PromptAnswer::Abort);
    exchange.HandleAnnData("ANN " + record(4, 0));
    EXPECT_TRUE(prompts.sawText("WriteAnnouncement"));
    EXPECT_EQ(ctx.globals().AnnID, 0);
    EXPECT_TRUE(popups.isEmpty());
    exchange.CheckAnn();
    EXPECT_EQ(sent.last(), "ANN HAS 0");
}

} // namespace
