/*
 * Tests the channel conversation by driving it through a fake window, a fake member list and link
 * callbacks, each of which records its effects as strings that the tests compare whole. The Chan
 * fixture builds one conversation over these fakes and a settings store. Its start() opens
 * "#Radio" and then forgets everything recorded so far, so each test checks only the effects of
 * its own later calls. Its inFront() sets the foreground and runs the focus tick, because the
 * conversation learns whether it is in front only on that tick. Add-on panels record every message
 * that reaches them, so tests can check the order and any rewrites along the chain.
 */
#include "messenger/chat/ChanConversation.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/UserListControl.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"

using telvora::ChanConversation;

namespace {

// The window side of a channel conversation, recording what the conversation does to it.
struct FakeWindow : ChanConversation::Window {
    // Each entry joins the foreground number, the background number and the text, so a single
    // string comparison checks colours and wording together.
    QStringList lines; // "fore,back text"
    // Window operations are recorded as words in call order, so a test can expect an exact
    // sequence such as "register show".
    QStringList calls;
    QString caption;
    bool timeStamp = false;
    // Holds the last Options pushed through tickOptions; the start test compares it with a
    // default-constructed Options.
    ChanConversation::Options ticks;
    bool tableFull = false;
    bool visible = false;
    bool foreground = false;

    // For example, AddIRCLine("hi", 16, 2) records "16,2 hi".
    void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) override {
        lines << QStringLiteral("%1,%2 %3").arg(ForeColor).arg(BackColor).arg(Text);
    }
    void setTimeStamp(bool on) override { timeStamp = on; }
    void setCaption(const QString& c) override { caption = c; }
    void tickOptions(const ChanConversation::Options& o) override { ticks = o; }
    // Returns false when tableFull is set; the full-table case then expects "unload" with no
    // "show" and no NAMES line.
    bool RegisterChan() override {
        calls << QStringLiteral("register");
        return !tableFull;
    }
    void UnregisterChan() override { calls << QStringLiteral("unregister"); }
    void showInBackground() override {
        calls << QStringLiteral("show");
        visible = true;
    }
    void hideWindow() override {
        calls << QStringLiteral("hide");
        visible = false;
    }
    // Reads visible, which show and hide update and which the alert test also sets directly to put
    // the window in the hidden state.
    bool isShown() const override { return visible; }
    void unloadWindow() override { calls << QStringLiteral("unload"); }
    void bringToFront() override { calls << QStringLiteral("front"); }
    // Tests set foreground before calling tmrFocus_Timer, so the conversation reads the new value
    // on that tick.
    bool isForeground() const override { return foreground; }
    void beep() override { calls << QStringLiteral("beep"); }
    void setFlashTimer(bool on) override {
        calls << (on ? QStringLiteral("flash") : QStringLiteral("flash off"));
    }
    void FlashWindow(bool invert) override {
        calls << (invert ? QStringLiteral("invert") : QStringLiteral("restore"));
    }
};

// A member list that records what it is told ("Add:nick|#chan", ...).
struct FakeUsers : telvora::UserListControl {
    // Entries look like "Add:Tom|#radio" or "Remove:stranger", in call order.
    QStringList calls;
    // No real widget is needed, so null is returned.
    QWidget* widget() override { return nullptr; }
    void setEvents(Events) override {}
    void ListNames(const QStringList& Names, const QString& Channel) override {
        calls << QStringLiteral("ListNames:") + Names.join(QLatin1Char(',')) + QLatin1Char('|') +
                     Channel;
    }
    void MergeNames(const QStringList&, const QString&) override {}
    void Add(const QString& Nickname, const QString& Channel) override {
        calls << QStringLiteral("Add:") + Nickname + QLatin1Char('|') + Channel;
    }
    void Rename(const QString& OldNick, const QString& NewNick) override {
        calls << QStringLiteral("Rename:") + OldNick + QLatin1Char('|') + NewNick;
    }
    // MatchRename, MergeNames and Part are not recorded, so no test can observe these calls.
    bool MatchRename(const QString&, const QString&) override { return false; }
    void Part(const QString&, const QString&) override {}
    void Remove(const QString& Nickname) override { calls << QStringLiteral("Remove:") + Nickname; }
    void Clear() override { calls << QStringLiteral("Clear"); }
    QString SelectedNick() const override { return {}; }
};

