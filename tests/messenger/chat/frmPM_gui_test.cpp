// The private chat window as the messenger opens it: through the private window table, with a
// real chat view, add-on panels, the emoticon picker and a recording stand-in for the main
// window's SendPM.
#include "messenger/chat/frmPM.h"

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
#include <QScrollBar>
#include <QTest>

#include "messenger/chat/Container.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/chat/frmEmoticons.h"
#include "messenger/core/modWinManager.h"
#include "messenger/chat/plg_Encrypt.h"
#include "messenger/core/MessengerContext.h"
#include "platform/ui/RichTextBox.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using telvora::frmEmoticons;
using telvora::frmPM;
using telvora::MessengerContext;
using testsupport::PromptRecorder;
namespace ui = platform::ui;

namespace {

// Members are built in declaration order, so the test home and the prompt recorder exist before
// the context and are torn down after it. The constructor keeps the messenger's own links except
// three: sending and popups are recorded into the two lists below instead of reaching a main
// window, and the member's nick is fixed.
struct Messenger {
    testsupport::TestHome home;
    PromptRecorder prompts;
    MessengerContext ctx;
    // A CTCP send is recorded with "CTCP " after the colon: SendPM("Bob", "PING 123", true) gives
    // "Bob:CTCP PING 123", and a plain one gives "Bob:hi bob".
    QStringList sent; // "target:text", CTCP requests as "target:CTCP text"
    QStringList popups;

    Messenger() {
        ctx.ensureFolders();
        // Starting from messengerLinks keeps the real behaviour of every link not overridden
        // below; only SendPM, MyNick and ShowPopup are replaced.
        telvora::PMConversation::Links links = frmPM::messengerLinks(ctx);
        links.SendPM = [this](const QString& target, const QString& text, bool ctcp) {
            sent << target + (ctcp ? QStringLiteral(":CTCP ") : QStringLiteral(":")) + text;
        };
        // With the nick fixed, the member's own lines show as "<Me> ..." and actions as "* Me
        // ...", which the expectations below rely on.
        links.MyNick = [] { return QStringLiteral("Me"); };
        links.ShowPopup = [this](const QString& caption, const QString& text) {
            // Recorded as caption and text joined by "|", for example "Chat|Alice: hello".
            popups << caption + QLatin1Char('|') + text;
        };
        // Windows the table opens afterwards, through StartPM or PMDistribute, are built with
        // these links; installing again on the same context replaces them, as the hiding case
        // below does.
        frmPM::installFactory(ctx, links);
        // A no-op beep keeps incoming messages silent while the windows are driven.
        ctx.winManager().setBeep([] {});
    }

