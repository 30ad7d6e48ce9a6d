// The channel window as the messenger opens it: through the channel window table, with a real
// chat view, member list, add-on panels and recording stand-ins for the main window's sending.
#include "messenger/chat/frmChanChat.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTreeView>

#include "messenger/chat/Container.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/chat/frmEmoticons.h"
#include "messenger/chat/plg_Encrypt.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modPluginManager.h"
#include "messenger/panels/UserList.h"
#include "platform/ui/RichTextBox.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using telvora::frmChanChat;
using telvora::frmEmoticons;
using telvora::MessengerContext;
using telvora::UserList;

namespace {

// Builds a messenger context whose channel windows reach no main window: every outgoing call lands
// in the lists below, where tests compare it. Members are built in declaration order, so the test
// home and prompt recorder exist before ctx and are destroyed after it.
struct Messenger {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    QStringList sent; // "target:text", CTCP requests as "target:CTCP text"
    // Each line handed to SendIRC, such as "NAMES #radio" or "PART #b".
    QStringList raw;
    // Each ShowPopup call as "caption|text".
    QStringList popups;

    Messenger() {
        // Folders are made before anything is written under ctx.path, such as the plugin and
        // emoticon files in later tests.
        ctx.ensureFolders();
        UserList::installFactory(ctx);
        // Starts from the messenger's own links and replaces only these four, so everything else a
        // window does stays as in the messenger.
        telvora::ChanConversation::Links links = frmChanChat::messengerLinks(ctx);
        links.SendPM = [this](const QString& target, const QString& text, bool ctcp) {
            // For example SendPM("#radio", "ACTION waves", true) is recorded as "#radio:CTCP
            // ACTION waves".
            sent << target + (ctcp ? QStringLiteral(":CTCP ") : QStringLiteral(":")) + text;
        };
        links.SendIRC = [this](const QString& line) { raw << line; };
        // A fixed nick, so the member's own lines show as "<Me> ..." or "* Me ...".
        links.MyNick = [] { return QStringLiteral("Me"); };
        links.ShowPopup = [this](const QString& caption, const QString& text) {
            popups << caption + QLatin1Char('|') + text;
        };
        // From here on the table's StartChan makes frmChanChat windows wired to these recorders.
        frmChanChat::installFactory(ctx, links);
    }

    telvora::modChanWinManager& table() { return ctx.chanWinManager(); }
    // dynamic_cast yields null when the slot's window is not a frmChanChat.
    frmChanChat* window(int slot) { return dynamic_cast<frmChanChat*>(table().ChanWindows(slot)); }
};

// Windows close themselves with deleteLater; outside a running event loop that needs a push.
bool gone(const QPointer<frmChanChat>& w) {
    // Runs pending deferred deletes for every object, so the QPointer clears once the window is
    // really destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

// The chat view's lines, with or without their time stamps.
QStringList shown(frmChanChat* w, bool withStamps = false) {
    // Strips one leading bracketed stamp and its space: "[10:02] <Me> hi" becomes "<Me> hi".
    // Static, so the pattern is built once.
    static const QRegularExpression stamp(QStringLiteral("^\\[[^\\]]*\\] "));
    QStringList lines = w->IRCWin1()->view()->toPlainText().split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = line.trimmed();
        if (!withStamps)
            line.remove(stamp);
    }
    // Empty lines, including any piece left after a final newline, are dropped, so index 0 is the
    // window's opening line.
    lines.removeAll(QString());
    return lines;
}

QStringList members(frmChanChat* w) {
    QStringList out;
    // The static_cast relies on UserList1 returning a UserList.
    auto* list = static_cast<UserList*>(w->UserList1());
    const QAbstractItemModel* rows = list->ListView1()->model();
    // Column 0 text of each row, in the model's order, e.g. "Bob (Online)".
    for (int i = 0; i < rows->rowCount(); ++i)
        out << rows->index(i, 0).data().toString();
    return out;
}

} // namespace