// Members are constructed in declaration order and destroyed in reverse, so the home, settings and
// fakes exist before chat is built in the constructor body and outlive it when the fixture is
// destroyed.
struct Chan {
    testsupport::TestHome home; // options of earlier cases must not carry over
    testsupport::PromptRecorder prompts;
    telvora::ErrorTrap trap;
    telvora::SettingsStore settings;
    FakeWindow window;
    FakeUsers users;
    QStringList sent; // "target:text", CTCP requests as "target:CTCP text"
    QStringList raw;  // SendIRC lines
    QStringList popups;
    QStringList pms;
    QStringList files;
    int refreshes = 0;
    // What each add-on panel saw.
    QList<QStringList> seen;
    // Held by pointer so it can be built only after links is filled in the constructor body.
    std::unique_ptr<ChanConversation> chat;

    Chan() {
        ChanConversation::Links links;
        // A CTCP request gets a "CTCP " marker: ("#radio", "ACTION waves", true) records
        // "#radio:CTCP ACTION waves".
        links.SendPM = [this](const QString& target, const QString& text, bool ctcp) {
            sent << target + (ctcp ? QStringLiteral(":CTCP ") : QStringLiteral(":")) + text;
        };
        links.SendIRC = [this](const QString& line) { raw << line; };
        // The fixed nick is the reason the user's own lines print as "<Me> ...".
        links.MyNick = [] { return QStringLiteral("Me"); };
        links.RefreshWindows = [this] { ++refreshes; };
        links.ShowPopup = [this](const QString& caption, const QString& text) {
            popups << caption + QLatin1Char('|') + text;
        };
        links.StartPM = [this](const QString& nick) { pms << nick; };
        // The two flags are written as 0 or 1, so an empty IP with the flags false and true
        // records "Eve[Away]||0|1".
        links.SendFile = [this](const QString& nick, const QString& ip, bool a, bool b) {
            files << QStringLiteral("%1|%2|%3|%4").arg(nick, ip).arg(int(a)).arg(int(b));
        };
        // The conversation keeps references to the trap, settings and window, a pointer to users,
        // and the links; all of them are Chan members.
        chat = std::make_unique<ChanConversation>(trap, settings, window, &users, links);
    }

    // An add-on panel that records what it sees and may rewrite it.
    void addPanel(std::function<void(QString&)> rewrite = {}) {
        // The index is taken before the append, so the n-th panel added records into seen[n],
        // matching its place in the chain.
        const int index = int(seen.size());
        seen.append(QStringList());
        // The lambda looks up seen[index] on each call instead of holding a reference, so later
        // appends that reallocate the list leave it valid.
        chat->plugins().addPanel([this, index, rewrite](QString& data) {
            // Data is recorded before the rewrite, so seen shows each message as it reached this
            // panel, already changed by earlier panels.
            seen[index] << data;
            if (rewrite)
                rewrite(data);
        });
    }

    // set("Beep_", "T") writes "Beep_#radio" = "T" under "ChanSettings"; it must run before
    // start(), since the tests expect Start to read the options.
    void set(const char* prefix, const char* value) {
        settings.WriteSetting(QStringLiteral("ChanSettings"),
                              QLatin1String(prefix) + QStringLiteral("#radio"),
                              QLatin1String(value));
    }
    // Returns an empty string when the key was never written.
    QString stored(const char* prefix) {
        return settings.ReadSetting(QStringLiteral("ChanSettings"),
                                    QLatin1String(prefix) + QStringLiteral("#radio"), {});
    }

