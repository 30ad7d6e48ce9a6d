// The compose window with its recipient picker and expiry chooser, offscreen, writing into a
// throw-away messenger folder; the transport's queue is recorded.
#include "messenger/mail/frmSendMail.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modMailManager.h"
#include "messenger/mail/frmExpire.h"
#include "messenger/mail/frmSelectUser.h"
#include "messenger/panels/UserList.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using platform::ui::PromptAnswer;
using telvora::frmExpire;
using telvora::frmSelectUser;
using telvora::frmSendMail;
using telvora::TextCodec;

namespace {

class QueueRecorder : public telvora::modMailManager {
public:
    explicit QueueRecorder(QStringList* queued) : m_queued(queued) {}
    void SendMail(const QString& FileName) override { *m_queued << FileName; }

private:
    QStringList* m_queued;
};

class Compose : public ::testing::Test {
protected:
    Compose() {
        ctx.ensureFolders();
        ctx.setMailManager(std::make_unique<QueueRecorder>(&queued));
        ctx.globals().SendMailID = 9;
        // The picker lists in the user list control, as the messenger places it.
        telvora::UserList::installFactory(ctx);
    }
    QPointer<frmSendMail> open(const QString& to, const QString& subject, const QString& body) {
        QPointer<frmSendMail> w = new frmSendMail(ctx);
        w->StartSend(to, body, false, subject);
        return w;
    }
    QStringList file(const QString& name) const {
        QString text;
        if (!TextCodec::readFile(ctx.path("Mail/" + name), &text))
            return {"<missing>"};
        return TextCodec::splitLines(text);
    }
    QStringList outgoing() const {
        return QDir(ctx.path("Mail")).entryList({"o*.tqm"}, QDir::Files, QDir::Name);
    }
    // The picker's list control and the list view inside it.
    static telvora::UserList* users(frmSelectUser* picker) {
        return dynamic_cast<telvora::UserList*>(picker->UserList1());
    }
    static QTreeView* listView(frmSelectUser* picker) {
        telvora::UserList* list = users(picker);
        return list ? list->ListView1() : nullptr;
    }
    static QModelIndex row(QTreeView* list, int i) { return list->model()->index(i, 0); }
    static int rowCount(QTreeView* list) { return list->model()->rowCount(); }
    static void clickRow(QTreeView* list, int i) {
        const QRect rect = list->visualRect(row(list, i));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    static bool closed(QPointer<frmSendMail>& w) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w.isNull();
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QStringList queued;
};

TEST_F(Compose, SendWritesOneQueuedFilePerRecipientAndCloses) {
    // 450 characters, the 200th a blank: chunks of 201 (" $"), 200 and 50.
    const QString long450 = QString(199, 'x') + ' ' + QString(250, 'y');
    struct Case {
        const char* to;
        bool urgent;
        qint32 expiry;
        QList<QStringList> files;
        QString body = "a\nb";
    } cases[] = {
        {"alice; bob", false, 0, {{"alice 1 Hi", "a[#n]b", ""}, {"bob 1 Hi", "a[#n]b", ""}}},
        {"bob[Offline]", false, 0, {{"bob 1 Hi", "a[#n]b", ""}}},
        {" ; ;", false, 0, {}}, // only separators: nothing written, the window still closes
        {"bob", true, 48, {{"bob 1 Urgent:Hi:48:E", "a[#n]b", ""}}},
        {"bob;bob", false, 0, {{"bob 1 Hi", "a[#n]b", ""}, {"bob 1 Hi", "a[#n]b", ""}}},
        {"bob",
         false,
         0,
         {{"bob 3 Hi", QString(199, 'x') + " $", QString(200, 'y'), QString(50, 'y'), ""}},
         long450},
        {"bob", false, 0, {{"bob 1 Hi", QString(200, 'z'), ""}}, QString(200, 'z')},
        {"bob", false, 0, {{"bob 2 Hi", QString(200, 'z'), "z", ""}}, QString(201, 'z')},
    };
    for (const Case& c : cases) {
        queued.clear();
        for (const QString& f : outgoing())
            QFile::remove(ctx.path("Mail/" + f));
        const qint32 before = ctx.globals().SendMailID;
        QPointer<frmSendMail> w = open(QString::fromLatin1(c.to), "Hi", c.body);
        w->button(frmSendMail::Priority)->setChecked(c.urgent);
        w->chooseExpiry = [&c](qint32) { return c.expiry; };
        w->Toolbar1_ButtonClick(frmSendMail::Expiration);
        EXPECT_EQ(w->button(frmSendMail::Expiration)->isChecked(), c.expiry != 0);
        w->Toolbar1_ButtonClick(frmSendMail::Send);
        EXPECT_TRUE(closed(w)) << c.to;
        ASSERT_EQ(queued.size(), c.files.size()) << c.to;
        for (int i = 0; i < c.files.size(); ++i) {
            // Consecutive numbers, in the order typed.
            EXPECT_EQ(queued[i], "o" + QString::number(before + 1 + i, 16).toUpper() + ".tqm");
            EXPECT_EQ(file(queued[i]), c.files[i]) << c.to;
        }
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(Compose, NothingIsWrittenUnlessEveryMailCanGo) {
    struct Case {
        const char* to;
        QString subject;
        const char* box;
    } cases[] = {
        {"", "Hi", "Please select at least one user to send the message to!"},
        {"bob", "", "Message MUST have a subject!"},
        // Blanks only: the bot's line to the recipient would end at the mail id.
        {"bob", "   ", "Message MUST have a subject!"},
        {"bob", "\t ", "Message MUST have a subject!"},
        {"bob; bad nick", "Hi", "\"bad nick\" is not a valid nickname!"},
        {"bob; 9lives", "Hi", "\"9lives\" is not a valid nickname!"},
        // The bot's line would not fit IRC's 512 bytes (two-byte letters count twice).
        {"bob", QString(200, QChar(0x03B1)), "The subject is too long, please shorten it!"},
    };
    for (const Case& c : cases) {
        prompts.clear();
        QPointer<frmSendMail> w = open(QString::fromLatin1(c.to), c.subject, "text");
        w->Toolbar1_ButtonClick(frmSendMail::Send);
        ASSERT_EQ(prompts.asked().size(), 1u) << c.to;
        EXPECT_EQ(prompts.asked()[0].text, QString::fromLatin1(c.box));
        EXPECT_EQ(prompts.asked()[0].title, "Error");
        EXPECT_FALSE(closed(w));
        EXPECT_TRUE(outgoing().isEmpty());
        EXPECT_TRUE(queued.isEmpty());
        delete w;
    }
    EXPECT_EQ(ctx.globals().SendMailID, 9);
}

TEST_F(Compose, SendStaysDisabledWhileTheBodyIsEmpty) {
    QPointer<frmSendMail> w = open("bob", "Hi", "");
    EXPECT_FALSE(w->button(frmSendMail::Send)->isEnabled());
    w->RichTextBox1()->setPlainText("x");
    EXPECT_TRUE(w->button(frmSendMail::Send)->isEnabled());
    w->RichTextBox1()->clear();
    EXPECT_FALSE(w->button(frmSendMail::Send)->isEnabled());
    // Pressed all the same, it writes nothing and the window stays.
    w->Toolbar1_ButtonClick(frmSendMail::Send);
    EXPECT_FALSE(closed(w));
    EXPECT_TRUE(outgoing().isEmpty());
    EXPECT_TRUE(queued.isEmpty());
    delete w;
}

TEST_F(Compose, RichTextGoesAsItsSourceAfterTheWarning) {
    QPointer<frmSendMail> w = open("bob", "Hi", "bold");
    w->button(frmSendMail::RTF)->setChecked(true);
    w->Toolbar1_ButtonClick(frmSendMail::RTF);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].title, "RTF Format");
    w->Toolbar1_ButtonClick(frmSendMail::Send);
    ASSERT_EQ(queued.size(), 1);
    const QStringList lines = file(queued[0]);
    EXPECT_TRUE(lines.value(1).startsWith("RTF:{\\rtf1")) << lines.value(1).toStdString();
    EXPECT_TRUE(lines.join(QString()).contains("bold"));
}

TEST_F(Compose, ThePickerListsFriendsAndUsersAndHandsBackTheNick) {
    ctx.nickDecode().setPerflixList({"AWAY|Away|5", "DND|Busy|4"});
    ctx.services().FriendNicks = [] { return QStringList{"alice", "bob"}; };
    ctx.services().WhoUserList = [] { return QStringLiteral("bob[AWAY]\rcarol[DND]\r \r"); };
    QPointer<frmSendMail> w = open("dave", "Hi", "x");
    w->show();
    w->Image1_Click();
    frmSelectUser* picker = frmSelectUser::current();
    ASSERT_NE(picker, nullptr);
    // Beside the compose window, or flush with the screen's right edge.
    EXPECT_GE(picker->frameGeometry().x() + picker->frameGeometry().width(),
              qMin(w->frameGeometry().right(), picker->frameGeometry().right()));
    // The rows of the user list control: the friends under "@F" until found connected, then
    // everybody else connected under "@U"; the connected friend is one row that took the
    // connected nick (keyed in upper case, as the user lists rename rows) and its state.
    ASSERT_NE(users(picker), nullptr);
    const telvora::UserListRows::Rows rows = users(picker)->rows().rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, "alice[Offline]");
    EXPECT_EQ(rows[0].text, "Alice (Offline)");
    EXPECT_EQ(rows[0].icon, 4);
    EXPECT_EQ(rows[0].tag(), "@F|");
    EXPECT_EQ(rows[1].key, "BOB[AWAY]");
    EXPECT_EQ(rows[1].text, "Bob (Away)");
    EXPECT_EQ(rows[1].icon, 5);
    EXPECT_EQ(rows[1].tag(), "@F|");
    EXPECT_EQ(rows[2].key, "carol[DND]");
    EXPECT_EQ(rows[2].text, "Carol (Busy)");
    EXPECT_EQ(rows[2].tag(), "@U|");
    QTreeView* list = listView(picker);
    ASSERT_EQ(rowCount(list), 3);
    EXPECT_EQ(row(list, 1).data().toString(), "Bob (Away)");
    EXPECT_FALSE(picker->Command1()->isEnabled());
    clickRow(list, 1);
    EXPECT_EQ(picker->UserList1()->SelectedNick(), "BOB[AWAY]");
    EXPECT_TRUE(picker->Command1()->isEnabled());
    picker->Command1_Click();
    EXPECT_EQ(w->Text1()->text(), "dave; BOB");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSelectUser::current(), nullptr);

