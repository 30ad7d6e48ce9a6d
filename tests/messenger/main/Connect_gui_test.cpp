// The entry object on one hub with a stand-in for the host core, its messenger connecting to a
// scripted IRC server on loopback: which messages it takes, what it answers, what the requests
// send, the settings reload and the shutdown that runs once.
#include "messenger/main/MessengerWindows.h"
#include "messenger/chat/frmPM.h"
#include "messenger/core/modWinManager.h"
#include "messenger/main/Connect.h"
#include "messenger/main/Form1.h"
#include "messenger/mail/frmReceiveFile.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/ScriptedIrcServer.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QLineEdit>
#include <QTest>

using namespace telvora;
using platform::HubMessage;
using testsupport::waitUntil;
namespace hub = platform::hub;

namespace {

// The address the entry object's own hub takes; the cases below show that messages sent to it or
// to HubAddressAll are taken, and that messages to the settings page offset, the next address or
// the core are not.
constexpr qint32 PluginId = 3;
// Wraps the system and user commands on both sides in the expected PRIVMSG lines.
const QChar Ctcp(1);

// Each test gets its own scripted server, context and entry object, so no connection, window or
// setting carries over between tests.
class EntryObjectTest : public ::testing::Test {
protected:
    // The settings are written before Init because Init already loads the file receiver. The timer
    // scale makes every messenger timer run a hundred times faster, so retries and refreshes fall
    // within the waits.
    EntryObjectTest() {
        context->setTimerScale(0.01);
        ServerList list;
        ServerEntry e;
        e.Host = server.host();
        e.Port = server.port();
        e.SysChannel = QStringLiteral("#sys");
        list.entries = {e};
        list.save(context->settings());
        context->settings().WriteSetting("Settings", "Nickname", "alice");
        // The file receiver listens from Init on: on a free loopback port here.
        context->settings().WriteSetting("Settings", "FileTransferPort", "0");
        context->settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");

        core.setAddress(hub::HubAddressCore);
        // Keeps every broadcast the core hub emits, in order. For a menu item it also notes
        // whether the main window already existed, which shows whether the answer came before the
        // start or after it.
        QObject::connect(&core, &platform::Hub::MessageBroadcasted, &core, [this](HubMessage& m) {
            heard.push_back(m);
            if (m.MsgID == hub::HubMenuAdd)
                windowAtMenuAdd.push_back(telvora::mainWindow(*context) != nullptr);
        });
        auto* own = new platform::Hub(entry.get());
        own->setAddress(PluginId);
        entry->Init(own, PluginId);
    }

    // Every message here comes from the core's address with "Core" as its description. Requests
    // that carry nothing still get a qint16 zero.
    void send(qint32 msgId, qint32 dstId, const QVariant& parameters = QVariant(qint16(0))) {
        core.broadcast(msgId, hub::HubAddressCore, dstId, QStringLiteral("Core"), parameters);
    }

    // Keeps the order of arrival, so index 0 is the first answer of that kind.
    std::vector<HubMessage> heardOf(qint32 msgId) const {
        std::vector<HubMessage> out;
        for (const HubMessage& m : heard)
            if (m.MsgID == msgId)
                out.push_back(m);
        return out;
    }

    // Starts the messenger through the menu request and lets it log in.
    bool startAndLogin() {
        // The menu request to all both answers with the menu item and starts the messenger.
        send(hub::HubMenuRequest, hub::HubAddressAll);
        // The whole login (the password comes last) before the welcome.
        if (server.waitForLine(QStringLiteral("^PASS ")).isNull())
            return false;
        // Numeric 1 is the IRC welcome. LogedIn is polled after it because the client handles the
        // reply only on a later turn of the event loop.
        server.reply(1, QStringLiteral("alice"), QStringLiteral(":Welcome"));
        return waitUntil([&] { return window() && window()->IRCServ1().LogedIn; });
    }

    Form1* window() const { return telvora::mainWindow(*context); }

    // The next line the client sent, past the periodic WHO refresh.
    QString nextLine() {
        // Lines are taken oldest first. A null line ends the loop. The pattern is anchored, so a
        // bare "WHO" is skipped but "WHO #x" is returned.
        for (;;) {
            const QString line = server.received().take();
            if (line.isNull() ||
                !QRegularExpression(
                     QStringLiteral("^(WHO|LUSERS|PRIVMSG ArdovanServ :\\. \\. \\.)$"))
                     .match(line)
                     .hasMatch())
                return line;
        }
    }

