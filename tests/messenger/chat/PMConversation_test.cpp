/*
 * Runs PMConversation against a recording window, a fresh settings store and links that log every
 * send, command, popup and refresh. It checks printed lines and their colours, CTCP and plain
 * sends, add-on panel traffic, unread marks, stored per-partner options and the close question.
 * Panels are added before start(), which calls Start and then clears the records. Errors show up
 * as prompts in the recorder, so an empty prompt list means none was raised.
 */
#include "messenger/chat/PMConversation.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPair>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"

using telvora::PMConversation;
using testsupport::PromptRecorder;
namespace ui = platform::ui;

namespace {

// The window side of a conversation, recording what the conversation does to it.
struct FakeWindow : PMConversation::Window {
    // For example, an incoming message is recorded as "3,2 <Alice> hello there".
    QStringList lines; // "fore,back text"
    // Window actions by short name in call order, so a test checks both which ran and their
    // sequence.
    QStringList calls;
    QString caption;
    bool timeStamp = false;
    // The option ticks as three digits in the order noFocus, popup, stamp; "111" means all on.
    QString ticks;
    bool tableFull = false;
    // Timer1_Timer reads this to decide whether the unread mark clears.
    bool foreground = false;

    void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) override {
        lines << QStringLiteral("%1,%2 %3").arg(ForeColor).arg(BackColor).arg(Text);
    }
    void setTimeStamp(bool on) override { timeStamp = on; }
    void setCaption(const QString& c) override { caption = c; }
    void tickOptions(bool noFocus, bool popup, bool stamp) override {
        ticks = QStringLiteral("%1%2%3").arg(int(noFocus)).arg(int(popup)).arg(int(stamp));
    }
    bool RegisterPM() override {
        calls << QStringLiteral("register");
        return !tableFull;
    }
    void UnregisterPM() override { calls << QStringLiteral("unregister"); }
    void showInBackground() override { calls << QStringLiteral("show"); }
    void hideWindow() override { calls << QStringLiteral("hide"); }
    void minimizeWindow() override { calls << QStringLiteral("minimize"); }
    void unloadWindow() override { calls << QStringLiteral("unload"); }
    void bringToFront() override { calls << QStringLiteral("front"); }
    bool isForeground() const override { return foreground; }
};

struct Chat {
    testsupport::TestHome home; // options of earlier cases must not carry over
    PromptRecorder prompts;
    telvora::ErrorTrap trap;
    telvora::SettingsStore settings;
    FakeWindow window;
    bool hideInactive = false;
    QList<QPair<QString, bool>> sent; // text, CTCP
    QStringList sentTo;
    QStringList commands;
    QStringList popups;
    int refreshes = 0;
    // What each add-on panel saw, and how it rewrites what it sees.
    QList<QStringList> seen;
    std::unique_ptr<PMConversation> chat;

    Chat() { chat = make(); }

    // Builds a conversation wired to this fixture's window, settings and records. Calling it again
    // gives a second conversation that reads the options the first one stored.
    std::unique_ptr<PMConversation> make() {
        PMConversation::Links links;
        links.SendPM = [this](const QString& target, const QString& text, bool ctcp) {
            sentTo << target;
            sent << qMakePair(text, ctcp);
        };
        links.MyNick = [] { return QStringLiteral("Me[Away]"); };
        links.HideInactive = [this] { return hideInactive; };
        links.RefreshWindows = [this] { ++refreshes; };
        links.RunCommand = [this](const QString& cmd, const QString& target) {
            commands << cmd + QLatin1Char('@') + target;
        };
        links.ShowPopup = [this](const QString& caption, const QString& text) {
            popups << caption + QLatin1Char('|') + text;
        };
        return std::make_unique<PMConversation>(trap, settings, window, links);
    }

    // An add-on panel that records what it sees and may rewrite it.
    void addPanel(std::function<void(QString&)> rewrite = {}) {
        // A panel's index is its slot in seen, fixed when it is added, so tests index panels in
        // the order they were added.
        const int index = int(seen.size());
        seen.append(QStringList());
        // The data is recorded before the rewrite. seen therefore shows what the panel was given,
        // while the rewrite changes what later panels and the conversation get.
        chat->plugins().addPanel([this, index, rewrite](QString& data) {
            seen[index] << data;
            if (rewrite)
                rewrite(data);
        });
    }