    w->Image1_Click();
    picker = frmSelectUser::current();
    ASSERT_NE(picker, nullptr);
    picker->UserList1_DblClick("carol[DND]");
    EXPECT_EQ(w->Text1()->text(), "dave; BOB; carol");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Cancel hands back nothing.
    w->Image1_Click();
    frmSelectUser::current()->Command2_Click();
    EXPECT_EQ(w->Text1()->text(), "dave; BOB; carol");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Nothing connected yet: only the friends.
    ctx.services().WhoUserList = [] { return QString(); };
    w->Image1_Click();
    picker = frmSelectUser::current();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(rowCount(listView(picker)), 2);
    picker->Command2_Click();
    delete w;
}

TEST(ExpiryChooser, ShowsTheHoursAndReadsThemBack) {
    testsupport::TestHome home;
    telvora::MessengerContext ctx;
    frmExpire chooser(ctx);
    chooser.setUp(36);
    EXPECT_EQ(chooser.Text1()->text(), "2");
    EXPECT_EQ(chooser.Combo1()->currentText(), "Days");
    EXPECT_TRUE(chooser.Check1()->isChecked());
    chooser.Command1_Click();
    EXPECT_EQ(chooser.ExpireHours, 48); // not a whole number of days: changed on its way

    chooser.setUp(0);
    EXPECT_EQ(chooser.Text1()->text(), "0");
    EXPECT_EQ(chooser.Combo1()->currentText(), "Hours");
    EXPECT_FALSE(chooser.Check1()->isChecked());
    chooser.Check1()->setChecked(true);
    chooser.Text1()->setText("2");
    chooser.Combo1()->setCurrentIndex(2);
    chooser.Command1_Click();
    EXPECT_EQ(chooser.ExpireHours, 336);

    // The close box keeps the value Display was given.
    chooser.setUp(200);
    chooser.Text1()->setText("9");
    chooser.show();
    chooser.close();
    EXPECT_EQ(chooser.ExpireHours, 200);
}

