// Who gets the keyboard when text opens a chat window, on a real desktop: openbox on a private
// Xvfb, which gives new windows the focus unless they ask it not to. The member types in one
// partner's window; a first message from another partner (or in a channel) opens a window of
// its own. With "Do not take focus" ticked, or never stored, the new window shows behind and
// his next keys still land in the window he types in; unticked, the new window takes the
// foreground. Text for the window he is in, unticked, leaves his caret where he clicked it. The
// windows are shown by this binary run again on that desktop (the role is the name of the case),
// which types and clicks with xdotool and prints where things ended.
#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMap>
#include <QTreeWidget>
#include <QWidget>

#include "messenger/chat/IRCWin.h"
#include "messenger/chat/frmChanChat.h"
#include "messenger/chat/frmPM.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/UserListControl.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/panels/UserList.h"
#include "messenger/panels/WindowsPanel.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using namespace telvora;
using testsupport::TestDesktop;

namespace {

struct Case {
    const char* name;  // the role of the run on the desktop
    bool channel;      // the text opens a channel window, else a private one
    const char* value; // the stored "Do not take focus" for the new window; null: none stored
    bool takesFront;
};

const Case Cases[] = {
    {"private", false, nullptr, false},     // nothing stored counts as ticked
    {"private-ticked", false, "T", false},  // ticked by the member
    {"private-unticked", false, "F", true}, // the member wants his partners in front
    {"channel", true, nullptr, false},      // "Show form on incoming messages" shows it behind
    {"channel-unticked", true, "F", true},  // shown and in front
};

// Which of the two windows has the X input focus.
QString xFocus(const QWidget& a, const QWidget& b) {
    const unsigned long focus = TestDesktop::xInputFocus();
    if (focus == a.winId())
        return QStringLiteral("A");
    if (focus == b.winId())
        return QStringLiteral("B");
    return QStringLiteral("other");
}

QString which(const QWidget* w, const QWidget& a, const QWidget& b) {
    return w == &a ? QStringLiteral("A") : w == &b ? QStringLiteral("B") : QStringLiteral("other");
}

// A messenger of the role run with real chat windows and no connection: what is sent goes
// nowhere, popups and beeps are off, and channel text may open its window.
struct Messenger {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;

    Messenger() {
        ctx.ensureFolders();
        UserList::installFactory(ctx);
        PMConversation::Links pmLinks = frmPM::messengerLinks(ctx);
        pmLinks.SendPM = [](const QString&, const QString&, bool) {};
        pmLinks.ShowPopup = [](const QString&, const QString&) {};
        frmPM::installFactory(ctx, pmLinks);
        ctx.winManager().setBeep([] {});
        ChanConversation::Links chanLinks = frmChanChat::messengerLinks(ctx);
        chanLinks.SendPM = [](const QString&, const QString&, bool) {};
        chanLinks.SendIRC = [](const QString&) {};
        chanLinks.ShowPopup = [](const QString&, const QString&) {};
        frmChanChat::installFactory(ctx, chanLinks);
        ctx.settings().WriteSetting(QStringLiteral("ChanSettings"), QStringLiteral("CreateOnPM"),
                                    QStringLiteral("T"));
    }
};

// Carol's first words, in private or in #news, open a window of their own; it is mapped and
// the window manager is through with it.
void openByText(MessengerContext& ctx, bool channel, QWidget** window, QLineEdit** input) {
    if (channel) {
        ctx.chanWinManager().ChanDistribute(QStringLiteral("#news"), QStringLiteral("carol"),
                                            QStringLiteral("hello all"), QString());
        auto* chan = dynamic_cast<frmChanChat*>(
            ctx.chanWinManager().ChanWindows(ctx.chanWinManager().ChanWindowCount() - 1));
        ASSERT_NE(chan, nullptr);
        *window = chan;
        *input = chan->Text1();
    } else {
        ctx.winManager().PMDistribute(QStringLiteral("carol"), QStringLiteral("hello bob"),
                                      QString());
        auto* pm =
            dynamic_cast<frmPM*>(ctx.winManager().PMWindows(ctx.winManager().PMWindowCount() - 1));
        ASSERT_NE(pm, nullptr);
        *window = pm;
        *input = pm->Text1();
    }
    QWidget* b = *window;
    ASSERT_TRUE(b->isVisible());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !TestDesktop::frameExtents(*b).isNull(); }, 10000));
    ASSERT_TRUE(TestDesktop::windowManagerCaughtUp());
}

