// Announcements end to end: two messengers in processes of their own, a real ngircd on loopback
// and the stand-in service bot. One member posts through the editor in every category, within
// and beyond its limit; the other fetches them at his mail checks, stores them, gets the popups
// his settings allow, lists them with the hours left, sees the newest on his main window, and
// clears the expired ones later.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "messenger/core/TextCodec.h"
#include "messenger/mail/AnnouncementRecord.h"
#include "servicebot/ServiceBot.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::AnnouncementRecord;
using testsupport::IrcPeer;
using testsupport::MessengerProcess;
using testsupport::NgircdServer;
using testsupport::waitUntil;

namespace {

// The mail check (and with it the announcements check) every 120 ms.
constexpr double TimerScale = 0.002;

QStringList stored(MessengerProcess& m) {
    QString text;
    if (!telvora::TextCodec::readFile(m.messengerFolder() + "/Mail/Announcements.lst", &text))
        return {};
    return telvora::TextCodec::splitLines(text);
}

QStringList prefixed(const QStringList& lines, const QString& prefix) {
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            out << line.mid(prefix.size());
    return out;
}

class Announcements : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        servicebot::BotOptions o;
        o.port = server.port();
        o.lookupPort = 0;
        o.home = botHome.path();
        o.reconnectMs = 20;
        bot = std::make_unique<servicebot::ServiceBot>(o);
        ASSERT_TRUE(bot->start());
        ASSERT_TRUE(waitUntil([&] { return bot->isLoggedIn(); }));
        for (MessengerProcess* m : {&alice, &bob}) {
            m->setTimerScale(TimerScale);
            ASSERT_TRUE(m->start(server.host(), server.port()))
                << m->output().join('\n').toStdString();
        }
    }

    NgircdServer server;
    QTemporaryDir botHome;
    std::unique_ptr<servicebot::ServiceBot> bot;
    MessengerProcess alice{QStringLiteral("alice")};
    MessengerProcess bob{QStringLiteral("bob")};
};

TEST_F(Announcements, PostedInEveryCategoryFetchedStoredListedAndCleared) {
    // Bob wants no popups for queries.
    ASSERT_TRUE(bob.command("set Settings NoQueries T"));
    struct Post {
        int category;
        const char* typed;
        int hours; // as the editor sends it
    };
    const Post posts[] = {
        {0, "24", 24},   {1, "500", 500},   {2, "100", 100}, {3, "500", 168}, // shortened
        {4, "168", 168}, {5, "1000", 1000}, {6, "100", 48},                   // shortened
        {7, "48", 48},
    };
    for (const Post& p : posts) {
        const QString text = QStringLiteral("Category %1 Καλημέρα\\nsecond line").arg(p.category);
        ASSERT_TRUE(alice.command(QStringLiteral("announce %1 %2 %3")
                                      .arg(p.category)
                                      .arg(QLatin1String(p.typed))
                                      .arg(text)))
            << alice.output().join('\n').toStdString();
        const QStringList shortened = prefixed(alice.lastLines(), "shortened: ");
        EXPECT_EQ(shortened.size(), p.hours == QString(p.typed).toInt() ? 0 : 1) << p.category;
        // Posted one after the other, so their ids follow the order.
        ASSERT_TRUE(waitUntil([&] { return bot->announcements().size() == p.category + 1; }))
            << p.category;
        const servicebot::StoredAnnouncement& a = bot->announcements().last();
        EXPECT_EQ(a.category, p.category);
        EXPECT_EQ(a.hours, p.hours);
        EXPECT_EQ(a.poster, "alice");
        EXPECT_EQ(QString::fromUtf8(a.text),
                  QStringLiteral("Category %1 Καλημέρα[#n]second line").arg(p.category));
    }

    // Bob's mail checks fetch one a check until he has the newest.
    ASSERT_TRUE(bob.command("await-setting Information AnnID 8"))
        << bob.output().join('\n').toStdString();
    const QStringList lines = stored(bob);
    ASSERT_EQ(lines.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const auto r = AnnouncementRecord::parse(lines[i]);
        ASSERT_TRUE(r) << lines[i].toStdString();
        EXPECT_EQ(r->id, i + 1);
        EXPECT_EQ(r->category, i);
        EXPECT_EQ(r->hours, posts[i].hours);
    }
    // A popup for each but the query, the line break still written as a marker.
    ASSERT_TRUE(waitUntil([&] { return bob.popups().size() >= 7; }));
    const QStringList popups = bob.popups();
    EXPECT_EQ(popups.size(), 7);
    EXPECT_TRUE(
        popups.contains(QStringLiteral("Announcement: Category 0 Καλημέρα[#n]second line")));
    EXPECT_FALSE(popups.filter("Category 6").size());
    // Alice gets her own announcements back the same way.
    ASSERT_TRUE(alice.command("await-setting Information AnnID 8"));
    EXPECT_EQ(stored(alice), lines);

    // The list: every one with its hours left (an hour boundary may have passed since posting).
    ASSERT_TRUE(bob.command("announcements"));
    QStringList rows = prefixed(bob.lastLines(), "ann: ");
    ASSERT_EQ(rows.size(), 8);
    for (int i = 0; i < 8; ++i) {
        const QStringList f = rows[i].split('|');
        ASSERT_EQ(f.size(), 3);
        EXPECT_EQ(f[0], "alice");
        EXPECT_TRUE(f[1] == QString::number(posts[i].hours) + " hours" ||
                    f[1] == QString::number(posts[i].hours - 1) + " hours")
            << f[1].toStdString();
        EXPECT_EQ(f[2], QStringLiteral("Category %1 Καλημέρα\\nsecond line").arg(i));
    }
    // The newest valid one (all posted within the same hour or two: the later line) is shown.
    const QStringList view = prefixed(bob.lastLines(), "annview: ");
    ASSERT_EQ(view.size(), 1);
    EXPECT_TRUE(view[0].startsWith("alice at ")) << view[0].toStdString();
    EXPECT_TRUE(view[0].endsWith(" posted:|Category 7 Καλημέρα\\nsecond line"))
        << view[0].toStdString();

    // Fifty hours on, "Clear Expired" takes the 24- and 48-hour ones out, the list and the file.
    ASSERT_TRUE(bob.command("announcements 50"));
    rows = prefixed(bob.lastLines(), "ann: ");
    ASSERT_EQ(rows.size(), 5);
    for (const QString& row : rows)
        EXPECT_FALSE(row.contains("Category 0") || row.contains("Category 6") ||
                     row.contains("Category 7"))
            << row.toStdString();
    EXPECT_EQ(stored(bob).size(), 5);
    EXPECT_TRUE(bob.prompts().isEmpty()) << bob.prompts().join('\n').toStdString();
}