// Bold, Italic and Underline show the style of the whole selection; Font fills the font dialog
// from a selection of one font and gives the selection the font chosen.
TEST_F(Compose, StyleButtonsFollowTheSelectionAndFontChangesIt) {
    QPointer<frmSendMail> w = open("bob", "Hi", "abcd");
    QTextEdit* body = w->RichTextBox1();
    const auto select = [body](int from, int to) {
        QTextCursor cursor(body->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        body->setTextCursor(cursor);
    };
    const auto charFormat = [body](int at) {
        QTextCursor cursor(body->document());
        cursor.setPosition(at + 1);
        return cursor.charFormat();
    };
    // "ab" bold, "b" italic, "cd" underlined, all through the buttons.
    select(0, 2);
    w->button(frmSendMail::Bold)->trigger();
    select(1, 2);
    w->button(frmSendMail::Italic)->trigger();
    select(2, 4);
    w->button(frmSendMail::Underline)->trigger();
    EXPECT_EQ(charFormat(1).fontWeight(), QFont::Bold);
    EXPECT_TRUE(charFormat(1).fontItalic());
    EXPECT_FALSE(charFormat(0).fontItalic());
    EXPECT_TRUE(charFormat(3).fontUnderline());

    struct Case {
        int from, to;
        bool bold, italic, underline;
    } cases[] = {
        {0, 1, true, false, false}, {0, 2, true, false, false}, // b italic, a not: released
        {1, 2, true, true, false},  {0, 4, false, false, false}, {2, 4, false, false, true},
        {1, 1, true, false, false}, // no selection: the style typed next, the caret's
    };
    for (const Case& c : cases) {
        select(c.from, c.to);
        EXPECT_EQ(w->button(frmSendMail::Bold)->isChecked(), c.bold) << c.from << "-" << c.to;
        EXPECT_EQ(w->button(frmSendMail::Italic)->isChecked(), c.italic) << c.from << "-" << c.to;
        EXPECT_EQ(w->button(frmSendMail::Underline)->isChecked(), c.underline)
            << c.from << "-" << c.to;
    }

    const QString family = charFormat(0).font().family();
    QFont courier(QStringLiteral("Courier"), 14);
    courier.setStrikeOut(true);
    // One font: the dialog opens on it and its choice goes to the selection alone.
    select(0, 1);
    prompts.script(PromptAnswer::Ok, courier.toString());
    w->button(frmSendMail::Font)->trigger();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].kind, platform::ui::PromptKind::Font);
    QFont shown;
    shown.fromString(prompts.asked()[0].defaultText);
    EXPECT_EQ(shown.family(), family);
    EXPECT_EQ(shown.bold(), true);
    EXPECT_EQ(charFormat(0).font().family(), "Courier");
    EXPECT_EQ(charFormat(0).font().pointSize(), 14);
    EXPECT_TRUE(charFormat(0).fontStrikeOut());
    EXPECT_EQ(charFormat(1).font().family(), family);
    // Mixed fonts cannot fill the dialog: it is not shown.
    prompts.clear();
    select(0, 2);
    w->button(frmSendMail::Font)->trigger();
    EXPECT_TRUE(prompts.asked().empty());
    // Cancelled: nothing changes.
    select(3, 4);
    prompts.script(PromptAnswer::Cancel);
    w->button(frmSendMail::Font)->trigger();
    EXPECT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(charFormat(3).font().family(), family);
    delete w;
}

