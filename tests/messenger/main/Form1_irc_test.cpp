// The main window's connection lifecycle against a real ngircd on loopback. Timers run at a
// hundredth, so a lost connection is tried again after 100 ms; the server drops a connection
// that has not completed its login after 5 s of silence, which paces the refused logins.
#include "messenger/main/Form1.h"

#include <gtest/gtest.h>

#include <ostream>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/main/Form1Logic.h"
#include "messenger/main/MessengerWindows.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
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

// The longest a refused login waits for the server to drop it, with the retry after it.
constexpr int RefusalRoundMs = 15000;

testsupport::NgircdOptions quickToDropOptions() {
    testsupport::NgircdOptions o;
    o.pongTimeout = 5;
    return o;
}

// A messenger that logs in as `nick`; it records the popups it asks the host for and what its
// status line says after each step of a login.
struct Member {
    MessengerContext ctx;
    platform::Hub messengerHub;
    platform::Hub hostHub;
    QStringList popups;
    QStringList statuses;
    int refusals = 0;

    Member(const testsupport::NgircdServer& server, const QString& nick) {
        ctx.setTimerScale(0.01);
        ServerList list;
        ServerEntry e;
        e.Host = server.host();
        e.Port = server.port();
        e.SysChannel = QStringLiteral("#sys");
        list.entries = {e};
        list.save(ctx.settings());
        ctx.settings().WriteSetting("Settings", "Nickname", nick);
        ctx.globals().HubDB = &messengerHub;
        ctx.globals().PluginID = 4;
        QObject::connect(&hostHub, &platform::Hub::MessageBroadcasted,
                         [this](platform::HubMessage& m) {
                             if (m.MsgID == platform::hub::HubPopupShow)
                                 popups << m.Parameters.toList().value(0).toString();
                         });
    }
    ~Member() {
        if (Form1* w = mainWindow(ctx))
            w->IRCServ1().Disconnect(QStringLiteral("bye"));
    }
    Form1& start() {
        StartMessenger(ctx);
        Form1& w = *mainWindow(ctx);
        IRCServ& irc = w.IRCServ1();
        // Connected after the window's own handlers, so each reads what they left.
        const auto note = [this, &w] { statuses << w.statusText(); };
        QObject::connect(&irc, &IRCServ::Logining, &w, note, Qt::DirectConnection);
        QObject::connect(&irc, &IRCServ::SocketDisconnect, &w, note, Qt::DirectConnection);
        QObject::connect(
            &irc, &IRCServ::NicknameInUse, &w, [this](QString&) { ++refusals; },
            Qt::DirectConnection);
        QObject::connect(
            &irc, &IRCServ::NicknameError, &w, [this](const QString&) { ++refusals; },
            Qt::DirectConnection);
        return w;
    }
};

struct RefusalCase {
    const char* what;
    // The member's nick, and whether a peer holds it before the member logs in.
    QString nick;
    bool heldByPeer;
    // What the status line says while the server refuses the nick.
    QString status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.what;
}

class NickRefusedNgircd : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString(); }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::NgircdServer server{quickToDropOptions()};
};

} // namespace

// The server refuses the nick at every retry: the status line says so and why through the
// whole run, the member is told once, and the same nick is asked for again each time. Once the
// nick is free the next retry logs in and the status line reads as usual again.
TEST_P(NickRefusedNgircd, TheStatusSaysWhyAndOneNoticeComesUntilTheLogin) {
    const RefusalCase& c = GetParam();
    IrcPeer holder(c.nick);
    if (c.heldByPeer) {
        ASSERT_TRUE(holder.login(server.host(), server.port()));
    }

    Member m(server, c.nick);
    Form1& w = m.start();
    ASSERT_TRUE(waitUntil([&] { return m.refusals >= 3; }, 3 * RefusalRoundMs))
        << "refusals: " << m.refusals;

    EXPECT_EQ(w.statusText(), c.status);
    EXPECT_EQ(m.popups, QStringList{c.status});
    EXPECT_EQ(w.IRCServ1().Nickname(), c.nick);
    // The first login still says it logs in; after the refusal every drop and retry keeps
    // saying why.
    ASSERT_GE(m.statuses.size(), 5);
    EXPECT_EQ(m.statuses.first(), Form1Logic::logingInStatus());
    EXPECT_EQ(m.statuses.mid(1), QStringList(m.statuses.size() - 1, c.status));
    EXPECT_TRUE(prompts.asked().empty());

    if (!c.heldByPeer)
        return;
    holder.quit();
    ASSERT_TRUE(waitUntil([&] { return w.IRCServ1().LogedIn; }, RefusalRoundMs));
    EXPECT_EQ(w.statusText(), Form1Logic::runningStatus());
    EXPECT_EQ(w.connectionImage(), Form1Logic::ImageLoggedIn);
    EXPECT_EQ(m.popups, QStringList{c.status});
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, NickRefusedNgircd,
    ::testing::Values(
        // 433: a peer holds the nick; its quit frees it.
        RefusalCase{"InUse", QStringLiteral("alice"), true,
                    QStringLiteral("The server refuses the nick: Nickname alice is in use")},
        // 432: the server's own text says why; nothing frees a malformed nick.
        RefusalCase{"Erroneous", QStringLiteral("alice#1"), false,
                    QStringLiteral("The server refuses the nick: Erroneous nickname")}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.what; });