    // Runs the event loop, deferred deletions included, until `done`.
    static bool settle(const std::function<bool()>& done) {
        // Deferred deletions are flushed on each poll. Without this, objects removed with
        // deleteLater stay alive, and a QPointer to them never becomes null.
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return done();
        });
    }

    // Declared first, so it is built before every other member and destroyed after them.
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::ScriptedIrcServer server;
    // The context is declared before the entry object because the entry object is built from it.
    // Its members are destroyed in reverse order, so the entry object goes before the server and
    // the home.
    std::shared_ptr<MessengerContext> context = std::make_shared<MessengerContext>();
    std::unique_ptr<Connect> entry = std::make_unique<Connect>(context);
    platform::Hub core;
    std::vector<HubMessage> heard;
    std::vector<bool> windowAtMenuAdd;
};

} // namespace

// Init only records the plug-in id and the hub in the globals. It opens no window and no
// connection.
TEST_F(EntryObjectTest, InitLinksTheMessengerWithoutStartingIt) {
    EXPECT_EQ(context->globals().PluginID, PluginId);
    EXPECT_EQ(context->globals().HubDB.data(), entry->hub());
    EXPECT_FALSE(context->globals().MessengerStarted);
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(server.connectionCount(), 0);
}

// After the shutdown the receiver slot is empty, so the shutdown releases what Init loaded.
TEST_F(EntryObjectTest, InitLoadsTheFileReceiverListeningWithItsFolderInPlace) {
    auto* receiver = qobject_cast<telvora::frmReceiveFile*>(context->fileReceiverSlot().data());
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(receiver->receiver().isListening());
    EXPECT_FALSE(receiver->isVisible());
    EXPECT_TRUE(QFileInfo(context->path("Received")).isDir());
    send(hub::HubShutdown, hub::HubAddressAll);
    EXPECT_TRUE(context->fileReceiverSlot().isNull());
}

// For each address, the credits answer is counted on its own, with the capture cleared first.
TEST_F(EntryObjectTest, OnlyMessagesForItsAddressOrForAllAreTaken) {
    const struct {
        qint32 dst;
        bool answered;
    } cases[] = {
        {PluginId, true},
        {hub::HubAddressAll, true},
        {PluginId + hub::SettingsPageIdOffset, false},
        {PluginId + 1, false},
        {hub::HubAddressCore, false},
    };
    for (const auto& c : cases) {
        heard.clear();
        send(hub::HubCreditsRequest, c.dst);
        EXPECT_EQ(heardOf(hub::HubCreditsAdd).size(), c.answered ? 1u : 0u) << c.dst;
    }
    // A fresh request, so its fields can be checked after the loop cleared the capture.
    send(hub::HubCreditsRequest, PluginId);
    // at(0) throws if no answer came, which fails the test instead of reading past the end.
    const HubMessage credits = heardOf(hub::HubCreditsAdd).at(0);
    EXPECT_EQ(credits.SrcID, PluginId);
    EXPECT_EQ(credits.DstID, hub::HubAddressCore);
    EXPECT_EQ(credits.SrcDesc, "IRC");
    EXPECT_EQ(credits.Result.metaType().id(), QMetaType::Short);
    const QVariantList p = credits.Parameters.toList();
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(p[0].toString(), "Telvora");
    EXPECT_FALSE(p[1].toString().isEmpty());
    // The about box writes "Written by: " before the author itself.
    EXPECT_FALSE(p[1].toString().startsWith(QStringLiteral("Written by"), Qt::CaseInsensitive));
    EXPECT_FALSE(p[2].toString().isEmpty());
    EXPECT_EQ(p[3].toString(), "");

    // The settings page goes to the settings address, not back to the core.
    send(hub::HubSettingsRequest, hub::HubAddressAll);
    const HubMessage page = heardOf(hub::HubSettingsPageAdd).at(0);
    EXPECT_EQ(page.DstID, hub::HubAddressSettings);
    const QVariantList q = page.Parameters.toList();
    ASSERT_EQ(q.size(), 3);
    EXPECT_EQ(q[0].toString(), "Vantrel.Settings");
    EXPECT_EQ(q[1].toString(), "Telvora");
    EXPECT_FALSE(q[2].value<QPixmap>().isNull());

    // Nothing of the messenger's start came from any of these.
    EXPECT_FALSE(context->globals().MessengerStarted);
}