    // Start prints the start line and registers the window. Clearing afterwards leaves only what
    // the test body causes.
    void start(const QString& nick = QStringLiteral("alice")) {
        chat->Start(nick);
        window.lines.clear();
        window.calls.clear();
        refreshes = 0;
        for (QStringList& s : seen)
            s.clear();
    }
};

// Printed in colour 5 on 2, with the nick as passed to Start, not proper-cased.
const QString StartLine =
    QStringLiteral("5,2 *** You are now talking in private with user alice ***");

} // namespace

TEST(PMConversation, FirstMessagePrintsStartLineThenTextMarksUnreadAndAsksForAPopup) {
    Chat t;
    t.addPanel();
    t.chat->Start(QStringLiteral("alice"));
    // The window registers, then shows in the background, and the nick is proper-cased for the
    // caption and the chat lines. Panels see CON| with the raw nick, then IRC| with the text, and
    // a popup is asked for as "Chat" with "Nick: text".
    t.chat->PMArrived(QStringLiteral("hello there"), QString());

    EXPECT_EQ(t.window.caption, QStringLiteral("Private chat with Alice"));
    EXPECT_EQ(t.chat->Nickname(), QStringLiteral("Alice"));
    EXPECT_EQ(t.window.lines, (QStringList{StartLine, QStringLiteral("3,2 <Alice> hello there")}));
    EXPECT_EQ(t.seen[0],
              (QStringList{QStringLiteral("CON|alice"), QStringLiteral("IRC|hello there")}));
    EXPECT_EQ(t.window.calls, (QStringList{QStringLiteral("register"), QStringLiteral("show")}));
    EXPECT_TRUE(t.chat->Changed());
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("hello there"));
    EXPECT_EQ(t.popups, QStringList{QStringLiteral("Chat|Alice: hello there")});
    EXPECT_GE(t.refreshes, 1);
    // No stored options: all three ticked, so the window does not take the focus.
    EXPECT_EQ(t.window.ticks, QStringLiteral("111"));
    EXPECT_TRUE(t.window.timeStamp);
    EXPECT_TRUE(t.prompts.asked().empty());
}

TEST(PMConversation, AWindowTheTableRefusesUnloadsWithoutShowing) {
    Chat t;
    t.window.tableFull = true;
    // Registration fails, so the window is unloaded and Start returns before the option ticks are
    // set.
    t.chat->Start(QStringLiteral("bob"));
    EXPECT_EQ(t.window.calls, (QStringList{QStringLiteral("register"), QStringLiteral("unload")}));
    EXPECT_TRUE(t.window.ticks.isEmpty());
}

TEST(PMConversation, ArrivalsOfEachKind) {
    Chat t;
    t.addPanel();
    t.start();

    // An ACTION arrival prints as "* Nick text" in colour 8 and still becomes the last received
    // text.
    t.chat->PMArrived(QStringLiteral("waves"), QStringLiteral("ACTION"));
    EXPECT_EQ(t.window.lines, QStringList{QStringLiteral("8,2 * Alice waves")});
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("waves"));

    // Another CTCP request only reaches the add-ons, but still marks the window unread.
    t.window.lines.clear();
    t.popups.clear();
    t.chat->Timer1_Timer(); // not in front: stays unread
    t.chat->PMArrived(QStringLiteral("^0A1B"), QStringLiteral("PM"));
    EXPECT_TRUE(t.window.lines.isEmpty());
    EXPECT_TRUE(t.popups.isEmpty());
    EXPECT_EQ(t.seen[0].last(), QStringLiteral("IRC|$PM ^0A1B"));
    EXPECT_TRUE(t.chat->Changed());

    // Being in front at a tick clears the unread mark once; further arrivals stay read.
    t.window.foreground = true;
    t.refreshes = 0;
    // The first tick in front clears Changed and refreshes the window list once. A second tick
    // finds nothing to clear and does not refresh.
    t.chat->Timer1_Timer();
    EXPECT_FALSE(t.chat->Changed());
    EXPECT_EQ(t.refreshes, 1);
    t.chat->Timer1_Timer();
    EXPECT_EQ(t.refreshes, 1);
    // While the window is in front, an arrival is neither marked unread nor popped up.
    t.chat->PMArrived(QStringLiteral("seen at once"), QString());
    EXPECT_FALSE(t.chat->Changed());
    EXPECT_EQ(t.popups, QStringList());
}

