// The main window's connection lifecycle against a scripted IRC server on loopback: the login
// road and its status, the lines sent at login, the rejoin timer, the service bot's presence,
// the global user count, the state menu and the close box. Timers run at a hundredth.
#include "messenger/main/MessengerWindows.h"
#include "messenger/main/Form1.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/ScriptedIrcServer.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTest>

using namespace telvora;
using testsupport::waitUntil;

namespace {

// Scales every context timer to a hundredth before anything starts. It then saves a one-entry
// server list pointing at the scripted server, with system channel #sys and key syskey, plus the
// nickname and real name settings. The server member is built before this body runs, so its host
// and port are ready to read.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        ctx.setTimerScale(0.01);
        ServerList list;
        ServerEntry e;
        e.Host = server.host();
        e.Port = server.port();
        e.SysChannel = QStringLiteral("#sys");
        e.SysChannelKey = QStringLiteral("syskey");
        list.entries = {e};
        list.save(ctx.settings());
        ctx.settings().WriteSetting("Settings", "Nickname", "alice");
        ctx.settings().WriteSetting("Settings", "RealName", "Work.Lindevar");
    }

    // Reloads the saved list, changes the first entry's key and saves it again; the test that uses
    // it calls it before start().
    void setSysKey(const QString& key) {
        ServerList list = ServerList::load(ctx.settings());
        list.entries[0].SysChannelKey = key;
        list.save(ctx.settings());
    }

    // StartMessenger builds the main window inside the context, and mainWindow hands that window
    // back.
    Form1& start() {
        telvora::StartMessenger(ctx);
        return *telvora::mainWindow(ctx);
    }

    // Waits for the login lines and welcomes the client.
    bool welcome() {
        // The whole login (the password comes last) before the welcome.
        if (server.waitForLine(QStringLiteral("^PASS ")).isNull())
            return false;
        // Numeric 1 is the welcome reply; LogedIn turns true only once the window has handled it.
        server.reply(1, QStringLiteral("alice"), QStringLiteral(":Welcome"));
        return waitUntil([&] { return telvora::mainWindow(ctx)->IRCServ1().LogedIn; });
    }

    // Sends `line` and waits until the window has handled it (lines are handled in order).
    void feed(const QString& line) {
        // One counter shared by every call keeps each PING token unique, so a PONG left over from
        // an earlier feed cannot end this wait.
        static int n = 0;
        const QString token = QStringLiteral("sync%1").arg(++n);
        server.sendLine(line);
        server.sendLine(QStringLiteral("PING :") + token);
        ASSERT_FALSE(server.waitForLine(QStringLiteral("^PONG :") + token).isNull());
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::ScriptedIrcServer server;
    MessengerContext ctx;
};

} // namespace