// Two menu requests give two menu items. The flags {false, true} show that the first item went out
// while no window existed and the second after the start. The same window and the single
// connection show that the start ran once.
TEST_F(EntryObjectTest, EveryMenuRequestIsAnsweredFirstAndStartsOnce) {
    send(hub::HubMenuRequest, hub::HubAddressAll);
    send(hub::HubMenuRequest, hub::HubAddressAll);
    const auto adds = heardOf(hub::HubMenuAdd);
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].DstID, hub::HubAddressCore);
    const QVariantList p = adds[0].Parameters.toList();
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].toString(), "Telvora");
    EXPECT_EQ(p[1].metaType().id(), QMetaType::Short);
    EXPECT_EQ(p[1].toInt(), 1);
    // The host had the item before the first start began.
    EXPECT_EQ(windowAtMenuAdd, (std::vector<bool>{false, true}));
    EXPECT_TRUE(context->globals().MessengerStarted);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->isVisible());

    // Waits until the server has one connection, then for its USER line, before the third request
    // is checked against that count.
    ASSERT_TRUE(server.waitForConnection(1));
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^USER ")).isNull());
    // A second start re-read the settings but did not connect again.
    const Form1* first = window();
    send(hub::HubMenuRequest, hub::HubAddressAll);
    EXPECT_EQ(window(), first);
    EXPECT_EQ(server.connectionCount(), 1);
}

// Only item 1 counts. Item 2 is ignored, and so is 1 wrapped in a list. The first click starts the
// messenger hidden, each later click shows the window, and closing only hides it.
TEST_F(EntryObjectTest, MenuClickStartsOrShowsAndIgnoresOtherItems) {
    send(hub::HubMenuClick, PluginId, qint16(2));
    EXPECT_FALSE(context->globals().MessengerStarted);
    EXPECT_EQ(window(), nullptr);

    send(hub::HubMenuClick, PluginId, qint16(1)); // not started yet: starts, shows nothing
    EXPECT_TRUE(context->globals().MessengerStarted);
    ASSERT_NE(window(), nullptr);
    EXPECT_FALSE(window()->isVisible());

    send(hub::HubMenuClick, PluginId, qint16(2));
    EXPECT_FALSE(window()->isVisible());
    send(hub::HubMenuClick, PluginId, QVariantList{qint16(1)});
    EXPECT_FALSE(window()->isVisible());
    send(hub::HubMenuClick, PluginId, qint16(1));
    EXPECT_TRUE(window()->isVisible());

    window()->close(); // the close box hides
    EXPECT_FALSE(window()->isVisible());
    send(hub::HubMenuClick, PluginId, qint16(1));
    EXPECT_TRUE(window()->isVisible());
}

// The tray command is how the member gets the main window back from the taskbar's end too:
// minimised, it comes back as it was before (maximised when it was), not only "shown".
TEST_F(EntryObjectTest, MenuClickBringsTheMinimisedMainWindowBack) {
    send(hub::HubMenuClick, PluginId, qint16(1)); // starts
    ASSERT_NE(window(), nullptr);
    // The same round runs once from the normal state and once from the maximised one. On each
    // round the click must undo the minimising and keep the earlier state.
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        send(hub::HubMenuClick, PluginId, qint16(1));
        ASSERT_TRUE(window()->isVisible());
        window()->setWindowState(maximised ? Qt::WindowMaximized : Qt::WindowNoState);
        window()->showMinimized();
        ASSERT_TRUE(window()->isMinimized());
        send(hub::HubMenuClick, PluginId, qint16(1));
        EXPECT_TRUE(window()->isVisible());
        EXPECT_FALSE(window()->isMinimized());
        EXPECT_EQ(window()->isMaximized(), maximised);
    }
}

TEST_F(EntryObjectTest, PopupClickOpensTheMailOfItsKey) {
    QStringList opened;
    // The mail service is replaced by a recorder, so the test sees which file the popup key
    // opened.
    context->services().DisplayMail = [&](const QString& file) { opened << file; };
    send(hub::HubPopupClick, PluginId, QStringLiteral("M00012.mail"));
    EXPECT_EQ(opened, QStringList{"M00012.mail"});
}

