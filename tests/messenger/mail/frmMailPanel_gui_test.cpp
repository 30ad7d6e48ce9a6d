// The Messages page on real mail files in a throw-away messenger folder: the listing, its status
// line and popup, the folder buttons, deleting, and the transfer's current action.
#include "messenger/mail/frmMailPanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modMailManager.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/MailListing.h"
#include "messenger/mail/MailTransport.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using telvora::frmMailPanel;
using telvora::MailListing;
using telvora::TextCodec;
namespace hub = platform::hub;
using platform::ui::PromptAnswer;

namespace {

// A mail manager that only counts CancelMailSend calls through the given pointer, which must
// outlive it. Tests read the count to see whether a delete stopped transfers.
class CancelRecorder : public telvora::modMailManager {
public:
    explicit CancelRecorder(int* cancels) : m_cancels(cancels) {}
    void CancelMailSend() override { ++*m_cancels; }

private:
    int* m_cancels;
};

class MailPanel : public ::testing::Test {
protected:
    // The context gets its hub, mail manager and status hook before the panel is built from it.
    MailPanel() {
        ctx.ensureFolders();
        ctx.globals().HubDB = &messengerHub;
        // Popups are read on hostHub. Each HubPopupShow is recorded as parameter 0 followed by
        // parameter 4 in brackets, which the tests expect to be the key mail file's name.
        QObject::connect(&hostHub, &platform::Hub::MessageBroadcasted,
                         [this](platform::HubMessage& m) {
                             if (m.MsgID == hub::HubPopupShow)
                                 popups << platform::hubParam(m.Parameters, 0).toString() + " [" +
                                               platform::hubParam(m.Parameters, 4).toString() + "]";
                         });
        ctx.setMailManager(std::make_unique<CancelRecorder>(&cancels));
        // The main window's mail status line.
        ctx.services().mailStatus = [this](const QString& text, const QColor& color, bool bold) {
            status = {text, color, bold};
        };
        panel = std::make_unique<frmMailPanel>(ctx);
        // Opening a mail goes to this hook, which records the listed file name it is given.
        panel->openMail = [this](const QString& name) { opened << name; };
        panel->resize(420, 360);
    }

    QString mailPath(const QString& name) const { return ctx.path("Mail/" + name); }
    // Writes a received mail. "Readed: yes" marks it read and "Priority: High" marks it urgent.
    // The header lines, a blank line, the body and the "-- EOF --" trailer make up what the
    // listing parses.
    void received(const QString& name, bool read, bool urgent, const QString& subject = "Hi") {
        QStringList lines{"OTM Orrin Telvora Mail v1.0"};
        if (read)
            lines << "Readed: yes";
        lines << "From: bob"
              << "Received Date: 14.12.2026 10:00"
              << "Sent Date: 2026/12/14 09:58"
              << "Subject: " + subject;
        if (urgent)
            lines << "Priority: High";
        lines << ""
              << "body"
              << ""
              << "-- EOF --";
        ASSERT_TRUE(TextCodec::writeLines(mailPath(name), lines));
    }
    QStringList column(int c) const {
        QStringList out;
        for (int i = 0; i < panel->ListView3()->topLevelItemCount(); ++i)
            out << panel->ListView3()->topLevelItem(i)->text(c);
        return out;
    }
    // Column 0's Qt::UserRole holds each row's file name and UserRole + 1 its icon number; the
    // tests go by these rather than by the visible text.
    QStringList keys() const {
        QStringList out;
        for (int i = 0; i < panel->ListView3()->topLevelItemCount(); ++i)
            out << panel->ListView3()->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    platform::Hub messengerHub;
    platform::Hub hostHub;
    std::unique_ptr<frmMailPanel> panel;
    MailListing::Status status;
    QStringList popups;
    QStringList opened;
    int cancels = 0;
};

// The color and weight of the empty state are checked as well, since the main window's status line
// shows them.
TEST_F(MailPanel, AnEmptyFolderHasNoNewMessagesAndNoPopup) {
    panel->RefreshMailList();
    EXPECT_EQ(panel->ListView3()->topLevelItemCount(), 0);
    EXPECT_EQ(status.text, "Incoming: There are no new messages");
    EXPECT_EQ(status.color, QColor(138, 136, 170));
    EXPECT_FALSE(status.bold);
    EXPECT_TRUE(popups.isEmpty());
}

// Two unread mails, i1 and i2, with one urgent (i2), give the red bold status and a single popup
// that names both counts.
TEST_F(MailPanel, UnreadAndUrgentMailIsCountedAndRaisesOnePopupPerChange) {
    received("i1.tqm", false, false);
    received("i2.tqm", false, true);
    received("i3.tqm", true, true); // read: not urgent any more
    panel->RefreshMailList();
    ASSERT_EQ(panel->ListView3()->topLevelItemCount(), 3);
    EXPECT_EQ(status.text, "Incoming: You have 1 urgent message(s)!");
    EXPECT_EQ(status.color, QColor(255, 0, 0));
    EXPECT_TRUE(status.bold);
    // The key is the mail that came last, whatever its state.
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0], "You have 2 new message(s) and 1 urgent! [i3.tqm]");
    // The icons are gathered by file name, so this check does not depend on row order.
    QMap<QString, int> icons;
    for (int i = 0; i < 3; ++i)
        icons[keys()[i]] = panel->ListView3()->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt();
    EXPECT_EQ(icons["i1.tqm"], MailListing::IconUnread);
    EXPECT_EQ(icons["i2.tqm"], MailListing::IconUrgent);
    EXPECT_EQ(icons["i3.tqm"], MailListing::IconRead);
    EXPECT_EQ(column(1), QStringList(3, "bob"));
    EXPECT_EQ(column(4), QStringList(3, "Hi"));