TEST_F(MainWindowTest, LoginRoadSendsItsLinesInOrderAndStatusFollowsTheConnection) {
    Form1& w = start();
    // Starting connects but does not show the window.
    EXPECT_FALSE(w.isVisible());
    ASSERT_TRUE(server.waitForConnection());
    EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), "NICK alice");
    EXPECT_TRUE(waitUntil([&] { return w.statusText() == "Loging in..."; }));
    EXPECT_EQ(w.connectionImage(), 3);
    EXPECT_EQ(server.waitForLine(QStringLiteral("^USER ")), "USER alice 0 * :UL:Work.Lindevar");
    // Nothing of the login's own lines before the welcome.
    EXPECT_FALSE(server.received().has(QStringLiteral("^(WHO|LUSERS|JOIN)")));

    server.reply(1, QStringLiteral("alice"), QStringLiteral(":Welcome"));
    // JOIN #lindevar is the last login line, so once it arrives all the lines before it are
    // recorded.
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^JOIN #lindevar$")).isNull());
    QStringList afterWelcome;
    for (const QString& line : server.received().all())
        if (!line.startsWith("NICK") && !line.startsWith("USER") && !line.startsWith("PASS"))
            afterWelcome << line;
    // After the welcome: WHO, LUSERS, a PRIVMSG to the service bot, the system channel join with
    // its key, then the JOIN of #lindevar.
    EXPECT_EQ(afterWelcome, (QStringList{"WHO", "LUSERS", "PRIVMSG ArdovanServ :. . .",
                                         "JOIN #sys syskey", "JOIN #lindevar"}));
    EXPECT_EQ(w.statusText(), "Telvora is Up and Running");
    EXPECT_EQ(w.connectionImage(), 1);
    EXPECT_TRUE(w.mailOkShown());
    EXPECT_FALSE(w.mailErrShown());
    EXPECT_TRUE(w.tmrWHOUpdate().isActive());
    EXPECT_TRUE(w.tmMailRefresh().isActive());

    // The WHO refresh keeps asking while logged in.
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^WHO$")).isNull());
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^PRIVMSG ArdovanServ :\\. \\. \\.$")).isNull());

    // With AutoRetry off the dropped connection is not reopened, so the status settles on
    // disconnected and every timer stops.
    ctx.settings().WriteSetting("Settings", "AutoRetry", "F");
    w.RefreshSettings();
    server.closeClient();
    EXPECT_TRUE(waitUntil([&] { return w.statusText() == "Disconnected from IRC Server"; }));
    EXPECT_EQ(w.connectionImage(), 2);
    EXPECT_FALSE(w.tmrWHOUpdate().isActive());
    EXPECT_FALSE(w.tmMailRefresh().isActive());
    EXPECT_FALSE(w.tmrSysChanJoin().isActive());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MainWindowTest, SystemChannelIsRejoinedUntilTheFirstLossOnly) {
    Form1& w = start();
    // The rejoin timer runs from start, before any welcome.
    EXPECT_TRUE(w.tmrSysChanJoin().isActive());
    ASSERT_TRUE(welcome());
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^JOIN #sys syskey$")).isNull());
    // The 30 s rejoin (300 ms here) sends the same line again.
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^JOIN #sys syskey$")).isNull());

    // Lost connection: the control retries by itself, the login joins once, the rejoin is over.
    server.closeClient();
    // The control reconnects without being asked, because the fixture leaves AutoRetry unset here.
    ASSERT_TRUE(server.waitForConnection(2));
    EXPECT_FALSE(w.tmrSysChanJoin().isActive());
    // Clearing the record makes sure the JOIN found next belongs to the new login.
    server.received().clear();
    ASSERT_TRUE(welcome());
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^JOIN #sys syskey$")).isNull());
    // Three rejoin periods later (WHO refreshes twice meanwhile) no further JOIN came.
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE(server.waitForLine(QStringLiteral("^WHO$"), 5000).isNull());
    EXPECT_FALSE(server.received().has(QStringLiteral("^JOIN #sys")));
}

TEST_F(MainWindowTest, EmptySystemChannelKeyStillSendsTheBlank) {
    setSysKey(QString());
    start();
    ASSERT_TRUE(welcome());
    // The line keeps its trailing space when the key is empty, as sysJoinLine builds it.
    EXPECT_EQ(server.waitForLine(QStringLiteral("^JOIN #sys")), "JOIN #sys ");
}

TEST_F(MainWindowTest, OwnStateIsGreyedUntilLoggedIn) {
    Form1& w = start();
    // Before login the own state reads Online but is not live.
    EXPECT_EQ(w.ownStateText(), "Online");
    EXPECT_FALSE(w.ownStateLive());
    ASSERT_TRUE(welcome());
    EXPECT_TRUE(testsupport::waitUntil([&] { return w.ownStateLive(); }));
    // Calling the disconnect handler directly is enough to make the state not live again.
    w.IRCServ1_SocketDisconnect();
    EXPECT_FALSE(w.ownStateLive());
}

TEST_F(MainWindowTest, ServiceBotAbsenceIsRecognisedInAnyCase) {
    Form1& w = start();
    ASSERT_TRUE(welcome());
    ASSERT_TRUE(w.mailOkShown());
    // A 401 for a nick other than the service bot leaves the bot shown as present.
    feed(":irc.scripted.test 401 alice bob :No such nick or channel name");
    EXPECT_TRUE(w.mailOkShown());
    EXPECT_FALSE(w.mailErrShown());
    // Each spelling of the bot's nick, whatever its case, marks the bot absent, and LoginOK puts
    // it back between rounds.
    for (const char* nick : {"ArdovanServ", "ARDOVANSERV", "ardovanServ"}) {
        w.IRCServ1_LoginOK(); // shows the bot as there again
        ASSERT_TRUE(w.mailOkShown());
        feed(QStringLiteral(":irc.scripted.test 401 alice %1 :No such nick or channel name")
                 .arg(QLatin1String(nick)));
        EXPECT_FALSE(w.mailOkShown()) << nick;
        EXPECT_TRUE(w.mailErrShown()) << nick;
    }
}