    // Started for "#Radio", then everything recorded so far forgotten.
    void start() {
        // The conversation names this channel "#radio", which is what the later expectations use.
        chat->Start(QStringLiteral("#Radio"));
        window.lines.clear();
        window.calls.clear();
        users.calls.clear();
        sent.clear();
        raw.clear();
        refreshes = 0;
        // Lists are emptied but kept, so each panel's index into seen stays valid.
        for (QStringList& s : seen)
            s.clear();
    }
    // The foreground as the next focus tick sees it.
    void inFront(bool front) {
        window.foreground = front;
        // The window calls and refreshes that the tick itself causes (for example "flash off") are
        // cleared next, so tests see only what follows.
        chat->tmrFocus_Timer();
        window.calls.clear();
        refreshes = 0;
    }
};

} // namespace

TEST(ChanConversation, StartOpensTheWindowForTheChannelInProperCaseAndAsksForItsNames) {
    Chan t;
    t.addPanel();
    t.chat->Start(QStringLiteral("#RaDio Net"));
    // Only the first word loses its capitals here: "#RaDio Net" becomes "#radio Net".
    EXPECT_EQ(t.chat->ChannelName(), QStringLiteral("#radio Net"));
    EXPECT_EQ(t.window.caption, QStringLiteral("Talking in #radio Net"));
    EXPECT_EQ(t.window.lines,
              QStringList{QStringLiteral("5,2 *** You are now talking in #radio Net ***")});
    // On start the add-on chain receives one message: "CON|" followed by the channel name.
    EXPECT_EQ(t.seen[0], QStringList{QStringLiteral("CON|#radio Net")});
    EXPECT_EQ(t.window.calls, (QStringList{"register", "show"}));
    // Every option ticked except the beep; the time stamp applies after the opening line.
    ChanConversation::Options expected;
    EXPECT_EQ(t.window.ticks, expected);
    EXPECT_FALSE(t.window.ticks.beep);
    // The time stamp is turned on after the opening line, so that line carries no stamp.
    EXPECT_TRUE(t.window.timeStamp);
    EXPECT_EQ(t.raw, QStringList{QStringLiteral("NAMES #radio Net")});

    // Only ASCII letters change case: the server knows a Greek channel by its own capitals.
    Chan greek;
    greek.chat->Start(QStringLiteral("#Ελληνικά"));
    EXPECT_EQ(greek.chat->ChannelName(), QStringLiteral("#Ελληνικά"));
    EXPECT_EQ(greek.raw, QStringList{QStringLiteral("NAMES #Ελληνικά")});

    // A full table: the window closes unseen and asks for nothing.
    Chan full;
    full.window.tableFull = true;
    full.chat->Start(QStringLiteral("#more"));
    // Registration fails, so the window is unloaded right away and no "show" follows.
    EXPECT_EQ(full.window.calls, (QStringList{"register", "unload"}));
    EXPECT_TRUE(full.raw.isEmpty());
    EXPECT_FALSE(full.window.timeStamp);
}

TEST(ChanConversation, ALineTheServerRefusedIsShownAsItsAnswer) {
    Chan t;
    t.start();
    t.inFront(true);
    t.chat->lineRefused(QStringLiteral("Cannot send to channel"));
    EXPECT_EQ(t.window.lines, QStringList{"4,2 *** #radio: Cannot send to channel"});
    // Seen in front, the refusal does not mark the window unread.
    EXPECT_FALSE(t.chat->Changed());
    // Behind other windows it counts as unseen; a reply without text still says what happened.
    t.inFront(false);
    t.chat->lineRefused(QString());
    // An empty reason still prints the default wording, so this last line matches the first one.
    EXPECT_EQ(t.window.lines.last(), "4,2 *** #radio: Cannot send to channel");
    EXPECT_TRUE(t.chat->Changed());
    // Marking the window unread triggers exactly one RefreshWindows call.
    EXPECT_EQ(t.refreshes, 1);
    EXPECT_TRUE(t.window.calls.isEmpty()); // the window stays as it is
}