    // The same folder again: no second popup.
    panel->RefreshMailList();
    EXPECT_EQ(popups.size(), 1);
    // All read, then a new one: a popup again.
    for (const char* n : {"i1.tqm", "i2.tqm"})
        received(n, true, false);
    // Once nothing is unread the remembered count drops to 0, so the next unread mail counts as a
    // change and raises a new popup.
    panel->RefreshMailList();
    EXPECT_EQ(panel->lastUnreadCount(), 0);
    received("i4.tqm", false, false);
    panel->RefreshMailList();
    ASSERT_EQ(popups.size(), 2);
    EXPECT_EQ(popups[1], "You have 1 new message(s) [i4.tqm]");
    EXPECT_TRUE(opened.isEmpty()); // DisplayMail is off by default
}

TEST_F(MailPanel, ThePopupOfANewMailOpensThatMail) {
    // Fifteen read mails, i1 to iF; the one that comes next is i10, which sorts before most.
    for (int n = 1; n <= 15; ++n)
        received(telvora::MailFiles::receivedName(n, true), true, false);
    panel->RefreshMailList();
    EXPECT_TRUE(popups.isEmpty());
    received("i10.tqm", false, false);
    panel->RefreshMailList();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0], "You have 1 new message(s) [i10.tqm]");
    // Listed by name, the same at every listing.
    QStringList sorted = keys();
    sorted.sort();
    EXPECT_EQ(keys(), sorted);
    // Fifteen read mails plus i10 make sixteen rows.
    EXPECT_EQ(keys().size(), 16);
}

// With DisplayMail on, each unread mail is opened, urgent or not, and the read one is not.
// PopupMail off stops the popup.
TEST_F(MailPanel, SettingsOpenEveryUnreadMailOrSilenceThePopup) {
    ctx.settings().WriteSetting("Settings", "DisplayMail", "T");
    ctx.settings().WriteSetting("Settings", "PopupMail", "F");
    received("i1.tqm", false, false);
    received("i2.tqm", true, false);
    received("i3.tqm", false, true);
    panel->RefreshMailList();
    opened.sort();
    EXPECT_EQ(opened, (QStringList{"i1.tqm", "i3.tqm"}));
    EXPECT_TRUE(popups.isEmpty());
}

