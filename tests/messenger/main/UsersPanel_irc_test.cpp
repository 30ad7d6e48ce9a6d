// The users panel, the own state, the information window and the message of the day of a whole
// messenger against a real ngircd on loopback; the other members are raw peers. Timers run at a
// hundredth, so the users are asked for every 600 ms.
#include "messenger/panels/UsersPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTreeWidget>

#include "messenger/chat/IRCWin.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "messenger/main/frmMOTD.h"
#include "messenger/panels/UserList.h"
#include "messenger/panels/UserTree.h"
#include "messenger/panels/frmWhois.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "servicebot/ServiceBot.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using namespace telvora;
using testsupport::IrcPeer;
using testsupport::waitUntil;

namespace {

// Ctcp is the single byte with code 1 that brackets a CTCP request or reply inside PRIVMSG and
// NOTICE text. The tests build the expected ACTION, VERSION and PING lines with it.
const QString Ctcp(QChar(1));

testsupport::NgircdOptions options() {
    testsupport::NgircdOptions o;
    // The middle line is empty, so the message-of-the-day test can check that an empty line
    // survives as a line of its own between the first and the third.
    o.motd = QStringLiteral("First line\n\nThird line");
    return o;
}

// One messenger of the member "alice" in a test home; a second one can follow on the same home.
struct Alice {
    MessengerContext ctx;
    // Each HubPopupShow broadcast on hostHub adds its first parameter to popups, in arrival order.
    // The friends test compares that list with the exact online and offline notices.
    platform::Hub messengerHub;
    platform::Hub hostHub;
    QStringList popups;