    telvora::modWinManager& table() { return ctx.winManager(); }
    // dynamic_cast gives nullptr for a slot holding some other window type, which the tests catch
    // with ASSERT_NE.
    frmPM* window(int slot) { return dynamic_cast<frmPM*>(table().PMWindows(slot)); }
    // Nicks in slot order, so removing a middle window shows up as the later ones moving down, for
    // example A,B,C becoming A,C.
    QStringList nicks() {
        QStringList out;
        for (int i = 0; i < table().PMWindowCount(); ++i)
            out << table().PMWindows(i)->Nickname();
        return out;
    }
};

// Windows close themselves with deleteLater; outside a running event loop that needs a push.
template <typename W> bool gone(const QPointer<W>& w) {
    // Only deferred deletes are flushed, so the QPointer turns null only if the window really was
    // deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

// The chat view's lines without their time stamps.
QStringList shown(frmPM* w) {
    // Strips one leading bracketed stamp and its space, so "[12:00] <Alice> hello" becomes
    // "<Alice> hello"; a line without a stamp is left as it is.
    static const QRegularExpression stamp(QStringLiteral("^\\[[^\\]]*\\] "));
    QStringList lines = w->IRCWin1()->view()->toPlainText().split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.trimmed().remove(stamp);
    // Null and empty strings compare equal, so this drops the blank lines that the split and the
    // trimming leave behind.
    lines.removeAll(QString());
    return lines;
}

void writeEmoticons(MessengerContext& ctx, int count) {
    QFile file(ctx.path(QStringLiteral("System/emoticons.dat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("(e%1):=:{\\b %1}\r\n").arg(i).toUtf8());
    file.close();
    ctx.emotions().LoadEmotions(file.fileName());
    // A count of 0 writes an empty file, and the table has to come out empty for the empty-picker
    // case.
    ASSERT_EQ(ctx.emotions().EmotionCount(), count);
}

} // namespace

TEST(frmPM, TheFirstMessageOpensTheWindowWithTheStartLineThenTheText) {
    Messenger m;
    // An unknown partner has no slot yet, so the first message opens a window in slot 0 before the
    // text is shown.
    m.table().PMDistribute(QStringLiteral("alice"), QStringLiteral("hello"), QString());
    frmPM* w = m.window(0);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The title and the sender tag capitalise the nick, while the start line keeps the spelling
    // that came in.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Private chat with Alice"));
    EXPECT_EQ(shown(w),
              (QStringList{QStringLiteral("*** You are now talking in private with user alice ***"),
                           QStringLiteral("<Alice> hello")}));
    // The window is not in front when the message arrives, so it is marked as changed and a popup
    // is recorded.
    EXPECT_TRUE(w->Changed());
    EXPECT_EQ(m.popups, QStringList{QStringLiteral("Chat|Alice: hello")});
    EXPECT_TRUE(w->IRCWin1()->TimeStamp());
    // All three options ticked for a partner without stored options.
    for (QAction* item : w->mnuCheck()->actions())
        EXPECT_TRUE(item->isChecked() || !item->isCheckable()) << item->text().toStdString();

    // Another spelling of the nick reaches the same window; being in front clears the mark.
    m.table().PMDistribute(QStringLiteral("ALICE"), QStringLiteral("again"), QString());
    // Still one window: the table matches "ALICE" to the existing "alice" slot.
    EXPECT_EQ(m.table().PMWindowCount(), 1);
    EXPECT_EQ(shown(w).last(), QStringLiteral("<Alice> again"));
    w->activateWindow();
    // Activation goes through the window system and is not immediate, so the check waits for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == w; }));
    // Calling the timer handler directly runs the check that clears the mark once the window is
    // active, without waiting for the timer.
    w->Timer1_Timer();
    EXPECT_FALSE(w->Changed());
    EXPECT_TRUE(m.prompts.asked().empty());
}

TEST(frmPM, TypingSendsThroughTheMainWindow) {
    Messenger m;
    m.table().StartPM(QStringLiteral("bob"));
    frmPM* w = m.window(0);
    ASSERT_NE(w, nullptr);
    QLineEdit* box = w->Text1();
    // StartPM may already have put lines in the view; only lines added after this count are
    // compared below.
    const int startLines = int(shown(w).size());

    // Enter on an empty box sends nothing; the exact three-entry list below confirms it.
    QTest::keyClick(box, Qt::Key_Return); // empty: nothing
    // "$PING 123" goes out as the CTCP request "PING 123" and is not echoed, and the backslash
    // line reaches neither SendPM nor the view.
    QTest::keyClicks(box, QStringLiteral("$PING 123"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("\\whois bob"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("hi bob"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("waves"));
    // Ctrl+Enter sends the text as CTCP ACTION and shows it as "* Me waves".
    QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(box->text().isEmpty());

    EXPECT_EQ(m.sent,
              (QStringList{QStringLiteral("Bob:CTCP PING 123"), QStringLiteral("Bob:hi bob"),
                           QStringLiteral("Bob:CTCP ACTION waves")}));
    EXPECT_EQ(shown(w).mid(startLines),
              (QStringList{QStringLiteral("<Me> hi bob"), QStringLiteral("* Me waves")}));
    EXPECT_TRUE(w->isVisible());

    // The two send buttons do what Enter and Ctrl+Enter do.
    m.sent.clear();
    box->setText(QStringLiteral("by button"));
    // The buttons are found by object name inside Picture5: Image2 sends like Enter and Image3
    // like Ctrl+Enter.
    QWidget* buttons = w->findChild<QWidget*>(QStringLiteral("Picture5"));
    QTest::mouseClick(buttons->findChild<QLabel*>(QStringLiteral("Image2")), Qt::LeftButton);
    box->setText(QStringLiteral("nods"));
    QTest::mouseClick(buttons->findChild<QLabel*>(QStringLiteral("Image3")), Qt::LeftButton);
    EXPECT_EQ(m.sent, (QStringList{QStringLiteral("Bob:by button"),
                                   QStringLiteral("Bob:CTCP ACTION nods")}));
    EXPECT_TRUE(box->text().isEmpty());

    // A paste of three lines: three messages in order, and the box is empty again.
    m.sent.clear();
    // The CRLF and LF breaks are both handled; each line becomes its own message in order, and
    // nothing is left in the box.
    QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo\nthree"));
    box->paste();
    EXPECT_EQ(m.sent, (QStringList{QStringLiteral("Bob:one"), QStringLiteral("Bob:two"),
                                   QStringLiteral("Bob:three")}));
    EXPECT_TRUE(box->text().isEmpty());
}

TEST(frmPM, TheCloseQuestion) {
    Messenger m;
    for (const char* nick : {"a", "b", "c"})
        m.table().StartPM(QString::fromLatin1(nick));
    QPointer<frmPM> b = m.window(1);

    // The scripted answer is the one the next close question gets: Cancel leaves the window as it
    // is, Yes minimises it and keeps its slot, No closes it.
    m.prompts.script(ui::PromptAnswer::Cancel);
    b->Form_QueryUnload();
    EXPECT_TRUE(b->isVisible());
    m.prompts.script(ui::PromptAnswer::Yes);
    b->Form_QueryUnload();
    EXPECT_TRUE(b->isMinimized());
    EXPECT_EQ(m.nicks(), (QStringList{"A", "B", "C"}));

    m.prompts.script(ui::PromptAnswer::No);
    b->Form_QueryUnload();
    // "B" leaves slot 1 and "C" moves into it.
    EXPECT_EQ(m.nicks(), (QStringList{"A", "C"}));
    // The closed window goes through deleteLater, so gone() flushes the deferred delete before
    // checking.
    EXPECT_TRUE(gone(b));
    ASSERT_EQ(m.prompts.asked().size(), 3u);
    // Three questions, one for each Form_QueryUnload call, all with the same close question.
    EXPECT_EQ(m.prompts.asked()[0].text, telvora::PMConversation::closeQuestion());

    // With "Hide inactive windows" on, closing hides the window, which keeps its slot.
    Messenger hiding;
    // A second context with its own table; reinstalling the factory there makes HideInactive
    // report true for windows it opens.
    telvora::PMConversation::Links links = frmPM::messengerLinks(hiding.ctx);
    links.HideInactive = [] { return true; };
    frmPM::installFactory(hiding.ctx, links);
    hiding.table().StartPM(QStringLiteral("dora"));
    frmPM* d = hiding.window(0);
    // No question is asked; the window is hidden and keeps its slot.
    d->Form_QueryUnload();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(hiding.table().PMWindowCount(), 1);
    // A hidden window still receives: the upper-case nick reaches it in the same slot.
    hiding.table().PMDistribute(QStringLiteral("DORA"), QStringLiteral("still there?"), QString());
    EXPECT_EQ(shown(d).last(), QStringLiteral("<Dora> still there?"));
    // StartPM on a partner whose window is hidden shows that window again instead of opening a new
    // one.
    hiding.table().StartPM(QStringLiteral("dora"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(hiding.prompts.asked().empty());
}

TEST(frmPM, AFullTableRefusesTheFiftyFirstPartnerWithOneBox) {
    Messenger m;
    // user0 to user49 fill all 50 slots.
    for (int i = 0; i < 50; ++i)
        m.table().StartPM(QStringLiteral("user%1").arg(i));
    ASSERT_EQ(m.table().PMWindowCount(), 50);
    const QStringList before = m.nicks();
    // Top-level widget count before the refused partner, to prove that the window built for "late"
    // goes away.
    const int windows = int(QApplication::topLevelWidgets().size());

    m.table().PMDistribute(QStringLiteral("late"), QStringLiteral("hello?"), QString());
    EXPECT_EQ(m.nicks(), before);
    // One message box, and no slot changes.
    ASSERT_EQ(m.prompts.asked().size(), 1u);
    EXPECT_TRUE(m.prompts.sawText(QStringLiteral("Cannot display more than 50 personal chat")));
    // The refused window never showed and goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->windowTitle().endsWith(QLatin1String("Late")));
}

TEST(frmPM, SendAFileAsksThePartnerForHisAddressAndOpensTheDialogWaitingForIt) {
    Messenger m;
    QStringList opened;
    m.ctx.services().SendFile = [&](const QString& target, const QString& file, bool autoSend,
                                    bool resolve) {
        // The bools format as 0 or 1, so "Erin||0|1" means an empty file name, autoSend false and
        // resolve true.
        opened << QStringLiteral("%1|%2|%3|%4").arg(target, file).arg(autoSend).arg(resolve);
    };
    m.table().StartPM(QStringLiteral("erin"));
    frmPM* w = m.window(0);
    QAction* item = w->mnuCheck()->findChild<QAction*>(QStringLiteral("mnuSendFile"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Send a file"));
    // Triggering sends the CTCP WIP request to the partner first, then opens the send dialog with
    // no file.
    item->trigger();
    EXPECT_EQ(m.sent, QStringList{QStringLiteral("Erin:CTCP WIP")});
    EXPECT_EQ(opened, QStringList{QStringLiteral("Erin||0|1")});
}

TEST(frmPM, OptionsAreTickedFromTheStoreAndSavedWhenChosen) {
    Messenger m;
    m.table().StartPM(QStringLiteral("erin"));
    frmPM* w = m.window(0);
    const QList<QAction*> items = w->mnuCheck()->actions();
    ASSERT_EQ(items.size(), 5); // the three options, a separator and "Send a file"
    // Each option is checked for a partner with nothing stored, so triggering turns it off and
    // saves "F".
    items[0]->trigger();        // "Do not take focus" off
    items[2]->trigger();        // "Timestamp" off
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_FALSE(w->IRCWin1()->TimeStamp());
    // Options are stored under the partner's nick, for example "NoFocus_Erin".
    EXPECT_EQ(m.ctx.settings().ReadSetting("PMSettings", "NoFocus_Erin", {}), "F");
    EXPECT_EQ(m.ctx.settings().ReadSetting("PMSettings", "TimeStamp_Erin", {}), "F");

    // Deleting the window takes it out of the table, so the next StartPM builds a new one that
    // reads the stored options.
    delete w;
    EXPECT_EQ(m.table().PMWindowCount(), 0);
    // "Erin" with a capital reads the same keys that "erin" wrote.
    m.table().StartPM(QStringLiteral("Erin"));
    w = m.window(0);
    EXPECT_FALSE(w->mnuCheck()->actions()[0]->isChecked());
    // The option that was never triggered is still ticked.
    EXPECT_TRUE(w->mnuCheck()->actions()[1]->isChecked());
    EXPECT_FALSE(w->mnuCheck()->actions()[2]->isChecked());
    EXPECT_FALSE(w->IRCWin1()->TimeStamp());
}

TEST(frmPM, TheAddonColumnOpensAndClosesBesideAFullWidthInputBar) {
    Messenger m;
    m.table().StartPM(QStringLiteral("finn"));
    frmPM* w = m.window(0);
    w->resize(600, 400);
    const int closedChat = w->chatArea()->width();
    EXPECT_EQ(w->columnArrow(), QStringLiteral("<<"));
    ASSERT_EQ(w->plugins().size(), 1);
    EXPECT_FALSE(w->plugins()[0]->isVisible());

    w->Picture4_Click();
    EXPECT_EQ(w->columnArrow(), QStringLiteral(">>"));
    EXPECT_EQ(w->columnWidth(), 2355);
    EXPECT_EQ(w->column()->width(), 157);
    // Closed, the column is 1 wide, so the 157-wide open column takes 157 - 1 = 156 from the chat
    // area.
    EXPECT_EQ(closedChat - w->chatArea()->width(), 157 - 1);
    // The input bar keeps the full 600 window width whether the column is open or closed.
    EXPECT_EQ(w->inputBar()->width(), 600);
    EXPECT_EQ(w->IRCWin1()->size(), w->chatArea()->size());

    w->Picture4_Click();
    EXPECT_EQ(w->columnWidth(), 1);
    EXPECT_EQ(w->columnArrow(), QStringLiteral("<<"));
    // With the column closed again, the chat is 600 - 0 - 16 - 12 = 572 wide.
    EXPECT_EQ(w->chatArea()->width(), 600 - 0 - 16 - 12);
}

TEST(frmPM, InstalledAddonsStackAndTakePartInTheConversation) {
    Messenger m;
    telvora::plg_Encrypt::registerClass(m.ctx, [] { return QStringLiteral("Me"); });
    {
        QFile list(m.ctx.path(QStringLiteral("System/plugin.lst")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // Three list lines, but only two count for private windows: the line whose first flag is F
        // is left out.
        list.write("<SYS>.plg_Encrypt T T 0 0 Encryption\r\n"
                   "<SYS>.plg_Encrypt F T 0 0 Channels only\r\n"
                   "<SYS>.plg_Encrypt T F 0 0 Second@copy\r\n");
    }
    m.ctx.pluginManager().ReloadPlugins();
    ASSERT_EQ(m.ctx.pluginManager().PMPluginList().size(), 2);

    m.table().StartPM(QStringLiteral("gina"));
    frmPM* w = m.window(0);
    // Three containers: the two add-ons plus one more that stays hidden, like the single hidden
    // container a window without add-ons has.
    ASSERT_EQ(w->plugins().size(), 3);
    telvora::Container* first = w->plugins()[0];
    telvora::Container* second = w->plugins()[1];
    EXPECT_TRUE(first->isVisibleTo(w));
    EXPECT_TRUE(second->isVisibleTo(w));
    EXPECT_FALSE(w->plugins()[2]->isVisibleTo(w));
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "Encryption");
    EXPECT_EQ(second->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "Second@copy");
    // Containers are stacked from the top, each starting where the one above ends.
    EXPECT_EQ(first->y(), 0);
    EXPECT_EQ(second->y(), first->height());
    EXPECT_EQ(w->plugins()[2]->y(), first->height() + second->height());
    // They open collapsed: their titles only, until the member opens one.
    for (telvora::Container* c : {first, second}) {
        EXPECT_FALSE(c->Expanded);
        auto* addonPanel = qobject_cast<QWidget*>(c->client());
        ASSERT_NE(addonPanel, nullptr);
        EXPECT_FALSE(addonPanel->isVisibleTo(w));
        // Collapsed, a container is exactly as tall as its title label.
        EXPECT_EQ(c->height(), c->findChild<QLabel*>(QStringLiteral("Label1"))->height());
    }

    // Opened and switched on with a key, the first add-on encrypts what is typed: the partner
    // gets only the cipher text and the window shows the add-on's own line.
    QTest::mouseClick(first->findChild<QLabel*>(QStringLiteral("Label1")), Qt::LeftButton);
    ASSERT_TRUE(first->Expanded);
    // Opening the first pushes the second down, so the second still starts at the first's new
    // height.
    EXPECT_EQ(second->y(), first->height());
    auto* addon = qobject_cast<telvora::plg_Encrypt*>(first->client());
    ASSERT_NE(addon, nullptr);
    ASSERT_TRUE(addon->isVisibleTo(w));
    QTest::keyClicks(addon->findChild<QLineEdit*>(QStringLiteral("Text1")), "shared key");
    // After a key is typed, a click on the add-on's own label switches it on.
    QTest::mouseClick(addon->findChild<QLabel*>(QStringLiteral("Label1")), Qt::LeftButton);
    ASSERT_TRUE(addon->isOn());
    const int before = int(shown(w).size());
    QTest::keyClicks(w->Text1(), QStringLiteral("meet at the mast"));
    QTest::keyClick(w->Text1(), Qt::Key_Return);
    ASSERT_EQ(m.sent.size(), 1);
    // The text goes out as a CTCP PM whose payload starts with "^", and the plain words do not
    // appear in it.
    EXPECT_TRUE(m.sent[0].startsWith(QLatin1String("Gina:CTCP PM ^"))) << m.sent[0].toStdString();
    EXPECT_FALSE(m.sent[0].contains(QLatin1String("mast")));
    ASSERT_EQ(shown(w).size(), before + 1);
    // The view shows one new line that ends with the plain text.
    EXPECT_TRUE(shown(w).last().endsWith(QLatin1String("meet at the mast")));
    // Undoes the registerClass call made at the start.
    telvora::plg_Encrypt::unregisterClass();
}

TEST(frmPM, TheEmoticonPickerInsertsTheChosenCodeAtTheCaret) {
    Messenger m;
    writeEmoticons(m.ctx, 30);
    m.table().StartPM(QStringLiteral("hana"));
    frmPM* w = m.window(0);
    w->Text1()->setText(QStringLiteral("helloworld"));
    // The caret sits between "hello" and "world", where the chosen code is inserted.
    w->Text1()->setCursorPosition(5);

    w->Image1_MouseUp();
    QPointer<frmEmoticons> picker = frmEmoticons::current(m.ctx);
    ASSERT_FALSE(picker.isNull());
    EXPECT_TRUE(picker->isVisible());
    // The picker's corner is the emoticon button's lower-left corner.
    auto* button = w->findChild<QWidget*>(QStringLiteral("Picture5"))
                       ->findChild<QLabel*>(QStringLiteral("Image1"));
    // The picker's top-left corner is the emoticon button's bottom-left corner in screen
    // coordinates.
    EXPECT_EQ(picker->pos(), button->mapToGlobal(QPoint(0, button->height())));
    // 30 codes make two pages, so the scroll bar runs from 0 to 1 and is enabled.
    EXPECT_EQ(picker->VScroll1()->maximum(), 1);
    EXPECT_TRUE(picker->VScroll1()->isEnabled());
    EXPECT_EQ(picker->codes()[2], QStringLiteral("(e2)"));
    EXPECT_FALSE(picker->Ico(2)->toPlainText().isEmpty());

    picker->VScroll1()->setValue(1);
    // Page 1 starts at code 25: its cells 0 to 4 hold (e25) to (e29), and cell 5 onwards stays
    // empty.
    EXPECT_EQ(picker->codes()[0], QStringLiteral("(e25)"));
    EXPECT_EQ(picker->codes()[4], QStringLiteral("(e29)"));
    EXPECT_TRUE(picker->codes()[5].isEmpty());
    EXPECT_TRUE(picker->Ico(5)->toPlainText().isEmpty());

    // Cell 1 of page 1 is (e26); it goes in at caret 5, and the caret ends after it at 5 + 5 = 10.
    picker->Ico_MouseUp(1);
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("hello(e26)world"));
    EXPECT_EQ(w->Text1()->cursorPosition(), 10);
    // The picker closes itself after a choice, and current() then reports none.
    EXPECT_TRUE(testsupport::waitUntil([&] { return gone(picker); }));
    EXPECT_EQ(frmEmoticons::current(m.ctx), nullptr);

    // Opened again it starts at the first page.
    w->Image1_MouseUp();
    picker = frmEmoticons::current(m.ctx);
    ASSERT_FALSE(picker.isNull());
    // The page is not remembered between openings.
    EXPECT_EQ(picker->page(), 0);
    EXPECT_EQ(picker->VScroll1()->value(), 0);

    // Another window coming to the foreground closes it without a code.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return QApplication::activeWindow() == picker.data(); }));
    // The picker's timer runs once while it is in front; bringing the chat window forward then
    // closes the picker and inserts nothing.
    picker->Timer1_Timer();
    w->activateWindow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return gone(picker); }));
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("hello(e26)world"));
    EXPECT_TRUE(m.prompts.asked().empty());
}

TEST(frmPM, AnEmptyEmoticonTableGivesOneDisabledPageOfEmptyCells) {
    Messenger m;
    writeEmoticons(m.ctx, 0);
    m.table().StartPM(QStringLiteral("ivan"));
    frmPM* w = m.window(0);
    w->Text1()->setText(QStringLiteral("text"));
    w->Image1_MouseUp();
    QPointer<frmEmoticons> picker = frmEmoticons::current(m.ctx);
    ASSERT_FALSE(picker.isNull());
    // With no codes there is a single page, so the maximum is 0 and the scroll bar is disabled.
    EXPECT_EQ(picker->VScroll1()->maximum(), 0);
    EXPECT_FALSE(picker->VScroll1()->isEnabled());
    for (const QString& code : picker->codes())
        EXPECT_TRUE(code.isEmpty());
    // A click on an empty cell inserts nothing but still closes the picker.
    picker->Ico_MouseUp(7);
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("text"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return gone(picker); }));
}

TEST(frmPM, TextTheServerCouldNotDeliverShowsItsAnswerAndMarksTheWindow) {
    Messenger m;
    m.table().StartPM(QStringLiteral("bob"));
    frmPM* w = m.window(0);
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->Text1(), QStringLiteral("still there?"));
    QTest::keyClick(w->Text1(), Qt::Key_Return);
    // "BOB" is matched to the bob window; "carol" has no window, so that answer opens nothing and
    // asks nothing.
    m.table().noSuchNick(QStringLiteral("BOB"), QStringLiteral("No such nick or channel name"));
    m.table().noSuchNick(QStringLiteral("carol"), QStringLiteral("No such nick or channel name"));
    // The server's answer comes right after the member's own line, under the window's capitalised
    // nick.
    EXPECT_EQ(shown(w).mid(shown(w).size() - 2),
              (QStringList{QStringLiteral("<Me> still there?"),
                           QStringLiteral("*** Bob: No such nick or channel name")}));
    EXPECT_TRUE(w->Changed());
    EXPECT_EQ(m.table().PMWindowCount(), 1);
    EXPECT_TRUE(m.prompts.asked().empty());
}

// A conversation with another client's colours, one ended by a bare colour code, emoji, and
// text the server could not deliver.
TEST(frmPM, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    // The picture is only taken when a directory is given; otherwise the test is skipped.
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    Messenger m;
    telvora::plg_Encrypt::registerClass(m.ctx, [] { return QStringLiteral("Me"); });
    {
        QFile list(m.ctx.path(QStringLiteral("System/plugin.lst")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("<SYS>.plg_Encrypt T T 0 0 Encryption\r\n");
    }
    m.ctx.pluginManager().ReloadPlugins();
    // Character 3 is the IRC colour code: "4,8" after it sets foreground and background, and a
    // bare one ends the colouring.
    const QChar colour(3);
    m.table().PMDistribute(QStringLiteral("bob"),
                           QStringLiteral("the ") + colour + QStringLiteral("4,8north mast") +
                               colour + QStringLiteral(" is up again"),
                           QString());
    frmPM* w = m.window(0);
    ASSERT_NE(w, nullptr);
    m.table().PMDistribute(QStringLiteral("bob"),
                           QStringLiteral("Καλημέρα, τα λέμε εκεί \U0001F642\U0001F4E1"),
                           QString());
    QTest::keyClicks(w->Text1(), QStringLiteral("great, see you there"));
    QTest::keyClick(w->Text1(), Qt::Key_Return);
    m.table().noSuchNick(QStringLiteral("bob"), QStringLiteral("No such nick or channel name"));
    w->resize(600, 320);
    w->Picture4_Click(); // the add-on column, with the encryption add-on
    // A short wait lets the resize and the opened column finish laying out and painting before the
    // grab.
    QTest::qWait(100);
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/private-chat.png")));
    telvora::plg_Encrypt::unregisterClass();
}