TEST_F(MailPanel, FolderButtonsSwitchBetweenReceivedOutgoingAndAnnouncements) {
    received("i1.tqm", false, false);
    // The outgoing line gives the recipient first and then a subject. On the outgoing page the
    // subject column shows the whole remaining text, and column 2 shows "-".
    ASSERT_TRUE(
        TextCodec::writeLines(mailPath("o1.tqm"), {"carol 3 Urgent:Meeting:48:E", "x", ""}));
    panel->show();
    QTest::mouseClick(panel->MailBtn(1), Qt::LeftButton);
    EXPECT_EQ(panel->MailView, frmMailPanel::Outgoing);
    EXPECT_EQ(panel->ListView3()->headerItem()->text(1), "To");
    EXPECT_EQ(column(1), QStringList{"carol"});
    EXPECT_EQ(column(2), QStringList{"-"});
    EXPECT_EQ(column(4), QStringList{"Urgent:Meeting:48:E"});
    EXPECT_EQ(status.text, "Outgoing: There are no new messages");
    // Returns an invalid color when the button does not fill its background, so an unstyled button
    // fails the comparison.
    const auto fill = [](const QWidget* button) {
        return button->autoFillBackground() ? button->palette().color(button->backgroundRole())
                                            : QColor();
    };
    // The chosen folder's button gets the darker fill and the other button the lighter one.
    EXPECT_EQ(fill(panel->MailBtn(1)), QColor(175, 181, 243));
    EXPECT_EQ(fill(panel->MailBtn(0)), QColor(234, 242, 249));

    // The announcements button shows the announcement page in place of the list and sets the view
    // back to Incoming. The status then counts the received mail again.
    QTest::mouseClick(panel->MailBtn(2), Qt::LeftButton);
    EXPECT_TRUE(panel->picAnn()->isVisible());
    EXPECT_FALSE(panel->ListView3()->isVisible());
    EXPECT_EQ(panel->MailView, frmMailPanel::Incoming);
    EXPECT_EQ(panel->ListView3()->headerItem()->text(1), "From");
    EXPECT_EQ(status.text, "Incoming: You have 1 new messages(s)");
}

// The selection is kept by row number across refreshes. The double-click opens the second row's
// file and leaves row 1 current. After the refresh with a single file, row 1 no longer exists and
// nothing is selected.
TEST_F(MailPanel, TheSelectionStaysByPositionAndViewingRefreshes) {
    received("i1.tqm", false, false);
    received("i2.tqm", false, false);
    panel->RefreshMailList();
    panel->ListView3()->setCurrentItem(panel->ListView3()->topLevelItem(1));
    const QString second = keys().at(1);
    panel->ListView3_DblClick();
    EXPECT_EQ(opened, QStringList{second});
    EXPECT_EQ(panel->ListView3()->currentItem(), panel->ListView3()->topLevelItem(1));
    QFile::remove(mailPath("i1.tqm"));
    QFile::remove(mailPath("i2.tqm"));
    received("i3.tqm", false, false);
    panel->RefreshMailList();
    EXPECT_EQ(panel->ListView3()->selectedItems().size(), 0); // position 2 is gone
}

TEST_F(MailPanel, DeletingAsksCancelsTransfersAndKeepsPartialMail) {
    received("i1.tqm", false, false);
    received("i2.tqm", false, false);
    // i3.ml is a received file without the .tqm ending and o1.tqm is outgoing; erasing all
    // incoming mail leaves both of them.
    ASSERT_TRUE(TextCodec::writeLines(mailPath("i3.ml"), {"OTM Orrin Telvora Mail v1.0"}));
    ASSERT_TRUE(TextCodec::writeLines(mailPath("o1.tqm"), {"bob 1 Hi", "x", ""}));
    panel->RefreshMailList();
    panel->ListView3()->setCurrentItem(panel->ListView3()->topLevelItem(0));
    const QString first = keys().at(0);

    // No keeps the file and cancels no transfer. Yes deletes it and calls CancelMailSend once. The
    // single-message box also uses the title "Erase all".
    prompts.script(PromptAnswer::No);
    panel->mnuDelMsg_Click();
    EXPECT_TRUE(QFile::exists(mailPath(first)));
    EXPECT_EQ(cancels, 0);
    prompts.script(PromptAnswer::Yes);
    panel->mnuDelMsg_Click();
    EXPECT_FALSE(QFile::exists(mailPath(first)));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(prompts.asked().back().text, "Do you really want to erase this message?");
    EXPECT_EQ(prompts.asked().back().title, "Erase all");

    prompts.script(PromptAnswer::Yes);
    panel->mnuDelAll_Click();
    EXPECT_EQ(prompts.asked().back().text, "Do you really want to erase all incoming messages?");
    EXPECT_EQ(QDir(ctx.path("Mail")).entryList({"i*", "o*"}, QDir::Files, QDir::Name),
              (QStringList{"i3.ml", "o1.tqm"}));
    EXPECT_EQ(panel->ListView3()->topLevelItemCount(), 0);
}