TEST_F(Announcements, RepliesFromAnyoneButTheServiceChangeNothing) {
    // Alice pretends to be the service; then the service has a real one.
    ASSERT_TRUE(alice.command("ctcp bob ANN ANN 99 mallory 48 14/12/2026_10:00:00 0 fake"));
    ASSERT_NE(bot->injectAnnouncement("carol", 24, 0, "real"), 0);
    ASSERT_TRUE(bob.command("await-setting Information AnnID 1"))
        << bob.output().join('\n').toStdString();
    const QStringList lines = stored(bob);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("1 carol 24 ")) << lines[0].toStdString();
    EXPECT_EQ(bob.popups(), QStringList{"Announcement: real"});
}

// Another service on the server, speaking the same exchange but writing its posting times in
// a form of its own (and once a record with fields missing).
class AnotherService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        ASSERT_TRUE(service.login(server.host(), server.port()));
        bob.setTimerScale(TimerScale);
        ASSERT_TRUE(bob.start(server.host(), server.port()))
            << bob.output().join('\n').toStdString();
    }
    // Waits for bob's "ANN HAS <last>" and answers it.
    bool answer(int last, const QString& reply) {
        if (service
                .waitForLine(QStringLiteral("PRIVMSG ArdovanServ :\x01"
                                            "ANN HAS %1\x01")
                                 .arg(last),
                             10000)
                .isNull())
            return false;
        service.ctcp(QStringLiteral("bob"), QStringLiteral("ANN"), reply);
        return true;
    }

    NgircdServer server;
    IrcPeer service{QStringLiteral("ArdovanServ")};
    MessengerProcess bob{QStringLiteral("bob")};
};

TEST_F(AnotherService, ARecordInAnotherTimeFormIsStoredAndListedABrokenOneLeftOut) {
    const QString usualTime =
        AnnouncementRecord::postedText(QDateTime::currentDateTime().addSecs(-2 * 3600));
    ASSERT_TRUE(answer(0, QStringLiteral("ANN 5 dave 48 2026-12-14T09:00 0 Other form")));
    ASSERT_TRUE(answer(5, QStringLiteral("ANN 6 dave 48")));
    ASSERT_TRUE(answer(6, QStringLiteral("ANN 7 erin 24 %1 1 Usual form").arg(usualTime)));
    ASSERT_TRUE(bob.command("await-setting Information AnnID 7"))
        << bob.output().join('\n').toStdString();
    EXPECT_EQ(stored(bob), (QStringList{"5 dave 48 2026-12-14T09:00 0 Other form",
                                        "7 erin 24 " + usualTime + " 1 Usual form"}));

    // Listed with the time as given; its 48 hours count from its arrival (an hour boundary may
    // have passed since).
    ASSERT_TRUE(bob.command("announcements"));
    const QStringList rows = prefixed(bob.lastLines(), "ann: ");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0] == "dave|48 hours|Other form" || rows[0] == "dave|47 hours|Other form")
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1] == "erin|22 hours|Usual form" || rows[1] == "erin|21 hours|Usual form")
        << rows[1].toStdString();
    // The one that came last is the newest one bob knows of.
    EXPECT_EQ(prefixed(bob.lastLines(), "annview: "),
              QStringList{"dave at 2026-12-14T09:00 posted:|Other form"});
    EXPECT_EQ(bob.popups(), (QStringList{"Announcement: Other form", "Announcement: Usual form"}));
    EXPECT_TRUE(bob.prompts().isEmpty()) << bob.prompts().join('\n').toStdString();
}

} // namespace