// The Expiration button through the real chooser, shown modally and answered from inside its
// wait. Rows run in order on one window: each starts from the expiry the row before left.
TEST_F(Compose, TheExpiryChooserShowsTheExpiryAndSetsTheButton) {
    enum Leave { CloseButton, Enter, Escape, CloseBox };
    struct Case {
        const char* shownNumber; // what the chooser shows when it opens
        const char* shownUnit;
        bool shownChecked;
        int check;          // -1 leaves the box as shown, else ticks (1) or clears (0) it
        const char* number; // typed, or nullptr
        int unit;           // chosen, or -1
        Leave leave;
        qint32 expiry; // the window's expiry afterwards
    } cases[] = {
        {"0", "Hours", false, 1, "36", 0, CloseButton, 36},
        {"2", "Days", true, -1, nullptr, -1, CloseButton, 48}, // 1.5 days shown as 2 come back
        {"2", "Days", true, -1, "9", 2, CloseBox, 48},         // the close box keeps the value
        {"2", "Days", true, -1, "2", 2, Enter, 336},
        {"2", "Weeks", true, 0, nullptr, -1, Escape, 0},    // Esc is Close: cleared gives none
        {"0", "Hours", false, 1, "0.5", 0, CloseButton, 0}, // rounds to none although ticked
        {"0", "Hours", false, 1, "abc", 1, CloseButton, 0},
        {"0", "Hours", false, 1, "1000", 0, CloseButton, 1000},
        {"1", "Months!", true, -1, "99999999", 3, CloseButton, 0}, // past 32 bits: none
    };
    QPointer<frmSendMail> w = open("bob", "Hi", "x");
    w->show();
    for (const Case& c : cases) {
        QString shownNumber, shownUnit;
        bool shownChecked = false;
        bool answered = false;
        QTimer::singleShot(0, w, [&] {
            auto* chooser = w->findChild<frmExpire*>();
            if (!chooser || !chooser->isVisible())
                return;
            answered = true;
            shownNumber = chooser->Text1()->text();
            shownUnit = chooser->Combo1()->currentText();
            shownChecked = chooser->Check1()->isChecked();
            if (c.check >= 0)
                chooser->Check1()->setChecked(c.check == 1);
            if (c.number)
                chooser->Text1()->setText(QString::fromLatin1(c.number));
            if (c.unit >= 0)
                chooser->Combo1()->setCurrentIndex(c.unit);
            switch (c.leave) {
            case CloseButton:
                chooser->findChild<QPushButton*>("Command1")->click();
                break;
            case Enter:
                QTest::keyClick(chooser->Text1(), Qt::Key_Return);
                break;
            case Escape:
                QTest::keyClick(chooser->Text1(), Qt::Key_Escape);
                break;
            case CloseBox:
                chooser->close();
                break;
            }
        });
        w->button(frmSendMail::Expiration)->trigger();
        ASSERT_TRUE(answered) << c.expiry;
        EXPECT_EQ(shownNumber, QString::fromLatin1(c.shownNumber)) << c.expiry;
        EXPECT_EQ(shownUnit, QString::fromLatin1(c.shownUnit)) << c.expiry;
        EXPECT_EQ(shownChecked, c.shownChecked) << c.expiry;
        EXPECT_EQ(w->expiry(), c.expiry);
        EXPECT_EQ(w->button(frmSendMail::Expiration)->isChecked(), c.expiry != 0) << c.expiry;
        // The chooser is gone once the button has read it.
        EXPECT_EQ(w->findChild<frmExpire*>(), nullptr);
    }
    delete w;
}