TEST(ChanConversation, ArrivingTextAndActionsArePrintedOtherRequestsOnlyReachTheAddons) {
    Chan t;
    t.addPanel();
    t.start();
    t.inFront(true);
    // An empty command means plain text; LastRCV becomes "nick: text".
    t.chat->PMArrived(QStringLiteral("bob"), QStringLiteral("hello all"), QString());
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("bob: hello all"));
    t.chat->PMArrived(QStringLiteral("eve"), QStringLiteral("waves"), QStringLiteral("ACTION"));
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("eve: waves"));
    // A PING request is neither printed nor stored in LastRCV; it only reaches the add-ons.
    t.chat->PMArrived(QStringLiteral("eve"), QStringLiteral("1234"), QStringLiteral("PING"));
    // The command word in another case is any other request.
    t.chat->PMArrived(QStringLiteral("eve"), QStringLiteral("hops"), QStringLiteral("action"));
    EXPECT_EQ(t.window.lines, (QStringList{"3,2 <bob> hello all", "8,2 * eve waves"}));
    // Each arrival sends two add-on messages, "USR|nick" and then "IRC|text"; a request is written
    // as "$COMMAND text".
    EXPECT_EQ(t.seen[0], (QStringList{"USR|bob", "IRC|hello all", "USR|eve", "IRC|$ACTION waves",
                                      "USR|eve", "IRC|$PING 1234", "USR|eve", "IRC|$action hops"}));
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("eve: waves"));
    EXPECT_TRUE(t.popups.isEmpty());
}

TEST(ChanConversation, MembersComingAndGoingArePrintedAndKeptInTheList) {
    Chan t;
    t.start();
    // Names replace the list ("Clear" then "ListNames"), without an unread mark or a refresh.
    t.chat->NamesRespond({QStringLiteral("@op"), QStringLiteral("bob")});
    EXPECT_FALSE(t.chat->Changed());
    EXPECT_EQ(t.refreshes, 0);
    t.chat->UserJoin(QStringLiteral("Tom"));
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("Join::Tom"));
    t.chat->UserLeft(QStringLiteral("Tom"));
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("Part::Tom"));
    t.chat->UserQuit(QStringLiteral("stranger"));
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("Quit::stranger"));
    t.chat->UserRename(QStringLiteral("bob"), QStringLiteral("robert"));
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("Rename::bob -> robert"));

    // A quit removes the nick by name alone; a join adds it together with the channel.
    EXPECT_EQ(t.users.calls, (QStringList{"Clear", "ListNames:@op,bob|#radio", "Add:Tom|#radio",
                                          "Remove:Tom", "Remove:stranger", "Rename:bob|robert"}));
    EXPECT_EQ(t.window.lines, (QStringList{"5,2 *** User Tom has joined this channel ***",
                                           "5,2 *** User Tom has left this channel ***",
                                           "4,2 *** User stranger has quited IRC ***",
                                           "5,2 *** User bob has changed to robert ***"}));
    // Not in front: each event marks the window unread, none pops up, beeps or flashes.
    EXPECT_TRUE(t.chat->Changed());
    // One refresh for each of the four member events; the names reply adds none.
    EXPECT_EQ(t.refreshes, 4);
    EXPECT_TRUE(t.popups.isEmpty());
    EXPECT_TRUE(t.window.calls.isEmpty());
}