// The join of the default channel is awaited and the capture cleared, so the first line that
// follows is a request's.
TEST_F(EntryObjectTest, RequestsOfTheMessengerFamilySendTheirLines) {
    ASSERT_TRUE(startAndLogin());
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^JOIN #lindevar")).isNull());
    server.received().clear();
    const struct {
        qint32 msgId;
        QVariant parameters;
        QString line; // empty: nothing is sent
    } cases[] = {
        {hub::HubIRCSendSysCommand, QVariantList{"update", "now please"},
         QStringLiteral("PRIVMSG #sys :%1_update now please%1").arg(Ctcp)},
        {hub::HubIRCSendUserCommand, QVariantList{"files", "bob", "list all"},
         QStringLiteral("PRIVMSG bob :%1_files list all%1").arg(Ctcp)},
        {hub::HubIRCSendText, QVariantList{"bob", "hello there"}, "PRIVMSG bob :hello there"},
        {hub::HubIRCSendRaw, QStringLiteral("NAMES #lindevar"), "NAMES #lindevar"},
        {hub::HubIRCSendRaw, QStringLiteral("PRIVMSG bob :one\r\nQUIT :two"), "PRIVMSG bob :one"},
        // Too few elements, or a number where text is expected: nothing goes out.
        {hub::HubIRCSendSysCommand, QVariantList{"update"}, {}},
        {hub::HubIRCSendSysCommand, QVariantList{42, "now"}, {}},
        {hub::HubIRCSendUserCommand, QVariantList{"files", "bob"}, {}},
        {hub::HubIRCSendText, QVariantList{"bob", 5}, {}},
        {hub::HubIRCSendRaw, QVariantList{"NAMES", "#x"}, {}},
    };
    // Lines reach the server in the order they were sent, so a marker sent straight after each
    // request separates them. For example, the CRLF case gives "PRIVMSG bob :one" followed by
    // MARK5, which proves that no QUIT line went out between them.
    int n = 0;
    for (const auto& c : cases) {
        send(c.msgId, hub::HubAddressAll, c.parameters);
        // A raw marker behind each request: the next line must be the request's, or the marker.
        const QString marker = QStringLiteral("MARK%1").arg(++n);
        send(hub::HubIRCSendRaw, PluginId, marker);
        const QString line = nextLine();
        // An empty expectation means the request was dropped, so the marker is the very next line.
        if (c.line.isEmpty()) {
            EXPECT_EQ(line, marker) << c.msgId;
        } else {
            EXPECT_EQ(line, c.line) << c.msgId;
            EXPECT_EQ(nextLine(), marker);
        }
    }
    // Requests addressed elsewhere are not ours.
    send(hub::HubIRCSendRaw, PluginId + 1, QStringLiteral("NAMES #other"));
    // The marker arrives first, so the NAMES request sent to another address produced nothing.
    send(hub::HubIRCSendRaw, PluginId, QStringLiteral("MARK"));
    EXPECT_EQ(nextLine(), "MARK");
    EXPECT_TRUE(prompts.asked().empty());
}

// Without a started messenger these requests open no window and raise no prompt.
TEST_F(EntryObjectTest, RequestsBeforeTheStartSendNothingAndBreakNothing) {
    send(hub::HubIRCSendRaw, PluginId, QStringLiteral("NAMES #x"));
    send(hub::HubIRCSendText, PluginId, QVariantList{"bob", "hi"});
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(prompts.asked().empty());
}