TEST(PMConversation, AnAddonThatEmptiesTheTextHidesItButTheWindowStillComesForward) {
    Chat t;
    t.addPanel([](QString& data) {
        if (data.startsWith(QLatin1String("IRC|")))
            data = QStringLiteral("IRC|");
    });
    t.start();
    t.chat->mnuNoFocus_Click(); // take the focus on arrivals
    t.window.calls.clear();
    // The panel blanks IRC| data, so nothing prints and no popup is asked for. With no-focus
    // turned off, the window is still brought to front.
    t.chat->PMArrived(QStringLiteral("secret"), QString());
    EXPECT_TRUE(t.window.lines.isEmpty());
    EXPECT_TRUE(t.popups.isEmpty());
    EXPECT_EQ(t.window.calls, QStringList{QStringLiteral("front")});
}

TEST(PMConversation, OptionsDefaultOnAreStoredWhenToggledAndReadForTheSamePartner) {
    Chat t;
    t.start();
    // All three options start on, so one click each turns them off. Each toggle stores F under the
    // option name, an underscore and the proper-cased nick.
    t.chat->mnuNoFocus_Click();
    t.chat->mnuPopup_Click();
    t.chat->mnuTimeStamp_Click();
    EXPECT_EQ(t.window.ticks, QStringLiteral("000"));
    EXPECT_FALSE(t.window.timeStamp);
    const QString section = QStringLiteral("PMSettings");
    EXPECT_EQ(t.settings.ReadSetting(section, QStringLiteral("NoFocus_Alice"), {}), "F");
    EXPECT_EQ(t.settings.ReadSetting(section, QStringLiteral("Popup_Alice"), {}), "F");
    EXPECT_EQ(t.settings.ReadSetting(section, QStringLiteral("TimeStamp_Alice"), {}), "F");

    // The next window for the partner (any spelling) starts with the stored choices.
    auto again = t.make();
    // ALICE proper-cases to Alice, so the new conversation finds the stored values. The ticks come
    // up 000, no popup is asked for, and the arrival brings the window to front.
    again->Start(QStringLiteral("ALICE"));
    EXPECT_EQ(t.window.ticks, QStringLiteral("000"));
    EXPECT_FALSE(t.window.timeStamp);
    t.window.calls.clear();
    again->PMArrived(QStringLiteral("hi"), QString());
    EXPECT_TRUE(t.popups.isEmpty());
    EXPECT_EQ(t.window.calls, QStringList{QStringLiteral("front")});

    again->mnuTimeStamp_Click();
    EXPECT_TRUE(t.window.timeStamp);
    // The key is spelt in another case here and still finds the value, so lookups in this store do
    // not depend on case.
    EXPECT_EQ(t.settings.ReadSetting(section, QStringLiteral("Timestamp_alice"), {}), "T");
}

TEST(PMConversation, WhatTypedLinesPrintAndSend) {
    struct Case {
        const char* typed;
        bool action;
        QStringList printed;
        QList<QPair<QString, bool>> sent;
        QStringList commands;
    };
    // Each case lists the typed text, whether it was sent as an action, and what was printed, sent
    // (text and CTCP flag) and run as a command. An empty action still sends "ACTION ". A leading
    // $ sends the rest as a CTCP, printed only for ACTION. A leading backslash runs the rest as a
    // command aimed at the partner, and a leading space disables both.
    const QList<Case> cases = {
        {"", false, {}, {}, {}},
        {"", true, {"16,2 * Me[Away] "}, {{"ACTION ", true}}, {}},
        {"hello", false, {"16,2 <Me[Away]> hello"}, {{"hello", false}}, {}},
        {"dances", true, {"16,2 * Me[Away] dances"}, {{"ACTION dances", true}}, {}},
        {"$VERSION now", false, {}, {{"VERSION now", true}}, {}},
        {"$ACTION jumps", false, {"16,2 * Me[Away] jumps"}, {{"ACTION jumps", true}}, {}},
        {"\\foo bar", false, {}, {}, {"foo bar@Alice"}},
        {"\\", false, {}, {}, {"@Alice"}},
        {" \\foo", false, {"16,2 <Me[Away]>  \\foo"}, {{" \\foo", false}}, {}},
    };
    for (const Case& c : cases) {
        Chat t;
        t.start();
        t.chat->Text1_KeyPress(QString::fromUtf8(c.typed), c.action);
        EXPECT_EQ(t.window.lines, c.printed) << c.typed;
        EXPECT_EQ(t.sent, c.sent) << c.typed;
        EXPECT_EQ(t.commands, c.commands) << c.typed;
        for (const QString& to : t.sentTo)
            EXPECT_EQ(to, QStringLiteral("Alice"));
    }
}