TEST(ChanConversation, TypedLinesActionsRequestsAndPastesGoToTheChannel) {
    Chan t;
    t.start();
    t.chat->Text1_KeyPress(QString(), false); // empty: nothing
    t.chat->Text1_KeyPress(QStringLiteral("hi all"), false);
    // The second argument true sends the line as an ACTION request.
    t.chat->Text1_KeyPress(QStringLiteral("waves"), true);
    // A typed leading "$" becomes a CTCP request; "$VERSION" is sent but, unlike ACTION, prints no
    // line.
    t.chat->Text1_KeyPress(QStringLiteral("$ACTION nods"), false);
    t.chat->Text1_KeyPress(QStringLiteral("$VERSION"), false);
    // No command syntax in a channel: a backslash line is text.
    t.chat->Image2_Click(QStringLiteral("\\whois bob"));
    // Pasted text with a line break is sent line by line, trimmed, with empty lines dropped:
    // "one\r\n\r\n  two  \n" sends "one" and "two". The call returns true.
    EXPECT_TRUE(t.chat->Text1_Change(QStringLiteral("one\r\n\r\n  two  \n")));
    // Without a line break the call returns false and nothing is sent.
    EXPECT_FALSE(t.chat->Text1_Change(QStringLiteral("no break")));

    EXPECT_EQ(t.sent, (QStringList{"#radio:hi all", "#radio:CTCP ACTION waves",
                                   "#radio:CTCP ACTION nods", "#radio:CTCP VERSION",
                                   "#radio:\\whois bob", "#radio:one", "#radio:two"}));
    EXPECT_EQ(t.window.lines,
              (QStringList{"16,2 <Me> hi all", "16,2 * Me waves", "16,2 * Me nods",
                           "16,2 <Me> \\whois bob", "16,2 <Me> one", "16,2 <Me> two"}));
}

TEST(ChanConversation, AlertsFollowTheWindowStateAndTheChannelsOptions) {
    enum State { Front, Hidden, Behind };
    // One switch set away from its default (prefix and value, none for the defaults), the
    // window's state when text arrives, and what follows: "show beep flash front" as called on
    // the window, whether a popup came, whether the window is unread, and time stamps.
    const struct {
        const char* prefix;
        const char* value;
        State state;
        const char* calls;
        bool popup;
        bool unread;
        bool stamp;
    } cases[] = {
        {nullptr, nullptr, Front, "show", false, false, true},
        {nullptr, nullptr, Hidden, "show flash", true, true, true}, // shown, so it flashes
        {nullptr, nullptr, Behind, "show flash", true, true, true},
        {"Show_", "F", Hidden, "", true, true, true}, // hidden: no flash
        {"Show_", "F", Behind, "flash", true, true, true},
        {"Beep_", "T", Front, "show", false, false, true},
        {"Beep_", "T", Hidden, "show beep flash", true, true, true},
        {"Flash_", "F", Behind, "show", true, true, true},
        {"NoFocus_", "F", Behind, "front show flash show front", true, true, true},
        {"NoFocus_", "F", Front, "front show show front", false, false, true},
        {"Popup_", "F", Hidden, "show flash", false, true, true},
        {"TimeStamp_", "F", Behind, "show flash", true, true, false},
    };
    // Each case uses a fresh Chan, so an option written by one case cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1%2 in state %3")
                         .arg(QLatin1String(c.prefix ? c.prefix : "defaults"),
                              QLatin1String(c.value ? c.value : ""))
                         .arg(int(c.state))
                         .toStdString());
        Chan t;
        if (c.prefix)
            t.set(c.prefix, c.value);
        t.start();
        // Set after start(), which has already shown the window; only the Hidden state makes it
        // invisible.
        t.window.visible = c.state != Hidden;
        // inFront clears the calls, so the recorded calls come only from the arriving line.
        t.inFront(c.state == Front);
        t.chat->PMArrived(QStringLiteral("bob"), QStringLiteral("anyone?"), QString());
        EXPECT_EQ(t.window.calls.join(QLatin1Char(' ')), QLatin1String(c.calls));
        // The popup caption is "Chat" and its text is the channel, the sender and the line.
        EXPECT_EQ(t.popups, c.popup ? QStringList{QStringLiteral("Chat|#radio: bob: anyone?")}
                                    : QStringList());
        EXPECT_EQ(t.chat->Changed(), c.unread);
        EXPECT_EQ(t.window.timeStamp, c.stamp);
    }
}

