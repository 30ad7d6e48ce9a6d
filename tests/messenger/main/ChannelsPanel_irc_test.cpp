// The main window's channels page and open-windows list against a real ngircd on loopback: a
// peer who made the channels sets them keyed (+k), bans the member (+b) or wants invitations
// (+i); the member's messenger runs whole, its timers a hundred times faster.
#include "messenger/panels/ChannelsPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QTreeWidget>

#include "messenger/chat/frmChanChat.h"
#include "messenger/chat/frmPM.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/main/Connect.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "messenger/panels/WindowsPanel.h"
#include "messenger/panels/frmChanKey.h"
#include "messenger/panels/frmMsgBox.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/RichTextBox.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using namespace telvora;
using testsupport::IrcPeer;
using testsupport::NgircdServer;
using testsupport::waitUntil;

namespace {

testsupport::NgircdOptions serverOptions() {
    testsupport::NgircdOptions options;
    // The system channel wants a key the member's server entry does not have.
    options.channels = {{QStringLiteral("#sys"), QStringLiteral("right"), QString()}};
    return options;
}

class ChannelsOverIrc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        ctx.setTimerScale(0.01);
        ServerList list;
        ServerEntry entry;
        entry.Host = server.host();
        entry.Port = server.port();
        entry.SysChannel = QStringLiteral("#sys");
        entry.SysChannelKey = QStringLiteral("wrong");
        list.entries = {entry};
        list.save(ctx.settings());
        ctx.settings().WriteSetting("Settings", "Nickname", "alice");
        ctx.settings().WriteSetting("Settings", "ChanList", "#open|");
        ASSERT_TRUE(oper.login(server.host(), server.port()));
    }
    void TearDown() override {
        if (Form1* w = mainWindow(ctx))
            w->IRCServ1().Retry = false;
    }

    Form1& start() {
        StartMessenger(ctx);
        return *mainWindow(ctx);
    }
    ChannelsPanel& panel() { return mainWindow(ctx)->channelsPanel(); }
    int row(const QString& channel) {
        QTreeWidget& list = panel().ListView2();
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            if (list.topLevelItem(i)->text(1).compare(channel, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void check(const QString& channel, bool on) {
        const int r = row(channel);
        ASSERT_GE(r, 0) << channel.toStdString();
        panel().ListView2().topLevelItem(r)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    bool joined(const QString& channel) {
        return waitUntil([&] { return panel().CurrentList.contains(channel + "|"); }, 8000);
    }
    // Joins "#name" by hand, with "Create".
    void create(const QString& name) {
        panel().Label19_Click();
        ASSERT_EQ(panel().createPrompts().size(), 1);
        frmChanKey* prompt = panel().createPrompts().first();
        prompt->Text1().setText(name);
        prompt->Picture1_Click(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frmChanChat* window(const QString& channel) {
        const int slot = ctx.chanWinManager().findChan(channel);
        return slot < 0 ? nullptr
                        : dynamic_cast<frmChanChat*>(ctx.chanWinManager().ChanWindows(slot));
    }
    // The peer makes a channel (so it is its operator) and sets a mode on it.
    void make(const QString& channel, const QString& mode) {
        ASSERT_TRUE(oper.join(channel));
        oper.sendLine(QStringLiteral("MODE %1 %2").arg(channel, mode));
        ASSERT_FALSE(oper.waitForLine(QStringLiteral(" MODE %1 ").arg(channel)).isNull());
    }

    // The messenger's entry object on a hub, as the host runs it, made at the first call.
    Connect& hubEntry() {
        if (!entry) {
            // The file receiver the entry object starts listens on a free loopback port.
            ctx.settings().WriteSetting("Settings", "FileTransferPort", "0");
            ctx.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
            core.setAddress(platform::hub::HubAddressCore);
            entry = std::make_unique<Connect>(
                std::shared_ptr<MessengerContext>(std::shared_ptr<MessengerContext>(), &ctx));
            auto* own = new platform::Hub(entry.get());
            own->setAddress(PluginId);
            entry->Init(own, PluginId);
        }
        return *entry;
    }
    // A plug-in's raw line.
    void sendRawOverHub(const QString& line) {
        hubEntry();
        core.broadcast(platform::hub::HubIRCSendRaw, platform::hub::HubAddressCore, PluginId,
                       "Plugin", line);
    }
    // The server goes; the member stays off until comeBack.
    void drop(Form1& w) {
        w.IRCServ1().Retry = false;
        server.stop();
        ASSERT_TRUE(waitUntil([&] { return panel().CurrentList.isEmpty(); }));
    }
    // The server comes back with `watcher` sitting in `channels`, and the member logs in again.
    void comeBack(Form1& w, IrcPeer& watcher, const QStringList& channels) {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(watcher.login(server.host(), server.port()));
        for (const QString& channel : channels)
            ASSERT_TRUE(watcher.join(channel));
        w.IRCServ1().Retry = true;
        w.IRCServ1().Connect();
        ASSERT_TRUE(waitUntil([&] { return w.IRCServ1().LogedIn; }, 15000));
    }
    // Waits until the watcher has everything the member sent so far.
    void sentSoFar(Form1& w, IrcPeer& watcher) {
        w.IRCServ1().SendIRC(QStringLiteral("PRIVMSG watcher :mark"));
        ASSERT_FALSE(watcher.waitForLine(QStringLiteral(" PRIVMSG watcher :mark$")).isNull());
    }
    QString savedList() { return ctx.settings().ReadSetting("Settings", "ChanList", ""); }

    static constexpr qint32 PluginId = 3;
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    NgircdServer server{serverOptions()};
    IrcPeer oper{QStringLiteral("oper")};
    MessengerContext ctx;
    platform::Hub core;
    std::unique_ptr<Connect> entry;
};

} // namespace

TEST_F(ChannelsOverIrc, ChecksJoinAndPartAndRefusalsGoToThePromptAndTheMessageBox) {
    make("#k1", "+k one");
    make("#k2", "+k two");
    make("#k3", "+k three");
    make("#ban", "+b alice!*@*");
    make("#inv", "+i");
    ASSERT_TRUE(oper.join("#open"));

    Form1& w = start();
    ASSERT_TRUE(joined("#open"));
    // The Channels tab asks for the server's list; the joined channel keeps its check.
    w.lblBtn_Click(Form1::ChannelsPage);
    ASSERT_TRUE(waitUntil([&] { return row("#inv") >= 0 && row("#k3") >= 0; }));
    EXPECT_EQ(row("#sys"), -1);
    EXPECT_EQ(panel().ListView2().topLevelItem(row("#open"))->checkState(0), Qt::Checked);

    // The joins go out in row order, so the refusals come back in that order.
    QMap<int, QString> byRow;
    for (const QString ch : {"#k1", "#k2", "#k3"})
        byRow.insert(row(ch), ch);
    QStringList expected;
    for (const QString& ch : byRow)
        expected << "Please enter the key for channel " + ch;

    // Three checks in quick succession: one change of the list, five "seconds" after the last.
    QSignalSpy applied(&panel().tmrRefreshUsers(), &QTimer::timeout);
    check("#k1", true);
    check("#k2", true);
    check("#k3", true);
    EXPECT_TRUE(waitUntil([&] { return !panel().KeyChanList.isEmpty(); }));
    EXPECT_EQ(applied.count(), 1);

    // The three key refusals give one prompt that asks for them in the order they came.
    ASSERT_TRUE(waitUntil([&] { return panel().keyPrompt() != nullptr; }));
    frmChanKey* prompt = panel().keyPrompt();
    const QMap<QString, QString> keys{{"#k1", "one"}, {"#k2", "two"}, {"#k3", "three"}};
    QStringList asked;
    for (int i = 0; i < 3; ++i) {
        asked << prompt->Label1().text();
        prompt->Text1().setText(keys.value(prompt->KeyChannel));
        prompt->Picture1_Click(0);
    }
    EXPECT_EQ(asked, expected);
    EXPECT_TRUE(joined("#k1") && joined("#k2") && joined("#k3"));
    EXPECT_EQ(ctx.settings().ReadSetting("ChanKeys", "#k3", ""), "three");
    EXPECT_EQ(panel().ListView2().topLevelItem(row("#k2"))->data(0, Qt::UserRole).toInt(), 7);

    // A ban and an invitation-only channel: their messages wait in one box.
    check("#ban", true);
    check("#inv", true);
    ASSERT_TRUE(waitUntil([&] {
        frmMsgBox* box = panel().msgBox();
        return box && box->MsgQueue().size() == 1;
    }));
    frmMsgBox* box = panel().msgBox();
    QSet<QString> texts{box->text()};
    QSet<int> icons{box->iconShown()};
    EXPECT_EQ(box->windowTitle(), "Join error");
    box->Picture1_Click();
    texts << box->text();
    icons << box->iconShown();
    EXPECT_EQ(texts,
              (QSet<QString>{"You cannot join channel #ban because you are banned from it!",
                             "You cannot join channel #inv because it accepts only users with "
                             "invitation!"}));
    EXPECT_EQ(icons, (QSet<int>{2, 4}));
    box->Picture1_Click();
    QStringList saved =
        ctx.settings().ReadSetting("Settings", "ChanList", "").split('|', Qt::SkipEmptyParts);
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"#ban", "#inv", "#k1", "#k2", "#k3", "#open"}));

    // Unchecking parts the channel and closes its window.
    ctx.chanWinManager().StartChan("#open");
    ASSERT_EQ(ctx.chanWinManager().ChanWindowCount(), 1);
    check("#open", false);
    EXPECT_FALSE(oper.waitForLine(QStringLiteral("^:alice!\\S+ PART #open")).isNull());
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ctx.chanWinManager().ChanWindowCount() == 0;
    }));
    EXPECT_TRUE(waitUntil([&] { return !panel().CurrentList.contains("#open|"); }));

    // The system channel was refused all along (wrong key): never shown, never asked for.
    for (const auto& request : prompts.asked())
        ADD_FAILURE() << request.text.toStdString();
}