    explicit Alice(const testsupport::NgircdServer& server) {
        ctx.setTimerScale(0.01);
        // A one-entry server list points at the loopback ngircd and is saved before start. Its
        // system channel "#sys" with key "k" is the same one bob joins in the do-not-disturb test.
        ServerList list;
        ServerEntry e;
        e.Host = server.host();
        e.Port = server.port();
        e.SysChannel = QStringLiteral("#sys");
        e.SysChannelKey = QStringLiteral("k");
        list.entries = {e};
        list.save(ctx.settings());
        ctx.settings().WriteSetting("Settings", "Nickname", "alice");
        // The tree path comes from the real name. "south.town" gives the leaf "south.town.alice",
        // bob's "UL:north.city@ap5" gives "north.city.bob", and carol's plain "Carol Smith" gives
        // no prefix, so her leaf is just "carol".
        ctx.settings().WriteSetting("Settings", "RealName", "south.town");
        ctx.globals().HubDB = &messengerHub;
        ctx.globals().PluginID = 4;
        QObject::connect(&hostHub, &platform::Hub::MessageBroadcasted,
                         [this](platform::HubMessage& m) {
                             if (m.MsgID == platform::hub::HubPopupShow)
                                 popups << m.Parameters.toList().value(0).toString();
                         });
    }
    ~Alice() {
        // The disconnect is sent only when a main window exists, so an Alice that was never
        // started sends nothing.
        if (Form1* w = mainWindow(ctx))
            w->IRCServ1().Disconnect(QStringLiteral("bye"));
    }
    Form1& start() {
        StartMessenger(ctx);
        // window(), panel() and the helpers below dereference the main window without a check, so
        // they need start() first.
        return *mainWindow(ctx);
    }
    Form1& window() { return *mainWindow(ctx); }
    void write(const QString& relative, const QByteArray& bytes) {
        QFile f(ctx.path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& relative) {
        QFile f(ctx.path(relative));
        // A file that cannot be opened reads as "<missing>". That keeps an absent file apart from
        // an empty one when the result is compared with "".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    UsersPanel& panel() { return window().usersPanel(); }
    bool loggedIn() {
        // Uses waitUntil's default timeout and also waits for the main window to appear.
        return waitUntil([&] { return mainWindow(ctx) && window().IRCServ1().LogedIn; });
    }
    // Waits for a WHO reply after now that lists (or does not list) the nick.
    bool whoListed(const QString& nick, bool listed) {
        // UserList() joins the listed nicks with '\r', and contains() compares case-sensitively
        // here. So "BOB" and "bob" are different answers, which the re-login step relies on. The
        // 5000 ms limit covers several WHO rounds.
        return waitUntil([&] { return panel().UserList().split('\r').contains(nick) == listed; },
                         5000);
    }
    // The leaves of the users tree as "path|text".
    QStringList leaves() {
        QStringList out;
        const UserTreeNodes& n = panel().UserTree1()->nodes();
        // Node indices run from 1 to count inclusive. Nodes with an empty key are left out of the
        // result.
        for (int i = 1; i <= n.count(); ++i)
            if (!n.node(i).key.isEmpty())
                out << UserTreeNodes::SplitKey(n.node(i).key).path + '|' + n.node(i).text;
        return out;
    }
    QStringList rows(UserList* list) {
        QStringList out;
        // Each row's key is the nick as listed, or a nick with a suffix such as "dave[Offline]"
        // for a friend the server does not list.
        for (const auto& r : list->rows().rows())
            out << r.key;
        return out;
    }
};

// Members are built in declaration order: the test home, the prompt recorder, the server, then bob
// and carol. They are destroyed in reverse, so the peers go before the server.
class UsersNgircd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        // bob's real name carries the location and the ap that the tree path and the information
        // window later show. carol's has no "UL:" prefix.
        bob.setRealName(QStringLiteral("UL:north.city@ap5"));
        carol.setRealName(QStringLiteral("Carol Smith"));
        ASSERT_TRUE(bob.login(server.host(), server.port()));
        ASSERT_TRUE(carol.login(server.host(), server.port()));
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::NgircdServer server{options()};
    IrcPeer bob{QStringLiteral("bob")};
    IrcPeer carol{QStringLiteral("carol")};
};

} // namespace

TEST_F(UsersNgircd, FriendsComeAndGoBetweenWhoRepliesAndTheTreeFollowsTheRealNames) {
    Alice a(server);
    a.ctx.ensureFolders();
    // The friends file is written after ensureFolders creates System and before start reads it.
    // Its spelling "Bob" is the one the online and offline notices use, whatever case the server
    // reports.
    a.write(QStringLiteral("System/Friends.lst"), "Bob\r\ndave\r\n");
    a.start();
    ASSERT_TRUE(a.loggedIn());
    ASSERT_TRUE(a.whoListed(QStringLiteral("bob"), true));
    // The first reply finds bob online and says nothing about it.
    EXPECT_EQ(a.rows(a.panel().UserList2()), (QStringList{"bob", "dave[Offline]"}));
    EXPECT_EQ(a.panel().friendsText(), "Friends: 1");
    EXPECT_TRUE(a.popups.isEmpty()) << a.popups.join('\n').toStdString();
    // Three members are online: alice, bob and carol.
    EXPECT_EQ(a.panel().onlineText(), "Online: 3");
    const QStringList leaves = a.leaves();
    EXPECT_TRUE(leaves.contains("north.city.bob|bob (Online)")) << leaves.join('\n').toStdString();
    EXPECT_TRUE(leaves.contains("carol|carol")) << leaves.join('\n').toStdString();
    EXPECT_TRUE(leaves.contains("south.town.alice|alice (Online)"))
        << leaves.join('\n').toStdString();

    bob.quit();
    ASSERT_TRUE(a.whoListed(QStringLiteral("bob"), false));
    EXPECT_EQ(a.popups, QStringList{"User Bob has gone offline"});
    EXPECT_EQ(a.panel().friendsText(), "Friends: 0");
    EXPECT_EQ(a.panel().onlineText(), "Online: 2");

    // The returning peer uses a different case. The row takes the server's "BOB", while the notice
    // keeps the file's "Bob".
    IrcPeer again(QStringLiteral("BOB"));
    ASSERT_TRUE(again.login(server.host(), server.port()));
    ASSERT_TRUE(a.whoListed(QStringLiteral("BOB"), true));
    EXPECT_EQ(a.popups, (QStringList{"User Bob has gone offline", "User Bob has gone online"}));
    EXPECT_EQ(a.rows(a.panel().UserList2()), (QStringList{"BOB", "dave[Offline]"}));
}

TEST_F(UsersNgircd, FriendsAndIgnoredSurviveARestart) {
    {
        Alice a(server);
        a.start();
        ASSERT_TRUE(a.loggedIn());
        ASSERT_TRUE(a.whoListed(QStringLiteral("carol"), true));
        UsersPanel& p = a.panel();
        // The selected nick carries a state tag. The restart below shows the friend stored as
        // plain "carol", while the row here reads "CAROL[AWAY]".
        p.SelectedNick = QStringLiteral("carol[AWAY]");
        p.menuItem("popULAddFriends")->trigger();
        p.SelectedNick = QStringLiteral("bob");
        p.menuItem("mnuIgnore")->trigger();
        // The second ignore adds nothing: after the restart the ignore list is still the single
        // entry "bob@".
        p.menuItem("mnuIgnore")->trigger();
        EXPECT_EQ(a.rows(p.UserList2()), QStringList{"CAROL[AWAY]"});
        EXPECT_EQ(a.rows(p.UserList3()), QStringList{"bob"});
        // Ignored, bob's private message gets the ignore answer.
        bob.privmsg(QStringLiteral("alice"), QStringLiteral("hi"));
        // waitForLine gives a null string when no matching line arrives, so a non-null result
        // means bob received the ignore answer.
        EXPECT_FALSE(bob.waitForLine(QStringLiteral("PRIVMSG bob :") + Ctcp + "ACTION ignores you")
                         .isNull());
    }
    // The second messenger uses the same test home, so it loads the friends and ignore state the
    // first one left.
    Alice b(server);
    b.start();
    EXPECT_EQ(b.ctx.friends().FriendNicks, QStringList{"carol"});
    EXPECT_EQ(b.ctx.globals().IgnoreList, "bob@");
    ASSERT_TRUE(b.loggedIn());
    ASSERT_TRUE(b.whoListed(QStringLiteral("carol"), true));
    UsersPanel& p = b.panel();
    // The case of "BOB" and "Carol" differs from the stored entries, and both removals still
    // succeed, as the empty lists below show.
    p.SelectedNick = QStringLiteral("BOB");
    p.menuItem("mnuUnignore")->trigger();
    p.SelectedNick = QStringLiteral("Carol");
    p.menuItem("popULRemFriends")->trigger();
    EXPECT_EQ(b.ctx.globals().IgnoreList, "");
    EXPECT_TRUE(b.ctx.friends().FriendNicks.isEmpty());
    // The friends file is rewritten as empty rather than removed, since a missing file would read
    // as "<missing>".
    EXPECT_EQ(b.read(QStringLiteral("System/Friends.lst")), "");
}

TEST_F(UsersNgircd, DoNotDisturbTagsTheNickAndTurnsPrivateMessagesAway) {
    Alice a(server);
    Form1& w = a.start();
    ASSERT_TRUE(a.loggedIn());
    ASSERT_TRUE(bob.join(QStringLiteral("#sys"), QStringLiteral("k")));
    // alice is in the channel once bob sees her there.
    ASSERT_TRUE(waitUntil(
        [&] { return bob.received().has(QStringLiteral("( 353 .*alice|^:alice!\\S+ JOIN)")); }));
    int dnd = -1;
    // The search starts at index 1, passing over entry 0. The entry whose data ends in "|DND" is
    // chosen, and the last such entry wins.
    for (int i = 1; i < w.popStat().size(); ++i)
        if (w.popStat().at(i)->data().toString().endsWith(QLatin1String("|DND")))
            dnd = i;
    ASSERT_GT(dnd, 0);
    w.popStat().at(dnd)->trigger();
    EXPECT_TRUE(w.Busy);
    EXPECT_EQ(w.ownStateText(), "Dnd");
    EXPECT_EQ(w.ownStateIcon(), 2);
    // The optional colon accepts the new nick sent either as a plain or as a trailing parameter.
    EXPECT_FALSE(bob.waitForLine(QStringLiteral("^:alice!\\S+ NICK :?alice\\[DND\\]$")).isNull());
    ASSERT_TRUE(waitUntil([&] { return a.ctx.globals().MyNick == "alice[DND]"; }));

    const QString busy = QStringLiteral("PRIVMSG bob :") + Ctcp +
                         QStringLiteral("ACTION is busy and doesn't want to be disturbed");
    bob.privmsg(QStringLiteral("alice[DND]"), QStringLiteral("are you there?"));
    EXPECT_FALSE(bob.waitForLine(QRegularExpression::escape(busy)).isNull());

    // The host's settings OK: the settings loader, the start routine and a reconnect. The
    // member comes back with the state he chose.
    w.RefreshSettings();
    // A settings reload, the start routine and a reconnect run in that order. The chosen state
    // must survive all three.
    StartMessenger(a.ctx);
    w.Reconnect();
    EXPECT_TRUE(w.Busy);
    EXPECT_EQ(w.ownStateText(), "Dnd");
    ASSERT_TRUE(waitUntil([&] { return w.IRCServ1().LogedIn; }));
    EXPECT_EQ(w.IRCServ1().Nickname(), "alice[DND]");
    EXPECT_EQ(a.ctx.globals().MyNick, "alice[DND]");
    bob.privmsg(QStringLiteral("alice[DND]"), QStringLiteral("and now?"));
    EXPECT_FALSE(bob.waitForLine(QRegularExpression::escape(busy)).isNull());

    // "Online" takes the tag off again.
    ASSERT_FALSE(bob.waitForLine(QStringLiteral("^:alice\\[DND\\]!\\S+ JOIN")).isNull());
    w.popOnline()->trigger();
    EXPECT_FALSE(w.Busy);
    EXPECT_EQ(w.ownStateText(), "Online");
    EXPECT_FALSE(bob.waitForLine(QStringLiteral("^:alice\\[DND\\]!\\S+ NICK :?alice$")).isNull());
}

TEST_F(UsersNgircd, WhoisFillsTheInformationWindowAndOnlyTheShownNicksRepliesCount) {
    Alice a(server);
    a.start();
    ASSERT_TRUE(a.loggedIn());
    UsersPanel& p = a.panel();
    p.SelectedNick = QStringLiteral("bob");
    p.menuItem("popULInfo")->trigger();
    // The information window is created on demand and becomes visible once the WHOIS reply has
    // filled it.
    ASSERT_TRUE(waitUntil([&] { return p.whois() && p.whois()->isVisible(); }));
    frmWhois& info = *p.whois();
    // The nick asked about, not the user name the server's reply carries first.
    EXPECT_EQ(info.label("lblNick")->text(), "bob");
    EXPECT_EQ(info.label("lblLocation")->text(), "north.city");
    EXPECT_EQ(info.label("lblAP")->text(), "ap5");
    EXPECT_EQ(info.label("lblAddr")->text(), "127.0.0.1");
    // The label starts with the server name. Any text after it is not checked.
    EXPECT_TRUE(info.label("lblServer")->text().startsWith(server.serverName()));
    EXPECT_EQ(info.label("lblType")->text(), "is a Normal User");
    EXPECT_TRUE(info.label("lblIdle")->text().endsWith(" sec"));
    // Plain text format keeps markup in a nick or reply shown as literal characters.
    EXPECT_EQ(info.label("lblNick")->textFormat(), Qt::PlainText);

    info.button(3)->click(); // Version
    EXPECT_FALSE(
        bob.waitForLine(QStringLiteral("PRIVMSG bob :") + Ctcp + "VERSION" + Ctcp).isNull());
    EXPECT_EQ(info.label("lblCtcp")->text(), "Waitting for respond ...");
    // A third nick's reply is not bob's; bob's own is shown.
    carol.sendLine("NOTICE alice :" + Ctcp + "VERSION <b>forged</b>" + Ctcp);
    bob.sendLine("NOTICE alice :" + Ctcp + "VERSION <b>Client 1.0</b>" + Ctcp);
    ASSERT_TRUE(
        waitUntil([&] { return info.label("lblCtcp")->text() != "Waitting for respond ..."; }));
    // The angle brackets appear literally because the label is plain text.
    EXPECT_EQ(info.label("lblCtcp")->text(), "<b>Client 1.0</b>");
    EXPECT_EQ(info.label("lblCtcp")->textFormat(), Qt::PlainText);

    info.button(2)->click(); // Ping
    EXPECT_FALSE(bob.waitForLine(QStringLiteral("PRIVMSG bob :") + Ctcp + "PING 1234567890" + Ctcp)
                     .isNull());
    // The window's own ping counter must reach 3 before any reply is sent, so the shown round trip
    // is at least 3 seconds.
    ASSERT_TRUE(waitUntil([&] { return info.PingSeconds() >= 3; }));
    carol.sendLine("NOTICE alice :" + Ctcp + "PING 1234567890" + Ctcp);
    bob.sendLine("NOTICE alice :" + Ctcp + "PING 1234567890" + Ctcp);
    ASSERT_TRUE(waitUntil([&] { return info.label("lblCtcp")->text().endsWith(" sec"); }));
    // A matching reply stops the ping timer.
    EXPECT_FALSE(info.tmrPing().isActive());
    EXPECT_GE(info.label("lblCtcp")->text().section(' ', 0, 0).toInt(), 3);

    info.button(1)->click(); // Close
    // Closing discards the window, so the panel's whois() becomes null.
    ASSERT_TRUE(waitUntil([&] { return p.whois() == nullptr; }));
}

TEST_F(UsersNgircd, TheMessageOfTheDayShowsEveryLineUnlessSwitchedOff) {
    {
        Alice a(server);
        a.start();
        ASSERT_TRUE(a.loggedIn());
        ASSERT_TRUE(waitUntil([&] { return a.window().motd() && a.window().motd()->isVisible(); }));
        // ngircd puts "- " before every line of its file; the empty line stays a line.
        QStringList lines;
        for (const QString& line : a.window().motd()->IRCWin1()->view()->toPlainText().split('\n'))
            lines << line.trimmed();
        // Other text precedes the message in the view, so the first line is located rather than
        // assumed to be at index 0.
        const qsizetype first = lines.indexOf(QStringLiteral("- First line"));
        ASSERT_GE(first, 0) << lines.join('|').toStdString();
        EXPECT_EQ(lines.mid(first, 3), (QStringList{"- First line", "-", "- Third line"}));
        // Clearing the box stores "0" and leaves the window open.
        a.window().motd()->Check1()->click();
        EXPECT_EQ(a.ctx.settings().ReadSetting("Settings", "ShowMOTD", "1"), "0");
        EXPECT_TRUE(a.window().motd()->isVisible());
        // The next login's message closes it instead.
        a.window().IRCServ1_MOTDReceived(QStringLiteral("again"));
        ASSERT_TRUE(waitUntil([&] { return a.window().motd() == nullptr; }));
    }
    Alice b(server);
    // With "T" stored, no window appears. Waiting for bob in a WHO reply puts the check well after
    // the login's message of the day.
    b.ctx.settings().WriteSetting("Settings", "ShowMOTD", "T");
    b.start();
    ASSERT_TRUE(b.loggedIn());
    ASSERT_TRUE(b.whoListed(QStringLiteral("bob"), true));
    EXPECT_EQ(b.window().motd(), nullptr);
}

TEST_F(UsersNgircd, TheMailServerIconsFollowTheServiceBotAtEveryRefresh) {
    Alice a(server);
    Form1& w = a.start();
    ASSERT_TRUE(a.loggedIn());
    // No bot on the server: the login's ". . ." comes back as an unknown nick.
    ASSERT_TRUE(waitUntil([&] { return w.mailErrShown(); }));
    EXPECT_FALSE(w.mailOkShown());

    // The bot comes: the timer's next refresh shows it, and the ones after keep it so.
    servicebot::BotOptions o;
    o.port = server.port();
    o.lookupPort = 0;
    auto bot = std::make_unique<servicebot::ServiceBot>(o);
    ASSERT_TRUE(bot->start());
    ASSERT_TRUE(waitUntil([&] { return bot->isLoggedIn(); }));
    ASSERT_TRUE(waitUntil([&] { return w.mailOkShown(); }, 5000));
    EXPECT_FALSE(w.mailErrShown());
    // The error icon must stay hidden for 1500 ms, which spans more than two WHO rounds at 600 ms.
    EXPECT_FALSE(waitUntil([&] { return w.mailErrShown(); }, 1500));

    // It goes and comes back: the menu's "Refresh" shows each (the timer stopped, so no answer
    // to one of its refreshes crosses them).
    w.tmrWHOUpdate().stop();
    bot.reset();
    // Each pass triggers a refresh and gives it 300 ms. The outer wait repeats until the bot's
    // departure shows as the error icon.
    ASSERT_TRUE(waitUntil([&] {
        a.panel().menuItem("popULRefresh")->trigger();
        return waitUntil([&] { return w.mailErrShown(); }, 300);
    }));
    // A raw peer that merely holds the bot's nick is enough to bring the OK icon back.
    IrcPeer standIn(QStringLiteral("ArdovanServ"));
    ASSERT_TRUE(standIn.login(server.host(), server.port()));
    a.panel().menuItem("popULRefresh")->trigger();
    // The icon is checked right after the trigger, with no wait.
    EXPECT_TRUE(w.mailOkShown());
    EXPECT_FALSE(w.mailErrShown());
    EXPECT_FALSE(waitUntil([&] { return w.mailErrShown(); }, 1000));

    // The icons are found by object name, and their tooltips are checked as the member sees them.
    const auto* ok = w.findChild<QLabel*>(QStringLiteral("imgMailOK"));
    const auto* err = w.findChild<QLabel*>(QStringLiteral("imgMailErr"));
    ASSERT_TRUE(ok && err);
    EXPECT_EQ(ok->toolTip(), "Mail server is running");
    EXPECT_EQ(err->toolTip(), "Message server is down");
}