TEST(frmChanChat, OpensForAChannelListsItsMembersAndFollowsThem) {
    Messenger m;
    // A mixed-case name: the title and the NAMES request both use "#radio".
    m.table().StartChan(QStringLiteral("#Radio"));
    frmChanChat* w = m.window(0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Talking in #radio"));
    EXPECT_EQ(m.raw, QStringList{QStringLiteral("NAMES #radio")});
    // The opening line has no time stamp; later lines have one.
    EXPECT_EQ(shown(w, true), QStringList{QStringLiteral("*** You are now talking in #radio ***")});
    // Stamping is on, yet the opening line above carried no stamp.
    EXPECT_TRUE(w->IRCWin1()->TimeStamp());

    // Found by "#RADIO"; the @ and % prefixes are dropped and names capitalised: "@op" lists as
    // "Op (Online)".
    m.table().NamesChan(QStringLiteral("#RADIO"),
                        {QStringLiteral("@op"), QStringLiteral("bob"), QStringLiteral("%hal")});
    EXPECT_EQ(members(w), (QStringList{"Op (Online)", "Bob (Online)", "Hal (Online)"}));
    m.table().JoinChan(QStringLiteral("#radio"), QStringLiteral("Tom"));
    m.table().RenameChan(QStringLiteral("bob"), QStringLiteral("robert"));
    // Nicks match regardless of case ("HAL" removes "hal"), while the printed lines keep the case
    // given.
    m.table().PartChan(QStringLiteral("#radio"), QStringLiteral("HAL"));
    m.table().QuitChan(QStringLiteral("op"));
    EXPECT_EQ(members(w), (QStringList{"Robert (Online)", "Tom (Online)"}));
    const QStringList lines = shown(w);
    EXPECT_EQ(lines.mid(1), (QStringList{"*** User Tom has joined this channel ***",
                                         "*** User bob has changed to robert ***",
                                         "*** User HAL has left this channel ***",
                                         "*** User op has quited IRC ***"}));
    // The stamped last line differs from its stripped copy, so it does carry a stamp.
    EXPECT_NE(shown(w, true).last(), lines.last()); // stamped

    // Opening it again shows the same window.
    m.table().StartChan(QStringLiteral("#RADIO"));
    // The second StartChan reuses the window: no new slot and no second NAMES line.
    EXPECT_EQ(m.table().ChanWindowCount(), 1);
    EXPECT_EQ(m.raw.size(), 1);
    EXPECT_TRUE(m.prompts.asked().empty());
}

TEST(frmChanChat, TypingAndPastingSendToTheChannel) {
    Messenger m;
    m.table().StartChan(QStringLiteral("#radio"));
    frmChanChat* w = m.window(0);
    QLineEdit* box = w->Text1();
    // Return on an empty box sends nothing, so sent gets no empty entry.
    QTest::keyClick(box, Qt::Key_Return); // empty: nothing
    QTest::keyClicks(box, QStringLiteral("hi all"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("waves"));
    // Ctrl+Return sends the text as a CTCP ACTION and shows it as "* Me waves".
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    // A leading $ turns the line into a CTCP request; sent records it but the view shows nothing
    // for it.
    QTest::keyClicks(box, QStringLiteral("$VERSION"));
    QTest::keyClick(box, Qt::Key_Return);
    QGuiApplication::clipboard()->setText(QStringLiteral("one\r\n\r\ntwo"));
    // Each non-empty pasted line goes out on its own: "one\r\n\r\ntwo" makes two messages, and the
    // box ends empty.
    box->paste();
    EXPECT_TRUE(box->text().isEmpty());
    box->setText(QStringLiteral("by button"));
    QWidget* buttons = w->findChild<QWidget*>(QStringLiteral("Picture5"));
    // Image2 inside Picture5 sends the box's text just as Return does.
    QTest::mouseClick(buttons->findChild<QLabel*>(QStringLiteral("Image2")), Qt::LeftButton);
    EXPECT_EQ(m.sent,
              (QStringList{"#radio:hi all", "#radio:CTCP ACTION waves", "#radio:CTCP VERSION",
                           "#radio:one", "#radio:two", "#radio:by button"}));
    EXPECT_EQ(shown(w).mid(1),
              (QStringList{"<Me> hi all", "* Me waves", "<Me> one", "<Me> two", "<Me> by button"}));
}

TEST(frmChanChat, TheCloseBoxHidesThePartCommandLeavesTheChannel) {
    Messenger m;
    for (const char* chan : {"#a", "#b", "#c"})
        m.table().StartChan(QString::fromLatin1(chan));
    // QPointers let gone() tell when a window has been deleted.
    QPointer<frmChanChat> a = m.window(0);
    QPointer<frmChanChat> b = m.window(1);

    // The close box only hides; the window keeps its slot in the table.
    a->close();
    EXPECT_FALSE(a->isVisible());
    // A line for "#A" reaches "#a" and shows the hidden window again.
    m.table().ChanDistribute(QStringLiteral("#A"), QStringLiteral("bob"), QStringLiteral("back?"),
                             {});
    EXPECT_TRUE(a->isVisible()); // shown again by the arrival
    EXPECT_EQ(shown(a).last(), QStringLiteral("<bob> back?"));

    // mnuPart sends PART and drops the window; later slots move up, so "#c" goes from slot 2 to
    // slot 1.
    b->findChild<QAction*>(QStringLiteral("mnuPart"))->trigger();
    EXPECT_TRUE(gone(b));
    EXPECT_EQ(m.raw.last(), QStringLiteral("PART #b"));
    EXPECT_EQ(m.table().ChanWindowCount(), 2);
    EXPECT_EQ(m.table().ChanWindows(1)->ChannelName(), QStringLiteral("#c"));

    m.table().RemoveChan(QStringLiteral("#C"));
    // An unknown name changes nothing: the count falls by one, for "#C" alone.
    m.table().RemoveChan(QStringLiteral("#none"));
    // Deferred deletes run before the count is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m.table().ChanWindowCount(), 1);
    // mnuClose closes without leaving the channel: the PART count stays at one.
    a->findChild<QAction*>(QStringLiteral("mnuClose"))->trigger();
    EXPECT_TRUE(gone(a));
    EXPECT_EQ(m.table().ChanWindowCount(), 0);
    EXPECT_EQ(m.raw.filter(QStringLiteral("PART")).size(), 1);
}

TEST(frmChanChat, TheAddonPanelOpensAndClosesBesideTheMemberList) {
    Messenger m;
    m.table().StartChan(QStringLiteral("#radio"));
    frmChanChat* w = m.window(0);
    ASSERT_EQ(w->plugins().size(), 1);
    EXPECT_FALSE(w->plugins()[0]->isVisible());
    EXPECT_EQ(w->panelArrow(), QStringLiteral("<<"));
    // While closed the panel is width 1 with a "<<" arrow.
    EXPECT_EQ(w->panelWidth(), 1);
    const int closedChat = w->IRCWin1()->width();
    QWidget* list = w->userListWidget();
    EXPECT_EQ(list->x(), w->IRCWin1()->x() + w->IRCWin1()->width());
    EXPECT_EQ(list->height(), w->IRCWin1()->height());
    EXPECT_EQ(list->width(), 137); // 2055 twips

    // Opening sets 2355 twips; at 15 twips a pixel that is 157 pixels, exactly how much the chat
    // view narrows, with the list still right of it.
    w->Picture2_Click();
    EXPECT_EQ(w->panelArrow(), QStringLiteral(">>"));
    EXPECT_EQ(w->panelWidth(), 2355);
    EXPECT_EQ(closedChat - w->IRCWin1()->width(), 157);
    EXPECT_EQ(list->x(), w->IRCWin1()->x() + w->IRCWin1()->width());
    // The input bar spans the whole central widget whether the panel is open or not.
    EXPECT_EQ(w->inputBar()->width(), w->centralWidget()->width());
    // A second click closes it again, giving back width 1 and the first chat width.
    w->Picture2_Click();
    EXPECT_EQ(w->panelWidth(), 1);
    EXPECT_EQ(w->IRCWin1()->width(), closedChat);
}

TEST(frmChanChat, ItsAddonsOpenCollapsed) {
    Messenger m;
    // The class is registered before plugin.lst is read, so the list's entry can be made.
    telvora::plg_Encrypt::registerClass(m.ctx, [] { return QStringLiteral("Me"); });
    {
        QFile list(m.ctx.path(QStringLiteral("System/plugin.lst")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // One entry naming the add-on class; ReloadPlugins reads it before the window is opened.
        list.write("<SYS>.plg_Encrypt F T 0 0 Encryption\r\n");
    }
    m.ctx.pluginManager().ReloadPlugins();
    m.table().StartChan(QStringLiteral("#radio"));
    frmChanChat* w = m.window(0);
    ASSERT_GE(w->plugins().size(), 1);
    telvora::Container* panel = w->plugins()[0];
    // Only its title shows until the member opens it; the add-on runs all the same.
    EXPECT_FALSE(panel->Expanded);
    auto* addon = qobject_cast<QWidget*>(panel->client());
    ASSERT_NE(addon, nullptr);
    EXPECT_FALSE(addon->isVisibleTo(w));
    EXPECT_EQ(panel->height(), panel->findChild<QLabel*>(QStringLiteral("Label1"))->height());
    // Registration is held by the class, not by m, so it is removed here to keep it out of later
    // tests.
    telvora::plg_Encrypt::unregisterClass();
}

TEST(frmChanChat, OptionsMenuHoldsTheSixSwitchesAndTheUserMenuActsOnTheClickedUser) {
    Messenger m;
    QStringList pms;
    m.table().StartChan(QStringLiteral("#radio"));
    frmChanChat* w = m.window(0);
    QStringList captions;
    for (QAction* a : w->mnuCheck()->actions())
        captions << a->text() + (a->isChecked() ? QStringLiteral(" +") : QString());
    EXPECT_EQ(captions, (QStringList{"Beep on incoming messages", "Flash on incoming messages +",
                                     "Show form on incoming messages +", "Do not take focus +",
                                     "Popup messages when hidden +", "Time stamp +"}));
    // The first action is the beep switch; turning it on stores "T" under ChanSettings
    // "Beep_#radio".
    w->mnuCheck()->actions()[0]->trigger();
    EXPECT_EQ(m.ctx.settings().ReadSetting("ChanSettings", "Beep_#radio", {}), "T");

    m.table().NamesChan(QStringLiteral("#radio"), {QStringLiteral("bob")});
    auto* list = static_cast<UserList*>(w->UserList1());
    QTreeView* view = list->ListView1();
    const QRect row = view->visualRect(view->model()->index(0, 0));
    // A click at the row's centre selects bob, and the user menu acts on the selected nick.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(w->conversation().SelectedNick(), QStringLiteral("bob"));
    // mnuInfo on the selected nick sends "WHOIS bob".
    w->pop()->findChild<QAction*>(QStringLiteral("mnuInfo"))->trigger();
    EXPECT_EQ(m.raw.last(), QStringLiteral("WHOIS bob"));
    QAction* cmd = w->pop()->findChild<QAction*>(QStringLiteral("mnuCmd"));
    EXPECT_FALSE(cmd->isEnabled());
    EXPECT_EQ(cmd->text(), QStringLiteral("(No commands)"));
}

TEST(frmChanChat, TheEmoticonPickerInsertsTheChosenCodeAtTheCaret) {
    Messenger m;
    {
        QFile file(m.ctx.path(QStringLiteral("System/emoticons.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One emoticon a line: its code, ":=:", then rich text; ";-)" is entry 1.
        file.write(":-):=:{\\b smile}\r\n;-):=:{\\b wink}\r\n");
    }
    m.ctx.emotions().LoadEmotions(m.ctx.path(QStringLiteral("System/emoticons.dat")));
    m.table().StartChan(QStringLiteral("#radio"));
    frmChanChat* w = m.window(0);
    w->Text1()->setText(QStringLiteral("hi all"));
    w->Text1()->setCursorPosition(2);
    // Opens the picker, which frmEmoticons::current then finds.
    w->Image1_MouseUp();
    QPointer<frmEmoticons> picker = frmEmoticons::current(m.ctx);
    ASSERT_FALSE(picker.isNull());
    // Entry 1 goes in at caret 2: "hi" + ";-)" + " all", and the caret moves to 2 + 3 = 5.
    picker->Ico_MouseUp(1);
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("hi;-) all"));
    EXPECT_EQ(w->Text1()->cursorPosition(), 5);
    EXPECT_TRUE(m.prompts.asked().empty());
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture of a
// channel window with its members and some coloured talk.
TEST(frmChanChat, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    Messenger m;
    // Entries for the bracketed tags in names like "Bob[AWAY]" below.
    m.ctx.nickDecode().setPerflixList(
        {QStringLiteral("AWAY|Away|5"), QStringLiteral("DND|Do not disturb|4")});
    m.table().StartChan(QStringLiteral("#lindevar"));
    frmChanChat* w = m.window(0);
    m.table().NamesChan(QStringLiteral("#lindevar"),
                        {QStringLiteral("@Me"), QStringLiteral("Alice"),
                         QStringLiteral("Bob[AWAY]"), QStringLiteral("+Carol"),
                         QStringLiteral("Dimitris[DND]")});
    m.table().ChanDistribute(QStringLiteral("#lindevar"), QStringLiteral("Alice"),
                             QStringLiteral("Is the north mast link back up?"), {});
    m.table().ChanDistribute(QStringLiteral("#lindevar"), QStringLiteral("Carol"),
                             QStringLiteral("checks the \x03"
                                            "4node list\x03"),
                             QStringLiteral("ACTION"));
    w->Text1()->setText(QStringLiteral("Yes, since noon: \x02"
                                       "12 ms\x02 to the backbone"));
    QTest::keyClick(w->Text1(), Qt::Key_Return);
    m.table().JoinChan(QStringLiteral("#lindevar"), QStringLiteral("Eleni"));
    // Two clicks open and close the panel, leaving it closed.
    w->Picture2_Click();
    w->Picture2_Click();
    w->move(40, 40);
    w->show();
    w->activateWindow();
    // Waits for the window to be exposed, then 300 ms more so it is painted before the grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(300);
    const QRect frame = w->frameGeometry();
    // grabWindow with window 0 grabs that area of the screen, so the frame and title bar are
    // included.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, frame.x(), frame.y(), frame.width(), frame.height());
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/channel-window.png")));
}