TEST(PMConversation, APasteIsSentLineByLineInOrder) {
    Chat t;
    t.start();
    // Text without a line break returns false and sends nothing. Text with breaks is split at
    // CRLF, LF or a lone CR, each piece is trimmed and sent in order, and the call returns true.
    // The empty piece after a trailing break is not sent.
    EXPECT_FALSE(t.chat->Text1_Change(QStringLiteral("still typing")));
    EXPECT_TRUE(t.chat->Text1_Change(QStringLiteral("one\r\n  two  \nthree")));
    EXPECT_TRUE(t.chat->Text1_Change(QStringLiteral("four\rfive\r\n")));
    const QList<QPair<QString, bool>> expected = {
        {"one", false}, {"two", false}, {"three", false}, {"four", false}, {"five", false}};
    EXPECT_EQ(t.sent, expected);
    for (const auto& s : t.sent)
        EXPECT_FALSE(s.first.contains(QLatin1Char('\n')) || s.first.contains(QLatin1Char('\r')));
}

TEST(PMConversation, AddonsSeeOutgoingLinesFirstAndMayReplaceThem) {
    Chat t;
    // The first panel swallows plain lines and sends a CTCP of its own instead.
    t.addPanel([](QString& data) {
        if (data == QLatin1String("MSG|secret"))
            data = QStringLiteral("MSG|");
        else if (data == QLatin1String("MSG|wrap me"))
            data = QStringLiteral("MSG|$PM ^00");
    });
    t.addPanel();
    t.start();
    // Panels see outgoing text as MSG| before it prints. The first panel empties it, so nothing
    // prints or is sent.
    t.chat->Text1_KeyPress(QStringLiteral("secret"), false);
    EXPECT_TRUE(t.window.lines.isEmpty());
    EXPECT_TRUE(t.sent.isEmpty());
    // The second panel sees what the first left.
    EXPECT_EQ(t.seen[1], QStringList{QStringLiteral("MSG|")});

    // Replacing it with MSG|$PM ^00 turns it into a CTCP send of the part after the $, with
    // nothing printed.
    t.chat->Text1_KeyPress(QStringLiteral("wrap me"), false);
    EXPECT_TRUE(t.window.lines.isEmpty());
    EXPECT_EQ(t.sent, (QList<QPair<QString, bool>>{{"PM ^00", true}}));
}

TEST(PMConversation, MessagesRaisedByAnAddon) {
    Chat t;
    t.addPanel();
    t.addPanel();
    t.start();

    // MSG| data from panel 0 prints in colour 6 and becomes the last received text. It also asks
    // for a popup and marks the window unread, as an arrival does.
    t.chat->plugins_DataBroadcast(0, QStringLiteral("MSG|[Alice] decrypted"));
    EXPECT_EQ(t.window.lines, QStringList{QStringLiteral("6,2 [Alice] decrypted")});
    EXPECT_EQ(t.chat->LastRCV(), QStringLiteral("[Alice] decrypted"));
    EXPECT_EQ(t.popups, QStringList{QStringLiteral("Chat|Alice: [Alice] decrypted")});
    EXPECT_TRUE(t.chat->Changed());

    // IRC| data goes to the partner, here as a CTCP because it starts with $.
    t.chat->plugins_DataBroadcast(0, QStringLiteral("IRC|$PM ^11"));
    EXPECT_EQ(t.sent, (QList<QPair<QString, bool>>{{"PM ^11", true}}));

    // Anything else goes to every other panel, not back to the sender.
    t.chat->plugins_DataBroadcast(1, QStringLiteral("KEY|abc"));
    EXPECT_EQ(t.seen[0], QStringList{QStringLiteral("KEY|abc")});
    EXPECT_TRUE(t.seen[1].isEmpty());
    EXPECT_TRUE(t.prompts.asked().empty());

    // "MSG" without its text is reported and neither shown nor sent.
    t.window.lines.clear();
    t.chat->plugins_DataBroadcast(0, QStringLiteral("MSG"));
    EXPECT_TRUE(t.window.lines.isEmpty());
    ASSERT_EQ(t.prompts.asked().size(), 1u);
    EXPECT_TRUE(t.prompts.asked()[0].text.contains(QLatin1String("plugins_DataBroadcast")));
}