// Runs one role on the desktop and reads what it printed, as a map from the first word of a
// line to the rest; every role prints where the keyboard ended ("active").
void runRole(const TestDesktop& desktop, const char* test, const char* role,
             QMap<QString, QString>* seen) {
    QString failure;
    const QByteArray output = desktop.runRole(QLatin1String(test), QLatin1String(role), &failure);
    ASSERT_FALSE(output.isEmpty()) << failure.toStdString();
    *seen = TestDesktop::readings(output);
    ASSERT_TRUE(seen->contains(QStringLiteral("active"))) << output.toStdString();
}

} // namespace

TEST(ChatWindowFocus, Role) {
    const Case* c = nullptr;
    for (const Case& each : Cases)
        if (TestDesktop::role() == QLatin1String(each.name))
            c = &each;
    if (!c)
        GTEST_SKIP() << "only on the desktop of TextOpensAWindowBehindTheOneTheMemberTypesIn";
    Messenger m;
    MessengerContext& ctx = m.ctx;
    if (c->value)
        ctx.settings().WriteSetting(
            c->channel ? QStringLiteral("ChanSettings") : QStringLiteral("PMSettings"),
            c->channel ? QStringLiteral("NoFocus_#news") : QStringLiteral("NoFocus_Carol"),
            QLatin1String(c->value));

    // The member opens a chat with bob and types in it.
    ctx.winManager().StartPM(QStringLiteral("bob"));
    auto* a = dynamic_cast<frmPM*>(ctx.winManager().PMWindows(0));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QApplication::activeWindow() == a && a->Text1()->hasFocus(); }, 10000));
    ASSERT_TRUE(TestDesktop::keysGoTo(*a));
    ASSERT_TRUE(TestDesktop::type(QStringLiteral("abc")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return a->Text1()->text() == "abc"; }, 10000))
        << a->Text1()->text().toStdString();

    // Carol's first words open a window of their own.
    QWidget* b = nullptr;
    QLineEdit* bText = nullptr;
    ASSERT_NO_FATAL_FAILURE(openByText(ctx, c->channel, &b, &bText));
    if (c->takesFront) {
        // Qt may call it active a moment before the server moves the input focus.
        testsupport::waitUntil(
            [&] {
                return QApplication::activeWindow() == b && xFocus(*a, *b) == QLatin1String("B");
            },
            10000);
        // He answers at once: the caret waits in the new window's input line.
        ASSERT_TRUE(TestDesktop::type(QStringLiteral("xyz")));
        testsupport::waitUntil(
            [&] {
                return a->Text1()->text().contains(QLatin1String("xyz")) ||
                       bText->text().contains(QLatin1String("xyz"));
            },
            5000);
    } else {
        // The member goes on typing.
        ASSERT_TRUE(TestDesktop::type(QStringLiteral("xyz")));
        testsupport::waitUntil(
            [&] {
                return a->Text1()->text().contains(QLatin1String("xyz")) ||
                       bText->text().contains(QLatin1String("xyz"));
            },
            5000);
    }
    std::printf("active %s\n", qPrintable(which(QApplication::activeWindow(), *a, *b)));
    std::printf("xfocus %s\n", qPrintable(xFocus(*a, *b)));
    std::printf("keysA %s\n", qPrintable(a->Text1()->text()));
    std::printf("keysB %s\n", qPrintable(bText->text()));
    std::fflush(stdout);
}