TEST_F(MainWindowTest, GlobalUserCountAndOwnNickFollowTheServer) {
    Form1& w = start();
    ASSERT_TRUE(welcome());
    EXPECT_EQ(w.globalUsersText(), "Global users: ---");
    // The count comes from the trailing text of numeric 266; a later text without a count leaves
    // the last shown value.
    feed(":irc.scripted.test 266 alice 5 9 :Current global users: 5, Max: 9");
    EXPECT_EQ(w.globalUsersText(), "Global users: 5");
    feed(":irc.scripted.test 266 alice 5 9 :no count here");
    EXPECT_EQ(w.globalUsersText(), "Global users: 5");
    EXPECT_TRUE(prompts.asked().empty());

    // After the change, MyNick carries the "[DND]" suffix while BaseNick stays "alice".
    w.IRCServ1_YouChangeNick(QStringLiteral("alice[DND]"));
    EXPECT_EQ(ctx.globals().MyNick, "alice[DND]");
    EXPECT_EQ(ctx.globals().BaseNick, "alice");
}

TEST_F(MainWindowTest, RetrySwitchFollowsTheSetting) {
    ctx.settings().WriteSetting("Settings", "AutoRetry", "F");
    Form1& w = start();
    EXPECT_FALSE(w.IRCServ1().Retry);
    ctx.settings().WriteSetting("Settings", "AutoRetry", "T");
    w.RefreshSettings();
    EXPECT_TRUE(w.IRCServ1().Retry);
    // Only an upper-case "T" turns retry on; a lower-case "t" leaves it off.
    ctx.settings().WriteSetting("Settings", "AutoRetry", "t");
    w.RefreshSettings();
    EXPECT_FALSE(w.IRCServ1().Retry);
}

TEST_F(MainWindowTest, StateMenuComesFromTheKnownStatesFile) {
    Form1& w = start();
    const QString file = ctx.path("System/perflix.lst");
    const auto visibleEntries = [&] {
        int n = 0;
        for (QAction* a : w.popStat())
            n += a->isVisible() ? 1 : 0;
        return n;
    };

    QByteArray sixty;
    for (int i = 1; i <= 60; ++i)
        sixty += QStringLiteral("T%1|State %1|%2\r\n").arg(i).arg(i % 7 + 1).toUtf8();
    // This path under the test home is the same file as ctx.path("System/perflix.lst"), which is
    // why removing that path later succeeds.
    home.writeFile("program/Telvora/System/perflix.lst", sixty);
    w.RefreshSettings();
    // Fifty entries follow one leading action, 51 in all. That first action is hidden while
    // entries exist and shown when the list is empty.
    ASSERT_EQ(w.popStat().size(), 51);
    EXPECT_FALSE(w.popStat().first()->isVisible());
    EXPECT_EQ(visibleEntries(), 50);
    EXPECT_EQ(w.popStat().at(1)->text(), "State 1");
    EXPECT_EQ(w.popStat().at(1)->data().toString(), "2|T1");
    EXPECT_EQ(w.ownStateText(), "Online");
    EXPECT_EQ(w.ownStateIcon(), 3);

    home.writeFile("program/Telvora/System/perflix.lst", "\r\n   \r\n\r\n");
    w.RefreshSettings();
    EXPECT_EQ(w.popStat().size(), 1);
    EXPECT_TRUE(w.popStat().first()->isVisible());

    // A missing file is an empty list, not an error.
    ASSERT_TRUE(QFile::remove(file));
    w.RefreshSettings();
    EXPECT_EQ(w.popStat().size(), 1);
    EXPECT_TRUE(w.popStat().first()->isVisible());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MainWindowTest, CloseBoxHidesAndTypingAboutShowsTheEgg) {
    Form1& w = start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Closing only hides: the context still hands back the same window.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(telvora::mainWindow(ctx), &w);

    w.show();
    // The stray x changes nothing, so "about" still opens one prompt.
    QTest::keyClicks(&w, QStringLiteral("xabout"));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked().front().title, "About hidden egg");
    EXPECT_TRUE(prompts.sawText("Telvora"));
    // The second "about" opens the egg once more, and the extra t just starts a new buffer.
    QTest::keyClicks(&w, QStringLiteral("aboutt"));
    EXPECT_EQ(prompts.asked().size(), 2u);
}

TEST_F(MainWindowTest, WindowSitsAtTheBottomRightAboveTheTaskbarGap) {
    Form1& w = start();
    // By its frame, on the screen's available area.
    const QRect area = w.screen()->availableGeometry();
    EXPECT_EQ(w.frameGeometry().right(), area.right());
    EXPECT_EQ(w.frameGeometry().bottom(), area.bottom() - 60); // 900 twips at 96 dpi
    // The same placement holds before showing and after the window is exposed.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.frameGeometry().right(), area.right());
    EXPECT_EQ(w.frameGeometry().bottom(), area.bottom() - 60);
}