// A received file that is no mail it can read is listed as such, every time, without a box:
// a listing that stopped at it (or asked about it at every refresh) would hide the rest.
TEST_F(MailPanel, ADamagedMailIsListedAsSuchWithoutABox) {
    struct Case {
        const char* what;
        QStringList lines;
    } cases[] = {
        {"header cut short", {"OTM Orrin Telvora Mail v1.0", "x"}},
        {"a body without its header", {"line one", "", "", "-- EOF --"}},
        {"a header line without its colon",
         {"OTM Orrin Telvora Mail v1.0", "From bob", "a", "b", "c", "", "body"}},
        {"empty", {}},
    };
    // Each case overwrites i1, and the folder is listed twice to show that the second refresh also
    // asks nothing and still lists both files.
    for (const Case& c : cases) {
        ASSERT_TRUE(TextCodec::writeLines(mailPath("i1.tqm"), c.lines));
        received("i2.tqm", false, false);
        for (int refresh = 0; refresh < 2; ++refresh) {
            panel->RefreshMailList();
            EXPECT_TRUE(prompts.asked().empty()) << c.what;
            QStringList rows;
            for (int i = 0; i < panel->ListView3()->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = panel->ListView3()->topLevelItem(i);
                rows << item->data(0, Qt::UserRole).toString() + " " +
                            item->data(0, Qt::UserRole + 1).toString() + " " + item->text(4);
            }
            // Sorting makes the check independent of listing order. The damaged file gets icon 4
            // and a subject that names the damage.
            rows.sort();
            EXPECT_EQ(rows, (QStringList{"i1.tqm 4 (damaged: not a readable mail)", "i2.tqm 1 Hi"}))
                << c.what;
            // Only the readable one is new mail.
            EXPECT_EQ(status.text, "Incoming: You have 1 new messages(s)") << c.what;
        }
    }
}

TEST_F(MailPanel, TheCurrentActionFollowsTheTransferOnItsOwnLine) {
    // The transport replaces the CancelRecorder as mail manager before a fresh panel is built, so
    // that panel follows this transport. The empty sendToBot stops the commands from sending
    // anything.
    auto transport = std::make_unique<telvora::MailTransport>(ctx);
    telvora::MailTransport* t = transport.get();
    t->sendToBot = [](const QString&) {};
    ctx.setMailManager(std::move(transport));
    frmMailPanel fresh(ctx);
    const QLabel* caption = fresh.findChild<QLabel*>("Label6");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Current action: ");
    EXPECT_EQ(fresh.Label7()->text(), "Idle");
    EXPECT_TRUE(fresh.progress()->isHidden());
    // START shows the receiving text and the progress bar. DUMP sets the bar to MailProgress
    // rounded. NOMAIL ends with the finished text.
    t->HandleMailCmd("START carol 2026/12/14_10:00 4 77 Subject");
    EXPECT_EQ(fresh.Label7()->text(), "Receiving message");
    EXPECT_FALSE(fresh.progress()->isHidden());
    t->HandleMailCmd("DUMP line one");
    EXPECT_EQ(fresh.progress()->value(), qRound(t->MailProgress));
    t->HandleMailCmd("NOMAIL");
    EXPECT_EQ(fresh.Label7()->text(), "Finished receiving messages");
    // The main window's status line is the mail list's counts alone.
    EXPECT_TRUE(status.text.isEmpty()) << status.text.toStdString();
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set it saves a picture of the page.
TEST_F(MailPanel, Screenshot) {
    // The test is skipped unless the variable names a folder. The waits let the page paint before
    // each grab.
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    received("i1.tqm", true, false, "Lunch on Friday");
    received("i2.tqm", false, true, "Meeting moved to 10:00");
    received("i3.tqm", false, false, "Photos from the mast");
    panel->RefreshMailList();
    panel->resize(640, 360);
    panel->show();
    QTest::qWait(200);
    EXPECT_TRUE(panel->grab().save(dir + "/mail-panel.png"));
    // A received file that cannot be read as a mail, listed as such.
    ASSERT_TRUE(TextCodec::writeLines(mailPath("i4.tqm"), {"line one", "", "-- EOF --"}));
    panel->RefreshMailList();
    QTest::qWait(200);
    EXPECT_TRUE(panel->grab().save(dir + "/mail-panel-damaged.png"));
}

} // namespace