TEST_F(ChannelsOverIrc, TheSavedChannelsAreJoinedAgainAfterTheServerComesBack) {
    ctx.settings().WriteSetting("Settings", "ChanList", "#one|#Two|");
    start();
    ASSERT_TRUE(joined("#one") && joined("#Two"));
    server.stop();
    EXPECT_TRUE(waitUntil([&] { return panel().CurrentList.isEmpty(); }));
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(waitUntil([&] { return mainWindow(ctx)->IRCServ1().LogedIn; }, 15000));
    EXPECT_TRUE(joined("#one") && joined("#Two"));
    EXPECT_EQ(ctx.settings().ReadSetting("Settings", "ChanList", ""), "#one|#Two|");
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(ChannelsOverIrc, SettingsOkJoinsAgainTheChannelsJoinedByHand) {
    namespace hub = platform::hub;
    make("#keyed", "+k sesame");
    ASSERT_TRUE(oper.join("#plain2"));
    ctx.settings().WriteSetting("ChanSettings", "CreateOnPM", "T");

    // The messenger as the host runs it, started by the menu request.
    hubEntry();
    core.broadcast(hub::HubMenuRequest, hub::HubAddressCore, hub::HubAddressAll, "Core",
                   QVariant(qint16(0)));
    ASSERT_NE(mainWindow(ctx), nullptr);
    ASSERT_TRUE(joined("#open"));

    // Both channels joined with "Create"; the keyed one through the key prompt after its refusal.
    for (const QString name : {"plain2", "keyed"})
        create(name);
    ASSERT_TRUE(waitUntil([&] { return panel().keyPrompt() != nullptr; }));
    panel().keyPrompt()->Text1().setText("sesame");
    panel().keyPrompt()->Picture1_Click(0);
    ASSERT_TRUE(joined("#plain2") && joined("#keyed"));

    // Their windows open with the peer's first lines.
    const auto shows = [&](const QString& channel, const QString& text) {
        return waitUntil([&] {
            frmChanChat* w = window(channel);
            return w && w->IRCWin1()->view()->toPlainText().contains(text);
        });
    };
    oper.privmsg("#plain2", "before one");
    oper.privmsg("#keyed", "before two");
    ASSERT_TRUE(shows("#plain2", "before one") && shows("#keyed", "before two"));
    const QPointer<frmChanChat> plain = window("#plain2");
    const QPointer<frmChanChat> keyed = window("#keyed");

    // OK in the settings: the messenger reconnects and joins the saved and the hand-joined
    // channels, the keyed one with its stored key.
    core.broadcast(hub::HubSettingsOK, hub::HubAddressCore, PluginId, "Settings",
                   QVariant(qint16(0)));
    ASSERT_TRUE(waitUntil([&] { return mainWindow(ctx)->IRCServ1().LogedIn; }, 15000));
    EXPECT_TRUE(joined("#open"));
    ASSERT_TRUE(joined("#plain2") && joined("#keyed"));
    EXPECT_EQ(ctx.settings().ReadSetting("Settings", "ChanList", ""), "#open|");

    // The windows that stayed open receive again.
    oper.privmsg("#plain2", "after one");
    oper.privmsg("#keyed", "after two");
    EXPECT_TRUE(shows("#plain2", "after one") && shows("#keyed", "after two"));
    EXPECT_EQ(window("#plain2"), plain.data());
    EXPECT_EQ(window("#keyed"), keyed.data());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(ChannelsOverIrc, ChannelsLostWithTheConnectionStayWhenAnotherIsTickedMeanwhile) {
    ASSERT_TRUE(oper.join("#third"));
    Form1& w = start();
    ASSERT_TRUE(joined("#open"));
    create("a");
    create("b");
    ASSERT_TRUE(joined("#a") && joined("#b"));
    w.lblBtn_Click(Form1::ChannelsPage);
    ASSERT_TRUE(waitUntil([&] { return row("#third") >= 0; }));

    // While the connection is down the page shows the lost channels unticked; the member ticks
    // one more and the list is applied.
    ASSERT_NO_FATAL_FAILURE(drop(w));
    check("#third", true);
    ASSERT_TRUE(waitUntil([&] { return ChannelPanelState::listHas(savedList(), "#third"); }));
    for (const QString ch : {"#open", "#a", "#b"})
        EXPECT_TRUE(ChannelPanelState::listHas(savedList(), ch)) << ch.toStdString();

    IrcPeer watcher(QStringLiteral("watcher"));
    ASSERT_NO_FATAL_FAILURE((comeBack(w, watcher, {"#a", "#b", "#third"})));
    for (const QString ch : {"#a", "#b", "#third"})
        EXPECT_FALSE(watcher.waitForLine("^:alice!\\S+ JOIN :?" + ch + "$").isNull())
            << ch.toStdString();
    EXPECT_TRUE(joined("#open") && joined("#a") && joined("#b") && joined("#third"));
    QStringList saved = savedList().split('|', Qt::SkipEmptyParts);
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"#a", "#b", "#open", "#third"}));
}