TEST(ChatWindowFocus, TextOpensAWindowBehindTheOneTheMemberTypesIn) {
    const QString missing = TestDesktop::missingForKeys();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestDesktop desktop(TestDesktop::Options{});
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorString().toStdString();
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> seen;
        ASSERT_NO_FATAL_FAILURE(runRole(desktop, "ChatWindowFocus.Role", c.name, &seen));
        const QString front = c.takesFront ? QStringLiteral("B") : QStringLiteral("A");
        EXPECT_EQ(seen.value(QStringLiteral("active")), front);
        EXPECT_EQ(seen.value(QStringLiteral("xfocus")), front);
        if (c.takesFront) {
            EXPECT_EQ(seen.value(QStringLiteral("keysA")), QStringLiteral("abc"));
            EXPECT_EQ(seen.value(QStringLiteral("keysB")), QStringLiteral("xyz"));
        } else {
            // Every key reached the window he types in, none the new one.
            EXPECT_EQ(seen.value(QStringLiteral("keysA")), QStringLiteral("abcxyz"));
            EXPECT_EQ(seen.value(QStringLiteral("keysB")), QString());
        }
    }
}

namespace {

// How the member brings back a window that text opened behind him.
struct BackCase {
    const char* name;  // the role of the run on the desktop
    bool channel;      // a channel window, left open behind; else a private one he closed
    bool hideInactive; // "Hide inactive windows" as he left it
    bool byCheckBox;   // he selects its row and then clicks the box; else he clicks the row
};

const BackCase BackCases[] = {
    {"back-row", false, true, false},           // the row, with the box ticked as it starts
    {"back-row-unticked", false, false, false}, // the row, every window left as it is
    {"back-check-box", false, true, true},      // unticking the box shows the chosen one again
    {"back-channel-row", true, true, false},    // a channel window shown behind, its row
};

QPoint rowCentre(const QTreeWidget& list, int row) {
    const QRect r = list.visualItemRect(list.topLevelItem(row));
    return list.viewport()->mapToGlobal(r.center());
}

QPoint boxCentre(const QCheckBox& box) {
    return box.mapToGlobal(QPoint(8, box.height() / 2));
}

} // namespace

TEST(ChatWindowFocus, ComesBackRole) {
    const BackCase* c = nullptr;
    for (const BackCase& each : BackCases)
        if (TestDesktop::role() == QLatin1String(each.name))
            c = &each;
    if (!c)
        GTEST_SKIP() << "only on the desktop of AWindowTheMemberBringsBackTakesTheKeyboard";
    Messenger m;
    MessengerContext& ctx = m.ctx;

    // The member works on the main window's Windows page.
    WindowsPanel page(ctx);
    page.setWindowTitle(QStringLiteral("Telvora"));
    page.resize(420, 320);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(TestDesktop::keysGoTo(page));

    // Text opens a window behind him.
    QWidget* b = nullptr;
    QLineEdit* bText = nullptr;
    ASSERT_NO_FATAL_FAILURE(openByText(ctx, c->channel, &b, &bText));
    std::printf("opened %s\n", qPrintable(which(QApplication::activeWindow(), page, *b)));

    if (c->channel) {
        // Hidden, as a click on another row hides it; more text in the channel shows it behind
        // him again, and the window bar or the list is where he looks for it.
        b->hide();
        ctx.chanWinManager().ChanDistribute(QStringLiteral("#news"), QStringLiteral("carol"),
                                            QStringLiteral("anyone?"), QString());
        ASSERT_TRUE(b->isVisible());
        ASSERT_TRUE(TestDesktop::windowManagerCaughtUp());
        std::printf("reopened %s\n", qPrintable(which(QApplication::activeWindow(), page, *b)));
    } else {
        // A private window he closes: hidden, with the box ticked.
        b->close();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !b->isVisible(); }, 10000));
    }
    page.RefreshWindows();
    ASSERT_EQ(page.ListView1().topLevelItemCount(), 1);
    ASSERT_TRUE(TestDesktop::windowManagerCaughtUp());
    if (!c->hideInactive) {
        ASSERT_TRUE(TestDesktop::click(boxCentre(page.Check1())));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !page.Check1().isChecked(); }, 10000));
    }
    if (c->byCheckBox) {
        page.ListView1().setCurrentItem(page.ListView1().topLevelItem(0));
        ASSERT_TRUE(TestDesktop::click(boxCentre(page.Check1())));
    } else {
        ASSERT_TRUE(TestDesktop::click(rowCentre(page.ListView1(), 0)));
    }
    testsupport::waitUntil([&] { return b->isVisible() && QApplication::activeWindow() == b; },
                           10000);
    ASSERT_TRUE(TestDesktop::windowManagerCaughtUp());

    // He types his answer.
    ASSERT_TRUE(TestDesktop::type(QStringLiteral("xyz")));
    testsupport::waitUntil([&] { return bText->text().contains(QLatin1String("xyz")); }, 5000);
    std::printf("shown %s\n", b->isVisible() ? "yes" : "no");
    std::printf("active %s\n", qPrintable(which(QApplication::activeWindow(), page, *b)));
    std::printf("xfocus %s\n", qPrintable(xFocus(page, *b)));
    std::printf("keysB %s\n", qPrintable(bText->text()));
    std::fflush(stdout);
}