// The first OK goes to all addresses after the auto-retry and the nickname were changed. The new
// connection uses the new nickname, and Retry follows the setting.
TEST_F(EntryObjectTest, SettingsOkReloadsAndReconnects) {
    ASSERT_TRUE(startAndLogin());
    server.received().clear();
    context->settings().WriteSetting("Settings", "AutoRetry", "F");
    context->settings().WriteSetting("Settings", "Nickname", "alice2");

    send(hub::HubSettingsOK, hub::HubAddressAll);
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^QUIT :Reconfiguring settings$")).isNull());
    ASSERT_TRUE(server.waitForConnection(2));
    EXPECT_EQ(server.waitForLine(QStringLiteral("^NICK ")), "NICK alice2");
    EXPECT_FALSE(window()->IRCServ1().Retry);

    // The page cleared the flag and nothing the connection needs changed: the reconnect still
    // happens, with the window's own reason.
    server.reply(1, QStringLiteral("alice2"), QStringLiteral(":Welcome"));
    ASSERT_TRUE(waitUntil([&] { return window()->IRCServ1().LogedIn; }));
    // With the flag cleared, the reconnect still happens but through the window's own quit reason.
    // The earlier reason must not appear.
    context->globals().ReconnectNeeded = false;
    send(hub::HubSettingsOK, PluginId);
    EXPECT_FALSE(server
                     .waitForLine(QStringLiteral("^QUIT :Changing some settings\\.\\.\\. "
                                                 "rejoining in a while\\)$"))
                     .isNull());
    EXPECT_TRUE(server.waitForConnection(3));
    EXPECT_FALSE(server.received().has(QStringLiteral("^QUIT :Reconfiguring")));
    EXPECT_TRUE(prompts.asked().empty());
}

// An empty quit message falls back to "Bye bye!".
TEST_F(EntryObjectTest, ShutdownQuitsOnceWithTheMembersMessage) {
    const struct {
        QString quitMsg, expected;
    } cases[] = {{"", "QUIT :Bye bye!"},
                 {"See you at the meeting", "QUIT :See you at the meeting"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quitMsg.toStdString());
        context->settings().WriteSetting("Settings", "QuitMsg", c.quitMsg);
        ASSERT_TRUE(startAndLogin());
        QPointer<Form1> w = window();
        send(hub::HubShutdown, hub::HubAddressAll);
        EXPECT_EQ(server.waitForLine(QStringLiteral("^QUIT ")), c.expected);
        EXPECT_TRUE(entry->terminated());
        EXPECT_EQ(window(), nullptr);
        // Released after the shutdown: nothing more, and the window is not loaded again.
        entry.reset();
        EXPECT_EQ(window(), nullptr);
        EXPECT_TRUE(settle([&] { return w.isNull(); }));
        EXPECT_FALSE(server.received().has(QStringLiteral("^QUIT ")));
        // The server lives across cases, so its count grows by one per case: 1 after the first
        // case, 2 after the second.
        EXPECT_EQ(server.connectionCount(), int(&c - cases) + 1);

        // A fresh entry object for the next case.
        server.received().clear();
        // A new context and a new entry object, so the terminated one's state does not reach the
        // next login.
        context = std::make_shared<MessengerContext>();
        context->setTimerScale(0.01);
        entry = std::make_unique<Connect>(context);
        auto* own = new platform::Hub(entry.get());
        entry->Init(own, PluginId);
    }
}

// With no shutdown message at all, releasing the entry object still sends the QUIT with the
// default text and removes the window.
TEST_F(EntryObjectTest, ReleaseWithoutShutdownRunsTheShutdownWork) {
    ASSERT_TRUE(startAndLogin());
    entry.reset();
    EXPECT_EQ(server.waitForLine(QStringLiteral("^QUIT ")), "QUIT :Bye bye!");
    EXPECT_EQ(window(), nullptr);
}

TEST_F(EntryObjectTest, PrivateWindowsOpenAndSendThroughTheMainWindow) {
    ASSERT_TRUE(startAndLogin());
    ASSERT_FALSE(server.waitForLine(QStringLiteral("^JOIN #lindevar")).isNull());
    // A message from bob opens a private window. The empty third argument passes an empty string
    // for the call's last parameter.
    context->winManager().PMDistribute(QStringLiteral("bob"), QStringLiteral("hi alice"),
                                       QString());
    ASSERT_EQ(context->winManager().PMWindowCount(), 1);
    auto* window = dynamic_cast<frmPM*>(context->winManager().PMWindows(0));
    ASSERT_NE(window, nullptr);
    // Typing and Return go through the window's input. The line must reach the server over the
    // main window's connection.
    QTest::keyClicks(window->Text1(), QStringLiteral("hello bob"));
    QTest::keyClick(window->Text1(), Qt::Key_Return);
    // The window names its partner with a capital.
    EXPECT_FALSE(server.waitForLine(QStringLiteral("^PRIVMSG Bob :hello bob$")).isNull());
}