// The picker with real clicks: what it lists for friends and connected users, and what a pick
// hands back to the compose window's To text.
TEST_F(Compose, ThePickerTable) {
    enum Pick { ClickAndAdd, DoubleClick, AddWithoutClick, Cancel, OtherWindowInFront };
    struct Case {
        QStringList friends;
        QString who; // the last WHO reply's nicks, each followed by CR
        QStringList rows;
        int row; // the row picked
        Pick pick;
        const char* toBefore;
        const char* toAfter;
    } cases[] = {
        // A connected friend is listed once, under the connected nick, keyed in upper case.
        {{"alice", "bob"},
         "bob[AWAY]\rcarol\r",
         {"alice[Offline]", "BOB[AWAY]", "carol"},
         1,
         ClickAndAdd,
         "dave",
         "dave; BOB"},
        {{"alice", "bob"},
         "bob[AWAY]\r",
         {"alice[Offline]", "BOB[AWAY]"},
         0,
         DoubleClick,
         "",
         "alice"},
        // A connected user who is no friend comes back without his state tag.
        {{}, "carol[DND]\r", {"carol[DND]"}, 0, DoubleClick, "bob", "bob; carol"},
        {{"alice"}, "", {"alice[Offline]"}, 0, ClickAndAdd, "Alice", "Alice"}, // already there
        {{"alice"}, "", {"alice[Offline]"}, 0, AddWithoutClick, "bob", "bob"},
        {{"alice"}, "carol\r", {"alice[Offline]", "carol"}, 1, Cancel, "bob", "bob"},
        {{"alice"}, "carol\r", {"alice[Offline]", "carol"}, 1, OtherWindowInFront, "bob", "bob"},
    };
    for (const Case& c : cases) {
        ctx.services().FriendNicks = [&c] { return c.friends; };
        ctx.services().WhoUserList = [&c] { return c.who; };
        QPointer<frmSendMail> w = open(QString::fromLatin1(c.toBefore), "Hi", "x");
        w->show();
        w->Image1_Click();
        QPointer<frmSelectUser> picker = frmSelectUser::current();
        ASSERT_NE(picker, nullptr);
        // It comes to the front.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->isActiveWindow(); }, 1000));
        QTreeView* list = listView(picker);
        ASSERT_NE(list, nullptr);
        QStringList keys;
        for (int i = 0; i < rowCount(list); ++i)
            keys << row(list, i).data(Qt::UserRole).toString();
        EXPECT_EQ(keys, c.rows) << c.toAfter;
        EXPECT_FALSE(picker->Command1()->isEnabled());
        const QRect rect = list->visualRect(row(list, c.row));
        switch (c.pick) {
        case ClickAndAdd:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            EXPECT_TRUE(picker->Command1()->isEnabled());
            QTest::mouseClick(picker->Command1(), Qt::LeftButton);
            break;
        case DoubleClick:
            // A person's double-click: the first click's press and release, then the second.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            break;
        case AddWithoutClick:
            QTest::mouseClick(picker->Command1(), Qt::LeftButton); // disabled: nothing
            EXPECT_TRUE(picker->isVisible());
            picker->Command2_Click();
            break;
        case Cancel:
            QTest::keyClick(picker, Qt::Key_Escape);
            break;
        case OtherWindowInFront:
            w->activateWindow();
            QTest::qWait(20);
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closed (it goes at the next turn of the loop it was closed in).
        EXPECT_TRUE(picker.isNull() || !picker->isVisible()) << c.toAfter << " pick " << c.pick;
        EXPECT_EQ(w->Text1()->text(), QString::fromLatin1(c.toAfter));
        delete w;
    }
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set it saves a picture of the compose window.
TEST_F(Compose, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    QPointer<frmSendMail> w =
        open("bob; carol", "Meeting moved",
             "Hi both,\n\nthe meeting at the north mast moves to Saturday 10:00.\n\nAlice");
    w->button(frmSendMail::Priority)->setChecked(true);
    QTest::qWait(200);
    EXPECT_TRUE(w->grab().save(dir + "/mail-compose.png"));

    // The recipient picker beside it, a connected friend and another user listed.
    ctx.nickDecode().setPerflixList({"AWAY|Away|5", "DND|Busy|4"});
    ctx.services().FriendNicks = [] { return QStringList{"alice", "bob"}; };
    ctx.services().WhoUserList = [] { return QStringLiteral("bob[AWAY]\rcarol[DND]\rdave\r"); };
    w->show();
    w->Image1_Click();
    QPointer<frmSelectUser> picker = frmSelectUser::current();
    ASSERT_NE(picker, nullptr);
    clickRow(listView(picker), 1);
    QTest::qWait(200);
    EXPECT_TRUE(picker->grab().save(dir + "/recipient-picker.png"));
    picker->Command2_Click();
    delete w;
}

} // namespace