namespace {

// How the member leaves a channel.
enum class Leave {
    // "Part channel" in the channel's window; while the connection is down its PART waits in
    // the queue for the login.
    PartInItsWindow,
    // Unticked on the Channels page just before the drop: the list is applied, five seconds
    // after the change, while the connection is down.
    UntickOnTheChannelsPage,
    // A plug-in's raw PART line over the hub.
    RawLineOverTheHub,
};

const char* name(Leave way) {
    switch (way) {
    case Leave::PartInItsWindow:
        return "PartInItsWindow";
    case Leave::UntickOnTheChannelsPage:
        return "UntickOnTheChannelsPage";
    case Leave::RawLineOverTheHub:
        return "RawLineOverTheHub";
    }
    return "";
}

void PrintTo(Leave way, std::ostream* os) {
    *os << name(way);
}

std::string testName(const ::testing::TestParamInfo<Leave>& info) {
    return name(info.param);
}

class ChannelLeftWhileDisconnected : public ChannelsOverIrc,
                                     public ::testing::WithParamInterface<Leave> {};
class ChannelLeftWhileConnected : public ChannelsOverIrc,
                                  public ::testing::WithParamInterface<Leave> {};

} // namespace

TEST_P(ChannelLeftWhileDisconnected, IsNotJoinedAgainWhileTheOneKeptIs) {
    Form1& w = start();
    ASSERT_TRUE(joined("#open"));
    create("left");
    create("kept");
    ASSERT_TRUE(joined("#left") && joined("#kept"));
    ctx.chanWinManager().StartChan("#left");
    ASSERT_NE(window("#left"), nullptr);

    if (GetParam() == Leave::UntickOnTheChannelsPage) {
        check("#left", false);
        // Held until the connection is down.
        panel().tmrRefreshUsers().stop();
    }
    // The member stays off until a watcher sits in both channels of the new server.
    ASSERT_NO_FATAL_FAILURE(drop(w));
    switch (GetParam()) {
    case Leave::PartInItsWindow:
        window("#left")->findChild<QAction*>(QStringLiteral("mnuPart"))->trigger();
        break;
    case Leave::UntickOnTheChannelsPage:
        panel().tmrRefreshUsers().start();
        ASSERT_TRUE(waitUntil([&] { return ChannelPanelState::listHas(savedList(), "#kept"); }));
        break;
    case Leave::RawLineOverTheHub:
        sendRawOverHub("PART #left");
        break;
    }
    EXPECT_FALSE(ChannelPanelState::listHas(savedList(), "#left"));

    IrcPeer watcher(QStringLiteral("watcher"));
    ASSERT_NO_FATAL_FAILURE((comeBack(w, watcher, {"#left", "#kept"})));
    EXPECT_FALSE(watcher.waitForLine(QStringLiteral("^:alice!\\S+ JOIN :?#kept$")).isNull());
    EXPECT_TRUE(joined("#kept"));
    // Sent after everything the login sent: once it arrives, so has any JOIN before it.
    ASSERT_NO_FATAL_FAILURE(sentSoFar(w, watcher));
    EXPECT_FALSE(watcher.received().has(QStringLiteral("^:alice!\\S+ JOIN :?#left$")));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChannelLeftWhileDisconnected,
                         ::testing::Values(Leave::PartInItsWindow, Leave::UntickOnTheChannelsPage,
                                           Leave::RawLineOverTheHub),
                         testName);