TEST(PMConversation, PartnerRenamesQuitsAndComesBack) {
    Chat t;
    t.addPanel();
    t.start();
    // The rename prints the old and new nicks proper-cased, while panels get CON| with the new
    // nick as given. After the quit, a typed line is still printed and sent to the new nick.
    // Panels see QIT, then MSG| for that line, then CON| again on return.
    t.chat->Rename(QStringLiteral("ALICIA"));
    t.chat->UserQuit();
    EXPECT_TRUE(t.chat->InQuit());
    t.chat->Text1_KeyPress(QStringLiteral("are you there?"), false);
    t.chat->UserEnter();
    EXPECT_FALSE(t.chat->InQuit());

    EXPECT_EQ(t.window.lines,
              (QStringList{QStringLiteral("5,2 *** User Alice changed to Alicia ***"),
                           QStringLiteral("4,2 *** User Alicia has quit IRC!"),
                           QStringLiteral("16,2 <Me[Away]> are you there?"),
                           QStringLiteral("5,2 *** User Alicia has entered again IRC!")}));
    EXPECT_EQ(t.window.caption, QStringLiteral("Private chat with Alicia"));
    EXPECT_EQ(t.sentTo, QStringList{QStringLiteral("Alicia")});
    EXPECT_EQ(t.seen[0],
              (QStringList{QStringLiteral("CON|ALICIA"), QStringLiteral("QIT"),
                           QStringLiteral("MSG|are you there?"), QStringLiteral("CON|Alicia")}));
    EXPECT_TRUE(t.chat->Changed());
    // By the end the window is marked unread, yet none of these events asked for a popup.
    EXPECT_TRUE(t.popups.isEmpty());
}

TEST(PMConversation, TheCloseQuestion) {
    struct Case {
        ui::PromptAnswer answer;
        QStringList calls;
    };
    // No closes for good: the window leaves the table, then unloads. Yes only minimizes, and
    // Cancel changes nothing. Each asks exactly one Yes/No/Cancel question titled Close.
    const QList<Case> cases = {
        {ui::PromptAnswer::No, {"unregister", "unload"}},
        {ui::PromptAnswer::Yes, {"minimize"}},
        {ui::PromptAnswer::Cancel, {}},
    };
    for (const Case& c : cases) {
        Chat t;
        t.start();
        t.prompts.script(c.answer);
        t.chat->Form_QueryUnload();
        EXPECT_EQ(t.window.calls, c.calls);
        ASSERT_EQ(t.prompts.asked().size(), 1u);
        const ui::PromptRequest& box = t.prompts.asked()[0];
        EXPECT_EQ(box.text, PMConversation::closeQuestion());
        EXPECT_EQ(box.title, QStringLiteral("Close"));
        EXPECT_EQ(box.buttons, ui::PromptButtons::YesNoCancel);
        EXPECT_EQ(box.icon, ui::PromptIcon::Question);
    }

    // With "Hide inactive windows" on, the window is hidden without a question.
    Chat t;
    t.start();
    // hideInactive is read only when the window is closed, so setting it after start still
    // applies.
    t.hideInactive = true;
    t.chat->Form_QueryUnload();
    EXPECT_EQ(t.window.calls, QStringList{QStringLiteral("hide")});
    EXPECT_TRUE(t.prompts.asked().empty());
}

TEST(PMConversation, ProperCase) {
    // Words split on whitespace get their first character upper-cased and the rest lower-cased. So
    // "[away]nick" keeps its lower n, "a-b_c" counts as one word, and the empty string stays
    // empty.
    const QList<QPair<QString, QString>> cases = {
        {"alice", "Alice"},           {"bOB sMITH", "Bob Smith"},
        {"x\ty\nz", "X\tY\nZ"},       {"nick[dnd]", "Nick[dnd]"},
        {"[away]nick", "[away]nick"}, {"", ""},
        {"a-b_c", "A-b_c"},           {QStringLiteral("ελένη"), QStringLiteral("Ελένη")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PMConversation::properCase(c.first), c.second) << c.first.toStdString();
}
