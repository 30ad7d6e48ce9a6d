// A channel conversation through a real IRC server: the messenger starts as it starts in the
// host and joins its channel, peers talk, come and go, and what the member types in the channel
// window reaches them as PRIVMSG lines; lines the server refuses show in the window.
#include "messenger/chat/frmChanChat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "messenger/chat/IRCWin.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "messenger/panels/UserList.h"
#include "platform/ui/RichTextBox.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedAddon.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using namespace telvora;
using testsupport::ScriptedAddon;

namespace {

QStringList members(frmChanChat* w) {
    QStringList out;
    auto* list = static_cast<UserList*>(w->UserList1());
    const QAbstractItemModel* rows = list->ListView1()->model();
    for (int i = 0; i < rows->rowCount(); ++i)
        out << rows->index(i, 0).data().toString();
    out.sort();
    return out;
}

QString chatText(frmChanChat* w) {
    return w->IRCWin1()->view()->toPlainText();
}

} // namespace

TEST(ChannelChatOverIrc, PeersTalkComeAndGoAndTheMemberAnswers) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();

    MessengerContext ctx;
    ctx.setTimerScale(0.01);
    ASSERT_TRUE(ctx.ensureFolders());
    ServerList list;
    ServerEntry entry;
    entry.Host = server.host();
    entry.Port = server.port();
    entry.SysChannel = QStringLiteral("#corvane");
    list.entries = {entry};
    list.save(ctx.settings());
    ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Nickname"),
                                QStringLiteral("Alice"));
    ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("ChanList"),
                                QStringLiteral("#talk|"));
    ctx.settings().WriteSetting(QStringLiteral("ChanSettings"), QStringLiteral("CreateOnPM"),
                                QStringLiteral("T"));
    // Two channel add-ons: the first marks lines it hands on, the second drops "psst" lines.
    {
        QFile plugins(ctx.path(QStringLiteral("System/plugin.lst")));
        ASSERT_TRUE(plugins.open(QIODevice::WriteOnly));
        plugins.write("Test.Marker F T 0 0 Marker\r\nTest.Hush F T 0 0 Hush\r\n");
    }
    ScriptedAddon::made().clear();
    ScriptedAddon::registerClass(QStringLiteral("Test.Marker"), [](ScriptedAddon& a) {
        a.rewrite = [](QString& data) {
            if (data.startsWith(QLatin1String("MSG|")) && data.contains(QLatin1String("mark")))
                data += QStringLiteral(" [m]");
        };
    });
    ScriptedAddon::registerClass(QStringLiteral("Test.Hush"), [](ScriptedAddon& a) {
        a.rewrite = [](QString& data) {
            if (data.contains(QLatin1String("psst")))
                data = data.left(data.indexOf(QLatin1Char('|')) + 1);
        };
    });

    StartMessenger(ctx);
    Form1* main = mainWindow(ctx);
    ASSERT_NE(main, nullptr);
    IRCServ& irc = main->IRCServ1();
    ASSERT_TRUE(testsupport::waitUntil([&] { return irc.LogedIn; }, 10000));

    testsupport::IrcPeer bob(QStringLiteral("Bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));
    ASSERT_TRUE(bob.join(QStringLiteral("#talk")));
    // The member is in the channel (listed on Bob's join, or joining after him).
    ASSERT_FALSE(
        bob.waitForLine(QStringLiteral("(:Alice!\\S+ JOIN)|( 353 .*[ :@+]Alice\\b)")).isNull());

    // Channel text opens the window; its NAMES request fills the member list.
    bob.privmsg(QStringLiteral("#talk"), QStringLiteral("anyone on the north mast?"));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return ctx.chanWinManager().ChanWindowCount() == 1; }));
    auto* w = dynamic_cast<frmChanChat*>(ctx.chanWinManager().ChanWindows(0));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ChannelName(), QStringLiteral("#talk"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return members(w) == QStringList{"Alice (Online)", "Bob (Online)"};
    })) << members(w).join(',').toStdString();
    EXPECT_EQ(chatText(w).count(QLatin1String("<Bob> anyone on the north mast?")), 1);
    ASSERT_EQ(ScriptedAddon::made().size(), 2);

    // Joins in another case, parts, nick changes and quits: printed, and the list follows.
    testsupport::IrcPeer carol(QStringLiteral("Carol"));
    ASSERT_TRUE(carol.login(server.host(), server.port()));
    ASSERT_TRUE(carol.join(QStringLiteral("#TALK")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return members(w).contains("Carol (Online)"); }));
    carol.sendLine(QStringLiteral("PART #TALK"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !members(w).contains("Carol (Online)"); }));
    testsupport::IrcPeer dave(QStringLiteral("Dave"));
    ASSERT_TRUE(dave.login(server.host(), server.port()));
    ASSERT_TRUE(dave.join(QStringLiteral("#Talk")));
    bob.sendLine(QStringLiteral("NICK Robert"));
    dave.quit(QStringLiteral("bye"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return members(w) == QStringList{"Alice (Online)", "Robert (Online)"};
    })) << members(w).join(',').toStdString();
    const QString shown = chatText(w);
    for (const char* line :
         {"*** User Carol has joined this channel ***", "*** User Carol has left this channel ***",
          "*** User Bob has changed to Robert ***", "*** User Dave has quited IRC ***"})
        EXPECT_TRUE(shown.contains(QLatin1String(line))) << line;
    // The main window's list drops the peers too, whatever case the server used.
    auto* mainList = dynamic_cast<UserList*>(main->UserList1());
    ASSERT_NE(mainList, nullptr);
    EXPECT_EQ(mainList->rows().GetUser(QStringLiteral("Carol")), -1);
    EXPECT_EQ(mainList->rows().GetUser(QStringLiteral("Dave")), -1);

    // Typed lines, an action, a CTCP request and a paste: exactly these PRIVMSG lines.
    bob.received().clear();
    QLineEdit* box = w->Text1();
    QTest::keyClicks(box, QStringLiteral("yes, since noon"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("$ACTION waves"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("$VERSION"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("psst, nobody sees this"));
    QTest::keyClick(box, Qt::Key_Return);
    QGuiApplication::clipboard()->setText(QStringLiteral("first line\r\n\r\nmark this\n"));
    box->paste();
    // An add-on's raw line cannot smuggle a second command past the IRC control.
    ScriptedAddon::made()[0]->raise(QStringLiteral("IRC|from the add-on\r\nQUIT :gone"));
    QTest::keyClicks(box, QStringLiteral("last"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_FALSE(bob.waitForLine(QStringLiteral("PRIVMSG #talk :last$"), 10000).isNull())
        << bob.received().all().join(QLatin1Char('\n')).toStdString();
    QStringList got;
    int fromAddon = 0;
    for (const QString& l : bob.received().all()) {
        if (!l.startsWith(QLatin1String(":Alice!")))
            continue;
        const QString line = l.section(QLatin1Char(' '), 1);
        EXPECT_TRUE(line.startsWith(QLatin1String("PRIVMSG #talk :"))) << line.toStdString();
        if (line.contains(QLatin1String("from the add-on")) || line.contains(QLatin1String("gone")))
            ++fromAddon;
        else
            got << line;
    }
    EXPECT_EQ(got, (QStringList{"PRIVMSG #talk :yes, since noon",
                                "PRIVMSG #talk :\x01"
                                "ACTION waves\x01",
                                "PRIVMSG #talk :\x01VERSION\x01", "PRIVMSG #talk :first line",
                                "PRIVMSG #talk :mark this [m]", "PRIVMSG #talk :last"}))
        << got.join('\n').toStdString();
    EXPECT_GE(fromAddon, 1);
    EXPECT_TRUE(irc.LogedIn);

    // The close box hides; the window stays and keeps receiving.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ctx.chanWinManager().ChanWindowCount(), 1);

    // Part channel sends PART and closes the window.
    QPointer<frmChanChat> gone = w;
    w->findChild<QAction*>(QStringLiteral("mnuPart"))->trigger();
    EXPECT_FALSE(bob.waitForLine(QStringLiteral("(?i):Alice!\\S+ PART :?#talk")).isNull());
    EXPECT_TRUE(testsupport::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    EXPECT_EQ(ctx.chanWinManager().ChanWindowCount(), 0);
    EXPECT_TRUE(prompts.asked().empty());

    ScriptedAddon::unregisterClass(QStringLiteral("Test.Marker"));
    ScriptedAddon::unregisterClass(QStringLiteral("Test.Hush"));
}

// ngircd compares channel names by their ASCII letters alone (CASEMAPPING=ascii): a Greek
// channel is found only by its own capitals, and the same name in small letters is another
// channel with a window of its own. Lines the server does not take for a channel
// (404 in a moderated channel, 401 for one it does not have) show in that channel's window.
TEST(ChannelChatOverIrc, AGreekChannelIsTalkedToByItsNameAndRefusedLinesShow) {
    const QString greek = QStringLiteral("#Ελληνικά");
    const QString small = QStringLiteral("#ελληνικά");
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();

    // Bob is there first: the channels are his, and #quiet is moderated.
    testsupport::IrcPeer bob(QStringLiteral("Bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));
    ASSERT_TRUE(bob.join(greek));
    ASSERT_TRUE(bob.join(small));
    ASSERT_TRUE(bob.join(QStringLiteral("#quiet")));
    bob.sendLine(QStringLiteral("MODE #quiet +m"));
    ASSERT_FALSE(bob.waitForLine(QStringLiteral("MODE #quiet \\+m")).isNull());

    MessengerContext ctx;
    ctx.setTimerScale(0.01);
    ASSERT_TRUE(ctx.ensureFolders());
    ServerList list;
    ServerEntry entry;
    entry.Host = server.host();
    entry.Port = server.port();
    entry.SysChannel = QStringLiteral("#corvane");
    list.entries = {entry};
    list.save(ctx.settings());
    ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Nickname"),
                                QStringLiteral("Alice"));
    ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("ChanList"),
                                greek + QLatin1Char('|') + small + QStringLiteral("|#quiet|"));
    ctx.settings().WriteSetting(QStringLiteral("ChanSettings"), QStringLiteral("CreateOnPM"),
                                QStringLiteral("T"));
    StartMessenger(ctx);
    Form1* main = mainWindow(ctx);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return main->IRCServ1().LogedIn; }, 10000));
    ASSERT_FALSE(bob.waitForLine(QStringLiteral(":Alice!\\S+ JOIN :?") + greek).isNull());
    ASSERT_FALSE(bob.waitForLine(QStringLiteral(":Alice!\\S+ JOIN :?") + small).isNull());
    ASSERT_FALSE(bob.waitForLine(QStringLiteral(":Alice!\\S+ JOIN :?#quiet")).isNull());

    // Bob's text opens the window under the channel's own name; its NAMES fills the list.
    bob.privmsg(greek, QStringLiteral("καλημέρα"));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return ctx.chanWinManager().ChanWindowCount() == 1; }));
    auto* w = dynamic_cast<frmChanChat*>(ctx.chanWinManager().ChanWindows(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ChannelName(), greek);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return members(w) == QStringList{"Alice (Online)", "Bob (Online)"};
    })) << members(w).join(',').toStdString();

    // What the member types reaches Bob in that channel, and nothing comes back refused.
    // (Typed through an input method: QTest only types ASCII keys.)
    w->Text1()->insert(QStringLiteral("γεια σου"));
    QTest::keyClick(w->Text1(), Qt::Key_Return);
    EXPECT_FALSE(bob.waitForLine(QStringLiteral(":Alice!\\S+ PRIVMSG ") + greek +
                                 QStringLiteral(" :γεια σου$"))
                     .isNull());

    // The other channel's line opens its own window, and the answer goes to that channel.
    bob.privmsg(small, QStringLiteral("καλησπέρα"));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return ctx.chanWinManager().ChanWindowCount() == 2; }));
    auto* sw = dynamic_cast<frmChanChat*>(ctx.chanWinManager().ChanWindows(1));
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->ChannelName(), small);
    EXPECT_TRUE(chatText(sw).contains(QStringLiteral("καλησπέρα")));
    EXPECT_FALSE(chatText(w).contains(QStringLiteral("καλησπέρα")));
    sw->Text1()->insert(QStringLiteral("καλό βράδυ"));
    QTest::keyClick(sw->Text1(), Qt::Key_Return);
    EXPECT_FALSE(bob.waitForLine(QStringLiteral(":Alice!\\S+ PRIVMSG ") + small +
                                 QStringLiteral(" :καλό βράδυ$"))
                     .isNull());

    // The member opens the moderated channel and a channel the server does not have; each
    // window says why its line went nowhere, and stays open.
    const struct {
        QString channel;
        QString refusal;
    } refused[] = {
        {QStringLiteral("#quiet"), QStringLiteral("*** #quiet: Cannot send to channel")},
        {QStringLiteral("#nowhere"), QStringLiteral("*** #nowhere: No such nick or channel name")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.channel.toStdString());
        ctx.chanWinManager().StartChan(c.channel);
        const int slot = ctx.chanWinManager().findChan(c.channel);
        ASSERT_GE(slot, 0);
        auto* chan = dynamic_cast<frmChanChat*>(ctx.chanWinManager().ChanWindows(slot));
        ASSERT_NE(chan, nullptr);
        QPointer<frmChanChat> alive = chan;
        QTest::keyClicks(chan->Text1(), QStringLiteral("anyone here?"));
        QTest::keyClick(chan->Text1(), Qt::Key_Return);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return alive && chatText(chan).contains(c.refusal);
        })) << (alive ? chatText(chan).toStdString() : std::string("the window closed"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive.isNull());
        EXPECT_EQ(ctx.chanWinManager().findChan(c.channel), slot);
    }
    // The Greek channel's window heard of no refusal.
    EXPECT_FALSE(chatText(w).contains(QLatin1String("No such")));
    EXPECT_TRUE(prompts.asked().empty());
}