TEST(ChatWindowFocus, AWindowTheMemberBringsBackTakesTheKeyboard) {
    const QString missing = TestDesktop::missingForKeys();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestDesktop desktop(TestDesktop::Options{});
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorString().toStdString();
    for (const BackCase& c : BackCases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> seen;
        ASSERT_NO_FATAL_FAILURE(runRole(desktop, "ChatWindowFocus.ComesBackRole", c.name, &seen));
        // Text left the keyboard on the page he works on; the window he asked for took it.
        EXPECT_EQ(seen.value(QStringLiteral("opened")), QStringLiteral("A"));
        if (c.channel) {
            EXPECT_EQ(seen.value(QStringLiteral("reopened")), QStringLiteral("A"));
        }
        EXPECT_EQ(seen.value(QStringLiteral("shown")), QStringLiteral("yes"));
        EXPECT_EQ(seen.value(QStringLiteral("active")), QStringLiteral("B"));
        EXPECT_EQ(seen.value(QStringLiteral("xfocus")), QStringLiteral("B"));
        EXPECT_EQ(seen.value(QStringLiteral("keysB")), QStringLiteral("xyz"));
    }
}

namespace {

// The member works in the window in front, "Do not take focus" unticked for it, in a part of it
// other than the input line: he holds the button down in the log to select (letting it go hands
// the keyboard back to the input line), or he clicked a user in the list. Text arrives for that
// window meanwhile.
struct CaretCase {
    const char* name; // the role of the run on the desktop
    bool channel;     // a channel window, else a private one
    bool userList;    // he clicks into the channel's user list, else into the log
};

const CaretCase CaretCases[] = {
    {"caret-private-log", false, false}, // his partner writes while he selects in the log
    {"caret-channel-log", true, false},  // somebody writes in the channel
    {"caret-channel-users", true, true}, // the same while he picks a user
};

// Which part of the window has the keyboard.
QString caretIn(QWidget* focus, QWidget* log, QWidget* users, QLineEdit* input) {
    if (focus == input)
        return QStringLiteral("input");
    if (focus && (focus == log || log->isAncestorOf(focus)))
        return QStringLiteral("log");
    if (focus && users && (focus == users || users->isAncestorOf(focus)))
        return QStringLiteral("users");
    return QStringLiteral("other");
}

} // namespace