TEST(ChanConversation, FlashingAndTheUnreadMarkEndWhenTheWindowIsSeenInFront) {
    Chan t;
    t.start();
    t.window.visible = true;
    t.chat->PMArrived(QStringLiteral("bob"), QStringLiteral("psst"), QString());
    ASSERT_TRUE(t.window.calls.contains(QStringLiteral("flash")));
    t.window.calls.clear();
    // Each flash-timer tick records "invert".
    t.chat->Timer1_Timer();
    t.chat->Timer1_Timer();
    EXPECT_EQ(t.window.calls, (QStringList{"invert", "invert"}));
    t.window.calls.clear();
    t.refreshes = 0;
    t.window.foreground = true;
    // Seen in front, the conversation stops the flash timer, restores the window, clears the
    // unread mark and refreshes once.
    t.chat->tmrFocus_Timer();
    EXPECT_EQ(t.window.calls, (QStringList{"flash off", "restore"}));
    EXPECT_FALSE(t.chat->Changed());
    EXPECT_EQ(t.refreshes, 1);
    // Seen in front again with nothing unread: nothing more happens.
    t.chat->tmrFocus_Timer();
    EXPECT_EQ(t.refreshes, 1);
}

TEST(ChanConversation, OptionsAreStoredWhenToggledAndTheTimeStampAppliesAtOnce) {
    Chan t;
    t.set("Beep_", "T");
    t.start();
    EXPECT_TRUE(t.window.ticks.beep);
    // Beep goes from true to false; every other click takes its option from its default of true to
    // false.
    t.chat->mnuChkBeep_Click();
    t.chat->mnuChkFlash_Click();
    t.chat->mnuChkshow_Click();
    t.chat->mnuNoFocus_Click();
    t.chat->mnuPopup_Click();
    t.chat->mnuTimeStamp_Click();
    EXPECT_EQ(t.window.ticks,
              (ChanConversation::Options{false, false, false, false, false, false}));
    // Each click is stored at once as "F" under that option's key.
    for (const char* prefix : {"Beep_", "Flash_", "Show_", "NoFocus_", "Popup_", "TimeStamp_"})
        EXPECT_EQ(t.stored(prefix), QStringLiteral("F")) << prefix;
    EXPECT_FALSE(t.window.timeStamp);
    // Toggling the time stamp back applies it to the window immediately and stores "T".
    t.chat->mnuTimeStamp_Click();
    EXPECT_TRUE(t.window.timeStamp);
    EXPECT_EQ(t.stored("TimeStamp_"), QStringLiteral("T"));
}

