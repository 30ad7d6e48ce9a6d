// The announcements window and the announcement editor, as real windows on a real list file in a
// throw-away messenger folder, with a clock of the test's own; the main window's announcement
// view is the Messages page's.
#include "messenger/mail/frmAnnouncements.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/mail/AnnouncementList.h"
#include "messenger/mail/frmAnnounce.h"
#include "messenger/mail/frmMailPanel.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using platform::ui::PromptAnswer;
using telvora::frmAnnounce;
using telvora::frmAnnouncements;

namespace {

// Parses the test's own day-first timestamps. A string that does not match the pattern gives an
// invalid QDateTime, so every literal passed here keeps the exact "dd/MM/yyyy HH:mm:ss" layout.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Each line holds an id, the author, the hours of validity, the posting time with an underscore,
// an icon number and the text, with [#n] for a line break. Traced against the fixture's 14/12/2026
// 12:10:00: ann's 48 hours from 02:30 run to 16/12 02:30, 38 h 20 min away, so "38 hours". Bob's
// 10 hours end at 12:30, inside the hour, so "(Now)". Cid's 1 hour ended at 10:00, so "(Expired)",
// though posted later than the others.
const QStringList Sample{
    "1 ann 48 14/12/2026_02:30:00 3 Ten hours ago[#n]second line",    // 38 hours left
    "2 bob 10 14/12/2026_02:30:00 6 Anyone with a spare 5 GHz card?", // (Now)
    "3 cid 1 14/12/2026_09:00:00 0 Expired but posted later",         // (Expired)
};

// Members are built in declaration order, so the home and the prompt recorder exist before the
// context. The panel is also built before the window that fills the panel's announcement page.
class AnnouncementsWindow : public ::testing::Test {
protected:
    // The window reads the time only through its clock hook, here bound to the member now. A test
    // moves time by assigning now and reloading. The announcement view hook hands the window the
    // panel's picAnn page, whose Label16 and Label17 the tests read.
    AnnouncementsWindow() {
        ctx.ensureFolders();
        ctx.services().announcementView = [this] { return panel.picAnn(); };
        window.clock = [this] { return now; };
    }
    // The list file that the window reads and the tests write, in the context's Mail folder.
    QString listPath() const { return ctx.path("Mail/Announcements.lst"); }
    // An ASSERT inside a void helper returns only from the helper, so a failed write is reported
    // but the calling test carries on.
    void write(const QStringList& lines) {
        ASSERT_TRUE(telvora::TextCodec::writeLines(listPath(), lines));
    }
    // Reads the file back through AnnouncementList, so checks compare what is on disk rather than
    // what the tree shows.
    QStringList stored() const { return telvora::AnnouncementList(listPath()).lines(); }
    // Collects one column of every top-level row in the order shown, which after a column click is
    // the sorted order.
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < window.ListView1()->topLevelItemCount(); ++i)
            out << window.ListView1()->topLevelItem(i)->text(c);
        return out;
    }
    QString label(const char* name) const {
        const auto* l = panel.picAnn()->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Sets both the current item and the selection, as a click would, before the delete button
    // acts on the row.
    void select(int row) {
        QTreeWidgetItem* item = window.ListView1()->topLevelItem(row);
        window.ListView1()->setCurrentItem(item);
        item->setSelected(true);
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    telvora::frmMailPanel panel{ctx};
    frmAnnouncements window{ctx};
    // The fixed start time that the Sample validities are worked out against; tests move it on
    // with addSecs or addDays.
    QDateTime now = at("14/12/2026 12:10:00");
};

// Form_Load on a file that does not exist gives no rows, the placeholder texts on the main window
// and no prompt.
TEST_F(AnnouncementsWindow, AMissingListShowsNothingAndNoError) {
    window.Form_Load();
    EXPECT_EQ(window.ListView1()->topLevelItemCount(), 0);
    EXPECT_EQ(label("Label17"), "-");
    EXPECT_EQ(label("Label16"), "(No announcements)");
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(AnnouncementsWindow, ListsValidityAndPutsTheNewestValidOnTheMainWindow) {
    write(Sample);
    window.Form_Load();
    EXPECT_EQ(column(0), (QStringList{"ann", "bob", "cid"}));
    EXPECT_EQ(column(1).first(), "14/12/2026 02:30:00");
    EXPECT_EQ(column(2), (QStringList{"38 hours", "(Now)", "(Expired)"}));
    // The list column keeps [#n] as "\r\n", while the text box filled by a click shows a plain
    // "\n".
    EXPECT_EQ(column(3).first(), "Ten hours ago\r\nsecond line");
    EXPECT_FALSE(window.ListView1()->topLevelItem(0)->icon(0).isNull());
    // Cid's icon number is 0, and its row has no icon.
    EXPECT_TRUE(window.ListView1()->topLevelItem(2)->icon(0).isNull());
    EXPECT_EQ(label("Label17"), "bob at 14/12/2026 02:30:00 posted:");
    EXPECT_EQ(label("Label16"), "Anyone with a spare 5 GHz card?");

    // Clicking an item shows its message with real line breaks.
    window.ListView1_ItemClick(window.ListView1()->topLevelItem(0));
    EXPECT_EQ(window.Text1()->toPlainText(), "Ten hours ago\nsecond line");

    // An hour later the second one has run out: the first is the newest valid one.
    now = now.addSecs(3600);
    // At 13:10 ann has 37 h 20 min left, so "37 hours", and bob's 12:30 end has passed. LoadList
    // rebuilds the rows and the main window's labels from the new now.
    window.LoadList();
    EXPECT_EQ(column(2), (QStringList{"37 hours", "(Expired)", "(Expired)"}));
    EXPECT_EQ(label("Label17"), "ann at 14/12/2026 02:30:00 posted:");
    EXPECT_EQ(label("Label16"), "Ten hours ago\r\nsecond line");
}

// Markup in the author or the text must reach the labels as literal characters. The PlainText
// format keeps Qt from rendering the tags as rich text.
TEST_F(AnnouncementsWindow, TextFromTheNetworkStaysText) {
    write({"1 <b>eve</b> 48 14/12/2026_12:00:00 0 <img src=x>[#n]<i>hi</i>"});
    window.LoadList();
    const auto* l16 = panel.picAnn()->findChild<QLabel*>("Label16");
    const auto* l17 = panel.picAnn()->findChild<QLabel*>("Label17");
    ASSERT_TRUE(l16 && l17);
    EXPECT_EQ(l16->textFormat(), Qt::PlainText);
    EXPECT_EQ(l17->textFormat(), Qt::PlainText);
    EXPECT_EQ(l16->text(), "<img src=x>\r\n<i>hi</i>");
    window.ListView1_ItemClick(window.ListView1()->topLevelItem(0));
    EXPECT_EQ(window.Text1()->toPlainText(), "<img src=x>\n<i>hi</i>");
}

TEST_F(AnnouncementsWindow, DelAsksOnlyForValidAnnouncements) {
    write(Sample);
    window.LoadList();
    // Nothing selected: nothing at all.
    window.ListView1()->setCurrentItem(nullptr);
    // With no current item, the delete changes nothing and asks nothing.
    window.Command2_Click();
    EXPECT_EQ(stored(), Sample);
    EXPECT_TRUE(prompts.asked().empty());

    // An expired one goes without a question.
    select(2);
    // Cid is expired at 12:10, so it goes without a prompt, and the first two lines stay in their
    // order.
    window.Command2_Click();
    EXPECT_TRUE(prompts.asked().empty());
    EXPECT_EQ(stored(), (QStringList{Sample[0], Sample[1]}));

    // A valid one: the question; No keeps it, Yes removes it.
    select(0);
    prompts.script(PromptAnswer::No);
    window.Command2_Click();
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              "Do you really want to remove this announcement? It is not expired yet!");
    EXPECT_EQ(prompts.asked()[0].title, "Delete");
    EXPECT_EQ(prompts.asked()[0].icon, platform::ui::PromptIcon::Warning);
    EXPECT_EQ(prompts.asked()[0].buttons, platform::ui::PromptButtons::YesNo);
    // After No, both remaining lines are still in the file.
    EXPECT_EQ(stored().size(), 2);
    select(0);
    prompts.script(PromptAnswer::Yes);
    window.Command2_Click();
    EXPECT_EQ(stored(), QStringList{Sample[1]});
    EXPECT_EQ(column(0), QStringList{"bob"});
}

// At 12:10 only cid is past its end, and bob's 12:30 end is still ahead. At 13:10 bob goes. Two
// days later, at 16/12 13:10, ann's 02:30 end has passed, the file is empty and the main window
// shows the placeholder. None of these steps asks anything.
TEST_F(AnnouncementsWindow, ClearExpiredFollowsTheClock) {
    write(Sample);
    window.LoadList();
    window.Command3_Click();
    // The one running out this hour stays.
    EXPECT_EQ(stored(), (QStringList{Sample[0], Sample[1]}));
    EXPECT_EQ(column(0), (QStringList{"ann", "bob"}));
    now = now.addSecs(3600);
    window.Command3_Click();
    EXPECT_EQ(stored(), QStringList{Sample[0]});
    now = now.addDays(2);
    window.Command3_Click();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(label("Label16"), "(No announcements)");
    EXPECT_TRUE(prompts.asked().empty());
}

// The file is written in reverse order: cid, bob, ann. The column-0 click sorts by author, and the
// next LoadList keeps that order.
TEST_F(AnnouncementsWindow, ASortStaysForLaterListingsAndCloseOnlyHides) {
    write({Sample[2], Sample[1], Sample[0]});
    window.LoadList();
    window.ListView1_ColumnClick(0);
    EXPECT_EQ(column(0), (QStringList{"ann", "bob", "cid"}));
    window.LoadList();
    EXPECT_EQ(column(0), (QStringList{"ann", "bob", "cid"}));
    // The tag is the file's line, whatever the order shown.
    select(0);
    prompts.script(PromptAnswer::Yes);
    window.Command2_Click();
    // Row 0 shows ann, which is the file's third line, and that line is the one removed.
    EXPECT_EQ(stored(), (QStringList{Sample[2], Sample[1]}));

    window.show();
    // Close only hides the window; the list keeps its rows.
    window.Command1_Click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.ListView1()->topLevelItemCount(), 2);
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set it saves a picture of the window.
TEST_F(AnnouncementsWindow, Screenshot) {
    // The test is skipped unless the variable names a folder. The wait gives the window time to
    // paint before the grab.
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    write({"1 ann 48 14/12/2026_02:30:00 3 The north mast link is down tonight for "
           "maintenance[#n]Back by 02:00",
           "2 bob 10 14/12/2026_02:30:00 6 Anyone with a spare 5 GHz card?",
           "3 cid 120 13/12/2026_18:00:00 5 Members' meeting on Saturday at 18:00, "
           "community hall",
           "4 dora 1 14/12/2026_09:00:00 0 Lost a ladder near node 12"});
    window.Form_Load();
    window.show();
    window.ListView1_ItemClick(window.ListView1()->topLevelItem(0));
    select(0);
    QTest::qWait(200);
    EXPECT_TRUE(window.grab().save(dir + "/announcements.png"));
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set it saves a picture of the Messages page showing
// the newest announcement.
TEST_F(AnnouncementsWindow, ScreenshotOfTheMessagesPage) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    write({"1 ann 48 14/12/2026_02:30:00 3 The north mast link is down tonight for "
           "maintenance.[#n]Back by 02:00.",
           "2 cid 120 13/12/2026_18:00:00 5 Members' meeting on Saturday at 18:00"});
    window.LoadList();
    panel.MailBtn_Click(telvora::frmMailPanel::Announcements);
    panel.resize(420, 360);
    panel.show();
    QTest::qWait(200);
    EXPECT_TRUE(panel.grab().save(dir + "/messages-announcements.png"));
}

// --- the editor -----------------------------------------------------------------------------

class AnnouncementEditor : public ::testing::Test {
protected:
    // The editor is made with new because Post and Cancel close it and Qt deletes it later. The
    // QPointer member becomes null at that deletion, which turns the destructor's delete into a
    // no-op.
    AnnouncementEditor() {
        editor = new frmAnnounce(ctx);
        // Catches what would go to the bot, so tests compare the exact request line.
        editor->sendToBot = [this](const QString& text) { sent << text; };
    }
    ~AnnouncementEditor() override { delete editor; }

    void type(const QString& hours, int category, const QString& text = "hi") {
        // The category first: choosing it checks the hours there were.
        editor->Combo1()->setCurrentIndex(category);
        editor->Text2()->setText(hours);
        editor->Text1()->setPlainText(text);
        // Clearing here means only boxes raised by the action under test are counted.
        prompts.clear();
    }
    void closed() {
        // Post and Cancel close it; it is deleted later.
        QTest::qWait(0);
        // The deferred deletion is delivered explicitly, so the editor is gone before the null
        // check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull());
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QPointer<frmAnnounce> editor;
    QStringList sent;
};

// The design values are category 0 of eight non-editable entries, 24 hours, an empty text and Post
// as the default button.
TEST_F(AnnouncementEditor, StartsWithTheDesignValues) {
    EXPECT_EQ(editor->windowTitle(), "Post an announcement");
    EXPECT_EQ(editor->Combo1()->currentIndex(), 0);
    EXPECT_EQ(editor->Combo1()->count(), 8);
    EXPECT_EQ(editor->Combo1()->itemText(2), "Morerator Announcement");
    EXPECT_FALSE(editor->Combo1()->isEditable());
    EXPECT_EQ(editor->Text2()->text(), "24");
    EXPECT_TRUE(editor->Text1()->toPlainText().isEmpty());
    EXPECT_TRUE(editor->Command1()->isDefault());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(AnnouncementEditor, PostSendsTheRequestAndCloses) {
    // The hours are trimmed from " 24 " and the newline goes out as [#n], giving "ANN POST 24 3
    // Hello[#n]world".
    type(" 24 ", 3, "Hello\nworld");
    editor->show();
    editor->Command1()->click();
    EXPECT_EQ(sent, QStringList{"ANN POST 24 3 Hello[#n]world"});
    EXPECT_TRUE(prompts.asked().empty());
    closed();
}

// Each case raises one Information box titled Error that names a limit, writes the shortened hours
// back, selects them and sends nothing. Traced: 100 in category 0 names 2 days and becomes 48. 500
// names 7 days, yet category 0 still cuts it to 48, while category 3 keeps 168. 48.5 in category 7
// is over 48 and becomes 48.
TEST_F(AnnouncementEditor, TooLongAValidityIsShortenedAndNotSent) {
    struct Case {
        const char* hours;
        int category;
        const char* box; // a fragment of the box, "" for none
        const char* after;
    };
    const Case cases[] = {
        {"100", 0, "2 days", "48"},
        {"500", 0, "7 days", "48"},
        {"500", 3, "7 days", "168"},
        {"48.5", 7, "2 days", "48"},
    };
    for (const Case& c : cases) {
        type(c.hours, c.category);
        editor->Command1_Click();
        EXPECT_TRUE(sent.isEmpty()) << c.hours << " " << c.category;
        ASSERT_EQ(prompts.asked().size(), 1u) << c.hours << " " << c.category;
        EXPECT_TRUE(prompts.sawText(c.box)) << c.hours << " " << c.category;
        EXPECT_EQ(prompts.asked()[0].title, "Error");
        EXPECT_EQ(prompts.asked()[0].icon, platform::ui::PromptIcon::Information);
        EXPECT_EQ(editor->Text2()->text(), c.after);
        EXPECT_EQ(editor->Text2()->selectedText(), c.after);
        EXPECT_TRUE(editor->clamped());
    }
    // Pressed again, the shortened value goes.
    prompts.clear();
    // The last case left 48 in category 7, so the second press posts it with no box.
    editor->Command1_Click();
    EXPECT_EQ(sent, QStringList{"ANN POST 48 7 hi"});
    EXPECT_TRUE(prompts.asked().empty());
    closed();
}

// None of these pairs is over its category's limit, so CheckMax leaves the hours as typed and
// raises nothing.
TEST_F(AnnouncementEditor, LimitsAcceptWhatTheCategoryAllows) {
    const std::pair<const char*, int> cases[] = {{"100", 1}, {"500", 5}, {"48", 0},
                                                 {"168", 4}, {"100", 2}, {"abc", 0}};
    for (const auto& [hours, category] : cases) {
        type(hours, category);
        editor->CheckMax();
        EXPECT_TRUE(prompts.asked().empty()) << hours << " " << category;
        EXPECT_EQ(editor->Text2()->text(), hours);
    }
    // Letters count as 0 for the check and go as typed.
    editor->Command1_Click();
    EXPECT_EQ(sent, QStringList{"ANN POST abc 0 hi"});
}

// Category 1 accepts 100. Switching to category 6 checks the hours at once, shows the 2-day box
// and cuts them to 48 without pressing Post.
TEST_F(AnnouncementEditor, ChoosingAShorterCategoryShortensAtOnce) {
    type("100", 1);
    EXPECT_TRUE(prompts.asked().empty());
    editor->Combo1()->setCurrentIndex(6);
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.sawText("2 days"));
    EXPECT_EQ(editor->Text2()->text(), "48");
}

TEST_F(AnnouncementEditor, CancelSendsNothingAndEnterInTheTextIsANewLine) {
    // Focus does not always arrive in a test environment, so the default-button check runs only
    // when Text1 really has it. While Text1 has focus Post is not the default, so Enter types a
    // new line.
    editor->show();
    QApplication::setActiveWindow(editor);
    editor->Text1()->setFocus();
    QTest::qWait(20);
    if (editor->Text1()->hasFocus()) {
        EXPECT_FALSE(editor->Command1()->isDefault());
        editor->Text2()->setFocus();
        QTest::qWait(20);
        EXPECT_TRUE(editor->Command1()->isDefault());
    }
    editor->Command2()->click();
    EXPECT_TRUE(sent.isEmpty());
    closed();
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set it saves a picture of the editor.
TEST_F(AnnouncementEditor, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    type("72", 5,
         "Members' meeting on Saturday at 18:00 in the community hall.\n\nWe plan the "
         "new backbone link to the east side; bring your node's details.");
    editor->show();
    QTest::qWait(200);
    EXPECT_TRUE(editor->grab().save(dir + "/announcement-editor.png"));
}

} // namespace