TEST_P(ChannelLeftWhileConnected, IsNoLongerSavedNorJoinedAfterAReconnect) {
    ctx.settings().WriteSetting("Settings", "ChanList", "#open|#gone|");
    ASSERT_TRUE(oper.join("#gone"));
    Form1& w = start();
    ASSERT_TRUE(joined("#open") && joined("#gone"));
    ctx.chanWinManager().StartChan("#gone");
    ASSERT_NE(window("#gone"), nullptr);

    if (GetParam() == Leave::PartInItsWindow)
        window("#gone")->findChild<QAction*>(QStringLiteral("mnuPart"))->trigger();
    else
        sendRawOverHub("PART #gone");
    EXPECT_FALSE(oper.waitForLine(QStringLiteral("^:alice!\\S+ PART #gone")).isNull());
    ASSERT_TRUE(waitUntil([&] { return !panel().CurrentList.contains("#gone|"); }));
    EXPECT_EQ(savedList(), QStringLiteral("#open|"));

    ASSERT_NO_FATAL_FAILURE(drop(w));
    IrcPeer watcher(QStringLiteral("watcher"));
    ASSERT_NO_FATAL_FAILURE((comeBack(w, watcher, {"#open", "#gone"})));
    EXPECT_FALSE(watcher.waitForLine(QStringLiteral("^:alice!\\S+ JOIN :?#open$")).isNull());
    ASSERT_NO_FATAL_FAILURE(sentSoFar(w, watcher));
    EXPECT_FALSE(watcher.received().has(QStringLiteral("^:alice!\\S+ JOIN :?#gone$")));
    EXPECT_EQ(savedList(), QStringLiteral("#open|"));
}

