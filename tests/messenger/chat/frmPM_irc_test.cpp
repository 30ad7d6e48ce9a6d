// A private conversation through a real IRC server: the messenger is started as it starts in
// the host, a peer writes to it, the main window's routing opens a private window, and what the
// member types there reaches the peer as PRIVMSG lines.
#include "messenger/main/MessengerWindows.h"
#include "messenger/chat/frmPM.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "messenger/chat/IRCWin.h"
#include "messenger/core/modWinManager.h"
#include "messenger/chat/plg_Encrypt.h"
#include "messenger/main/Form1.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "platform/ui/RichTextBox.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using namespace telvora;

TEST(PrivateChatOverIrc, APeersMessageOpensAWindowAndTheReplyReachesThePeer) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();

    MessengerContext ctx;
    ctx.setTimerScale(0.01);
    ServerList list;
    ServerEntry entry;
    entry.Host = server.host();
    entry.Port = server.port();
    entry.SysChannel = QStringLiteral("#corvane");
    list.entries = {entry};
    list.save(ctx.settings());
    ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Nickname"),
                                QStringLiteral("Alice"));
    plg_Encrypt::registerClass(ctx, [&ctx] { return ctx.globals().MyNick; });
    telvora::StartMessenger(ctx);
    Form1* main = telvora::mainWindow(ctx);
    ASSERT_NE(main, nullptr);
    IRCServ& irc = main->IRCServ1();
    ASSERT_TRUE(testsupport::waitUntil([&] { return irc.LogedIn; }, 10000));

    testsupport::IrcPeer bob(QStringLiteral("Bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));
    bob.privmsg(QStringLiteral("Alice"), QStringLiteral("are you on the north mast?"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ctx.winManager().PMWindowCount() == 1; }));
    auto* window = dynamic_cast<frmPM*>(ctx.winManager().PMWindows(0));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Nickname(), QStringLiteral("Bob"));
    const QString shown = window->IRCWin1()->view()->toPlainText();
    EXPECT_EQ(shown.count(QLatin1String("<Bob> are you on the north mast?")), 1)
        << shown.toStdString();

    QTest::keyClicks(window->Text1(), QStringLiteral("yes, since noon"));
    QTest::keyClick(window->Text1(), Qt::Key_Return);
    const QString line = bob.waitForLine(QStringLiteral("PRIVMSG Bob :"));
    EXPECT_TRUE(line.startsWith(QLatin1String(":Alice!"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QLatin1String("PRIVMSG Bob :yes, since noon"))) << line.toStdString();

    // A pasted block goes out as one PRIVMSG a line; no line break reaches the server.
    QGuiApplication::clipboard()->setText(QStringLiteral("first line\r\nsecond line\n"));
    window->Text1()->paste();
    EXPECT_FALSE(bob.waitForLine(QStringLiteral("PRIVMSG Bob :first line$")).isNull());
    EXPECT_FALSE(bob.waitForLine(QStringLiteral("PRIVMSG Bob :second line$")).isNull());
    EXPECT_TRUE(bob.received().pending().filter(QStringLiteral("PRIVMSG Bob")).isEmpty());

    // A line longer than the server relays reaches the peer whole, in several lines.
    QString greek;
    for (int i = 0; i < 300; ++i)
        greek += QChar(char16_t(0x03B1 + i % 25));
    window->Text1()->setText(greek);
    QTest::keyClick(window->Text1(), Qt::Key_Return);
    QString got;
    while (got.size() < greek.size()) {
        const QString part = bob.waitForLine(QStringLiteral("PRIVMSG Bob :"));
        ASSERT_FALSE(part.isNull()) << got.toStdString();
        EXPECT_LE(part.toUtf8().size(), 510);
        got += part.mid(part.indexOf(QLatin1String("PRIVMSG Bob :")) + 13);
    }
    EXPECT_EQ(got, greek);
    EXPECT_EQ(window->IRCWin1()->view()->toPlainText().count(greek), 1);

    // Written to after he left IRC (sharing no channel, we did not see him go): the server's
    // answer shows in his window.
    bob.quit(QStringLiteral("off to the mast"));
    QTest::keyClicks(window->Text1(), QStringLiteral("still there?"));
    QTest::keyClick(window->Text1(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return window->IRCWin1()->view()->toPlainText().contains(QLatin1String("No such nick"));
    }));
    const QString after = window->IRCWin1()->view()->toPlainText();
    const qsizetype sent = after.lastIndexOf(QLatin1String("<Alice> still there?"));
    const qsizetype refused = after.lastIndexOf(QLatin1String("*** Bob: No such nick"));
    EXPECT_GE(sent, 0) << after.toStdString();
    EXPECT_GT(refused, sent) << after.toStdString();
    EXPECT_TRUE(irc.LogedIn);
    EXPECT_TRUE(prompts.asked().empty());

    frmPM::unloadAll(ctx);
    EXPECT_EQ(ctx.winManager().PMWindowCount(), 0);
    plg_Encrypt::unregisterClass();
}