TEST(ChanConversation, TwoAddonsRewriteAndSuppressLinesInOrder) {
    Chan t;
    // The first add-on rewrites, the second sees its rewrite and swallows what says "secret".
    t.addPanel(
        [](QString& data) { data.replace(QStringLiteral("colour"), QStringLiteral("color")); });
    // Cutting a message down to its kind and "|" suppresses it: "MSG|a secret" becomes "MSG|", and
    // nothing is sent or printed.
    t.addPanel([](QString& data) {
        if (data.contains(QLatin1String("secret")))
            data = data.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|');
    });
    t.start();
    t.inFront(true);
    t.chat->Text1_KeyPress(QStringLiteral("my colour"), false);
    t.chat->Text1_KeyPress(QStringLiteral("a secret"), false);
    t.chat->PMArrived(QStringLiteral("bob"), QStringLiteral("your colour?"), QString());
    t.chat->PMArrived(QStringLiteral("bob"), QStringLiteral("my secret"), QString());
    // The first panel sees every message as it arrived; the second sees the first panel's
    // rewrites.
    EXPECT_EQ(t.seen[0], (QStringList{"MSG|my colour", "MSG|a secret", "USR|bob",
                                      "IRC|your colour?", "USR|bob", "IRC|my secret"}));
    EXPECT_EQ(t.seen[1], (QStringList{"MSG|my color", "MSG|a secret", "USR|bob", "IRC|your color?",
                                      "USR|bob", "IRC|my secret"}));
    // Only the rewritten line is sent; the suppressed one is not.
    EXPECT_EQ(t.sent, QStringList{QStringLiteral("#radio:my color")});
    EXPECT_EQ(t.window.lines, (QStringList{"16,2 <Me> my color", "3,2 <bob> your color?"}));

    // Messages the add-ons raise: a line to show, a line to send, anything else to the others.
    t.window.lines.clear();
    t.sent.clear();
    t.seen[0].clear();
    t.seen[1].clear();
    t.inFront(false);
    // A MSG raised by an add-on is printed as a status line, becomes LastRCV and pops up, since
    // the window is not in front.
    t.chat->plugins_DataBroadcast(1, QStringLiteral("MSG|key exchanged"));
    // An "IRC|$" line is sent as a CTCP request without printing; plain IRC text is sent and
    // printed as the user's own line.
    t.chat->plugins_DataBroadcast(1, QStringLiteral("IRC|$PING 1"));
    t.chat->plugins_DataBroadcast(1, QStringLiteral("IRC|hello from the add-on"));
    // Any other kind goes to the other panels only, so panel 1, its sender, sees nothing.
    t.chat->plugins_DataBroadcast(1, QStringLiteral("KEY|abc"));
    EXPECT_EQ(t.window.lines,
              (QStringList{"6,2 key exchanged", "16,2 <Me> hello from the add-on"}));
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("key exchanged"));
    EXPECT_EQ(t.popups, QStringList{QStringLiteral("Chat|#radio: key exchanged")});
    EXPECT_EQ(t.sent, (QStringList{"#radio:CTCP PING 1", "#radio:hello from the add-on"}));
    EXPECT_EQ(t.seen[0], QStringList{QStringLiteral("KEY|abc")});
    EXPECT_TRUE(t.seen[1].isEmpty());
}

TEST(ChanConversation, MenuCommands) {
    Chan t;
    t.start();
    // A left click returns false; a right click returns true and selects the nick as shown.
    EXPECT_FALSE(t.chat->UserList1_MouseUp(QStringLiteral("bob"), Qt::LeftButton));
    EXPECT_TRUE(t.chat->UserList1_MouseUp(QStringLiteral("Eve[Away]"), Qt::RightButton));
    EXPECT_EQ(t.chat->SelectedNick(), QStringLiteral("Eve[Away]"));
    // The PM command uses the right-clicked nick; the double click opens a PM with the nick
    // clicked.
    t.chat->mnuPM_Click();
    t.chat->UserList1_DblClick(QStringLiteral("bob"));
    // Between them, these commands leave one CTCP WIP request for the selected nick and one WHOIS
    // line in raw.
    t.chat->mnuInfo_Click();
    // The first send-file command passes the selected nick with the second flag set; the second
    // passes no nick with both flags clear.
    t.chat->mnuSendFile_Click();
    t.chat->mnuSendFileUser_Click();
    EXPECT_EQ(t.pms, (QStringList{"Eve[Away]", "bob"}));
    EXPECT_EQ(t.sent, QStringList{QStringLiteral("Eve[Away]:CTCP WIP")});
    EXPECT_EQ(t.files, (QStringList{"Eve[Away]||0|1", "||0|0"}));

    // Closing the form only hides it, like the hide command; leaving the channel unregisters,
    // unloads and sends "PART #radio".
    t.chat->Form_QueryUnload();
    t.chat->mnuHide_Click();
    t.chat->mnuPart_Click();
    EXPECT_EQ(t.window.calls, (QStringList{"hide", "hide", "unregister", "unload"}));
    EXPECT_EQ(t.raw, (QStringList{"WHOIS Eve[Away]", "PART #radio"}));
    t.window.calls.clear();
    // Close and Remove each unregister and unload but send no PART, so raw keeps its two lines.
    t.chat->mnuClose_Click();
    t.chat->Remove();
    EXPECT_EQ(t.window.calls, (QStringList{"unregister", "unload", "unregister", "unload"}));
    EXPECT_EQ(t.raw.size(), 2);
    // None of these commands asks the user anything.
    EXPECT_TRUE(t.prompts.asked().empty());
}
