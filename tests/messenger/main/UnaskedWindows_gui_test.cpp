// Windows that open for something that arrived, while the member types in a private chat, on a
// real desktop: openbox on a private Xvfb, which gives a new window the keyboard unless it asks
// not to. A file offer on the transfer port, the key prompt that a server's refusal brings up,
// the message of the day of a login and the box with a server's refusal each come up visible and
// above his chat, and what he types goes on into the chat: "hi there" and Enter reach the server
// as his line, and no key of it answers the window (the offer is not accepted). The messenger
// runs in this binary run again on that desktop (the role is the name of the case), logged in to
// a scripted server, and prints where things ended.
#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QWidget>

#include "messenger/chat/frmPM.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerServices.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/modWinManager.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/frmReceiveFile.h"
#include "messenger/main/FileTransferWindows.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "messenger/main/frmMOTD.h"
#include "messenger/panels/ChannelsPanel.h"
#include "messenger/panels/frmChanKey.h"
#include "messenger/panels/frmMsgBox.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedIrcServer.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestHome.h"
#include "tests/support/TransferPeer.h"
#include "tests/support/Wait.h"

using namespace telvora;
using testsupport::TestDesktop;

namespace {

enum class Arrival { Offer, KeyRefusal, Motd, Refusal };

struct Case {
    const char* name; // the role of the run on the desktop
    Arrival arrival;
};

const Case Cases[] = {
    {"offer", Arrival::Offer},     // a peer offers a file: "File Reception"
    {"key", Arrival::KeyRefusal},  // 475: the channel wants a key, its prompt comes up
    {"motd", Arrival::Motd},       // the message of the day, as at every (re)login
    {"refusal", Arrival::Refusal}, // 474: the queued box says he is banned
};

// The window that came for `arrival`, once it is there.
QWidget* arrived(Arrival arrival, MessengerContext& ctx, Form1& main) {
    switch (arrival) {
    case Arrival::Offer:
        return ctx.fileReceiverSlot();
    case Arrival::KeyRefusal:
        return main.channelsPanel().keyPrompt();
    case Arrival::Motd:
        return main.motd();
    case Arrival::Refusal:
        return main.channelsPanel().msgBox();
    }
    return nullptr;
}

} // namespace

TEST(UnaskedWindows, Role) {
    const Case* c = nullptr;
    for (const Case& each : Cases)
        if (TestDesktop::role() == QLatin1String(each.name))
            c = &each;
    if (!c)
        GTEST_SKIP() << "only on the desktop of AWindowThatArrivesLeavesTheKeyboardInTheChat";
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::ScriptedIrcServer server;
    MessengerContext ctx;
    ServerList list;
    ServerEntry entry;
    entry.Host = server.host();
    entry.Port = server.port();
    list.entries = {entry};
    list.save(ctx.settings());
    ctx.settings().WriteSetting("Settings", "Nickname", "alice");
    ctx.settings().WriteSetting("Settings", "FileTransferPort", "0");
    ctx.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
    ctx.ensureFolders();
    installFileTransfer(ctx);
    MessengerServices::run(ctx.services().loadFileReceiver);
    auto* receiveWindow = qobject_cast<frmReceiveFile*>(ctx.fileReceiverSlot().data());
    ASSERT_NE(receiveWindow, nullptr);
    StartMessenger(ctx);
    Form1* main = mainWindow(ctx);
    ASSERT_NE(main, nullptr);
    main->show();
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^USER ")).isNull());
    server.reply(1, ctx.globals().MyNick, QStringLiteral(":Welcome"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return main->IRCServ1().LogedIn; }, 10000));

    // The member chats with bob and has begun his line.
    ctx.winManager().StartPM(QStringLiteral("Bob"));
    auto* chat = dynamic_cast<frmPM*>(ctx.winManager().PMWindows(0));
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(TestDesktop::keysGoTo(*chat));
    ASSERT_TRUE(TestDesktop::type(QStringLiteral("hi")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return chat->Text1()->text() == "hi"; }, 10000))
        << chat->Text1()->text().toStdString();

    // Something arrives.
    testsupport::TransferPeer peer;
    const QString nick = ctx.globals().MyNick;
    switch (c->arrival) {
    case Arrival::Offer:
        ASSERT_TRUE(
            peer.connectTo(QStringLiteral("127.0.0.1"), receiveWindow->receiver().serverPort()));
        peer.sendFrame('C', "carol 1");
        break;
    case Arrival::KeyRefusal:
        server.reply(475, nick, QStringLiteral("#secret :Cannot join channel (+k)"));
        break;
    case Arrival::Motd:
        server.reply(375, nick, QStringLiteral(":- irc.scripted.test Message of the day -"));
        server.reply(372, nick, QStringLiteral(":- Welcome back"));
        server.reply(376, nick, QStringLiteral(":End of MOTD command"));
        break;
    case Arrival::Refusal:
        server.reply(474, nick, QStringLiteral("#closed :Cannot join channel (+b)"));
        break;
    }
    QWidget* window = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            window = arrived(c->arrival, ctx, *main);
            return window && window->isVisible() && !TestDesktop::frameExtents(*window).isNull();
        },
        10000))
        << (window ? (window->isVisible() ? "not framed" : "hidden") : "not there");
    ASSERT_TRUE(TestDesktop::windowManagerCaughtUp());
    std::printf("shown %s\n", TestDesktop::stackedAbove(*window, *chat) ? "above" : "no");

    // He goes on typing and sends his line.
    ASSERT_TRUE(TestDesktop::type(QStringLiteral(" there")));
    ASSERT_TRUE(TestDesktop::pressKey(QStringLiteral("Return")));
    const QString line = server.waitForLine(QStringLiteral("^PRIVMSG Bob :"), 5000);
    std::printf("line %s\n", qPrintable(line));
    std::printf("active %s\n", QApplication::activeWindow() == chat ? "chat" : "other");
    if (c->arrival == Arrival::Offer) {
        // Whatever the receiver sent before it answers the sender's cancel.
        peer.sendFrame('X');
        bool accepted = false;
        for (auto f = peer.take(); f.letter && f.letter != 'O'; f = peer.take())
            accepted = accepted || f.letter == 'W';
        std::printf("accepted %s\n", accepted ? "yes" : "no");
    }
    std::fflush(stdout);
}

TEST(UnaskedWindows, AWindowThatArrivesLeavesTheKeyboardInTheChat) {
    const QString missing = TestDesktop::missingForKeys();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestDesktop desktop(TestDesktop::Options{});
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorString().toStdString();
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        QString failure;
        const QByteArray output =
            desktop.runRole(QStringLiteral("UnaskedWindows.Role"), QLatin1String(c.name), &failure);
        ASSERT_FALSE(output.isEmpty()) << failure.toStdString();
        const QMap<QString, QString> seen = TestDesktop::readings(output);
        EXPECT_EQ(seen.value(QStringLiteral("shown")), QStringLiteral("above"));
        EXPECT_EQ(seen.value(QStringLiteral("line")), QStringLiteral("PRIVMSG Bob :hi there"));
        EXPECT_EQ(seen.value(QStringLiteral("active")), QStringLiteral("chat"));
        if (c.arrival == Arrival::Offer) {
            EXPECT_EQ(seen.value(QStringLiteral("accepted")), QStringLiteral("no"));
        }
    }
}