INSTANTIATE_TEST_SUITE_P(Ways, ChannelLeftWhileConnected,
                         ::testing::Values(Leave::PartInItsWindow, Leave::RawLineOverTheHub),
                         testName);

TEST_F(ChannelsOverIrc, TheWindowsListFollowsRealWindowsAndAClickPicksByPosition) {
    ctx.settings().WriteSetting("ChanSettings", "CreateOnPM", "T");
    Form1& w = start();
    ASSERT_TRUE(joined("#open"));
    ASSERT_TRUE(oper.join("#open"));
    IrcPeer bob(QStringLiteral("bob"));
    ASSERT_TRUE(bob.login(server.host(), server.port()));
    ASSERT_TRUE(bob.join("#open")); // so that the member sees him quit
    bob.privmsg("alice", "hello");
    oper.privmsg("alice", "hi there");
    oper.privmsg("#open", "channel news");
    ASSERT_TRUE(waitUntil([&] {
        return ctx.winManager().PMWindowCount() == 2 && ctx.chanWinManager().ChanWindowCount() == 1;
    }));
    QTreeWidget& list = w.ListView1();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    EXPECT_EQ(list.topLevelItem(0)->text(2).toLower(), "bob");
    EXPECT_EQ(list.topLevelItem(1)->text(2).toLower(), "oper");
    EXPECT_EQ(list.topLevelItem(2)->text(2), "#open");
    auto* bobWin = dynamic_cast<frmPM*>(ctx.winManager().PMWindows(0));
    auto* operWin = dynamic_cast<frmPM*>(ctx.winManager().PMWindows(1));
    auto* chanWin = dynamic_cast<frmChanChat*>(ctx.chanWinManager().ChanWindows(0));
    ASSERT_TRUE(bobWin && operWin && chanWin);

    // Hide inactive windows: only the clicked row's window stays.
    w.windowsPanel().ListView1_ItemClick(2);
    EXPECT_TRUE(operWin->isVisible());
    EXPECT_FALSE(bobWin->isVisible());
    EXPECT_FALSE(chanWin->isVisible());
    EXPECT_FALSE(operWin->Changed());
    w.windowsPanel().ListView1_ItemClick(3);
    EXPECT_TRUE(chanWin->isVisible());
    EXPECT_FALSE(operWin->isVisible());

    // Without it a click brings the window up and leaves the others alone.
    w.windowsPanel().Check1().click();
    w.windowsPanel().ListView1_ItemClick(1);
    EXPECT_TRUE(bobWin->isVisible());
    EXPECT_TRUE(chanWin->isVisible());
    EXPECT_EQ(list.topLevelItem(0)->text(1), "Chat");

    // A partner who quits is marked.
    bob.quit("bye");
    EXPECT_TRUE(waitUntil([&] { return list.topLevelItem(0)->text(1) == "Chat - Disconnected"; }));
}