TEST(ChatWindowFocus, CaretRole) {
    const CaretCase* c = nullptr;
    for (const CaretCase& each : CaretCases)
        if (TestDesktop::role() == QLatin1String(each.name))
            c = &each;
    if (!c)
        GTEST_SKIP() << "only on the desktop of TextForTheWindowInFrontLeavesTheKeyboardWhereItIs";
    Messenger m;
    MessengerContext& ctx = m.ctx;
    QWidget* window = nullptr;
    QWidget* log = nullptr;
    QWidget* users = nullptr;
    QLineEdit* input = nullptr;
    if (c->channel) {
        ctx.settings().WriteSetting(QStringLiteral("ChanSettings"), QStringLiteral("NoFocus_#news"),
                                    QStringLiteral("F"));
        ctx.chanWinManager().StartChan(QStringLiteral("#news"));
        auto* chan = dynamic_cast<frmChanChat*>(ctx.chanWinManager().ChanWindows(0));
        ASSERT_NE(chan, nullptr);
        window = chan;
        log = chan->IRCWin1();
        users = chan->UserList1()->widget();
        input = chan->Text1();
    } else {
        ctx.settings().WriteSetting(QStringLiteral("PMSettings"), QStringLiteral("NoFocus_Bob"),
                                    QStringLiteral("F"));
        ctx.winManager().StartPM(QStringLiteral("bob"));
        auto* pm = dynamic_cast<frmPM*>(ctx.winManager().PMWindows(0));
        ASSERT_NE(pm, nullptr);
        window = pm;
        log = pm->IRCWin1();
        input = pm->Text1();
    }
    ASSERT_TRUE(TestDesktop::keysGoTo(*window));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !TestDesktop::frameExtents(*window).isNull(); },
                                       10000));

    QWidget* target = c->userList ? users : log;
    const QPoint at = target->mapToGlobal(target->rect().center());
    if (c->userList) {
        ASSERT_TRUE(TestDesktop::click(at));
    } else {
        ASSERT_TRUE(TestDesktop::pressButton(at));
    }
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus != input && (focus == target || target->isAncestorOf(focus));
        },
        10000))
        << caretIn(QApplication::focusWidget(), log, users, input).toStdString();
    ASSERT_TRUE(TestDesktop::windowManagerCaughtUp());
    std::printf("before %s\n", qPrintable(caretIn(QApplication::focusWidget(), log, users, input)));

    if (c->channel)
        ctx.chanWinManager().ChanDistribute(QStringLiteral("#news"), QStringLiteral("carol"),
                                            QStringLiteral("hello all"), QString());
    else
        ctx.winManager().PMDistribute(QStringLiteral("bob"), QStringLiteral("hello again"),
                                      QString());
    ASSERT_TRUE(TestDesktop::windowManagerCaughtUp());
    QApplication::processEvents();
    std::printf("active %s\n", QApplication::activeWindow() == window ? "A" : "other");
    std::printf("after %s\n", qPrintable(caretIn(QApplication::focusWidget(), log, users, input)));
    std::fflush(stdout);
    if (!c->userList) {
        ASSERT_TRUE(TestDesktop::releaseButton());
    }
}

TEST(ChatWindowFocus, TextForTheWindowInFrontLeavesTheKeyboardWhereItIs) {
    const QString missing = TestDesktop::missingForKeys();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestDesktop desktop(TestDesktop::Options{});
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorString().toStdString();
    for (const CaretCase& c : CaretCases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> seen;
        ASSERT_NO_FATAL_FAILURE(runRole(desktop, "ChatWindowFocus.CaretRole", c.name, &seen));
        const QString part = c.userList ? QStringLiteral("users") : QStringLiteral("log");
        EXPECT_EQ(seen.value(QStringLiteral("before")), part);
        EXPECT_EQ(seen.value(QStringLiteral("active")), QStringLiteral("A"));
        EXPECT_EQ(seen.value(QStringLiteral("after")), part);
    }
}
