// The main window with its Messages page and the mail exchange, as the start routine puts them
// together, on real mail files in a throw-away messenger folder; what the exchange sends to the
// bot is recorded. The bot's replies come in as the main window's CTCP handling hands them on.
#include "messenger/main/Form1.h"

#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailTransport.h"
#include "messenger/mail/frmMailPanel.h"
#include "messenger/mail/frmViewMail.h"
#include "messenger/main/MailWindows.h"
#include "messenger/main/MessengerWindows.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"

using platform::ui::PromptAnswer;
using telvora::Form1;
using telvora::frmMailPanel;
using telvora::frmViewMail;

namespace {

// Builds the window the way the start routine would, on a fresh messenger folder. Members are
// built in declaration order: `home` comes before `ctx`, so the context's folders are made under
// the test home, and `w` is built from an already constructed `ctx`. The constructor then links
// `ctx` and `w` through the main window slot and attaches the mail panel.
class MainWindowMail : public ::testing::Test {
protected:
    // The folders exist before anything is installed. The panel is attached only once the
    // transport and mail windows are installed and the window slot points at `w`.
    MainWindowMail() {
        ctx.ensureFolders();
        telvora::installMailTransport(ctx);
        telvora::installMailWindows(ctx);
        ctx.mainWindowSlot() = &w;
        telvora::attachMailPanel(ctx, w);
        // Replaces the transport's way out to the bot. Every text the exchange would send lands in
        // `sent`, where tests read it and clear it between steps.
        transport().sendToBot = [this](const QString& text) { sent << text; };
    }

    // Dereferences what `installMailTransport` stored in the context, so this is only usable after
    // the constructor has run.
    telvora::MailTransport& transport() { return *telvora::mailTransport(ctx); }
    // The panel is found as a child of `w` because `attachMailPanel` put it there. The result is
    // dereferenced without a null check.
    frmMailPanel& panel() { return *w.findChild<frmMailPanel*>(); }
    // Feeds one reply line to the transport's command handler as if the bot had sent it.
    void bot(const QString& reply) { transport().HandleMailCmd(reply); }
    // Writes an incoming mail file under Mail/: the header block, an optional "Priority: High"
    // line when urgent, then a blank line, the body, a blank line and the end marker. An ASSERT
    // here only leaves this helper, so the calling test goes on.
    void received(const QString& name, bool urgent) {
        QStringList lines{"OTM Orrin Telvora Mail v1.0", "From: bob",
                          "Received Date: 14.12.2026 10:00", "Sent Date: 2026/12/14 09:58",
                          "Subject: Hi"};
        if (urgent)
            lines << "Priority: High";
        lines << ""
              << "body"
              << ""
              << "-- EOF --";
        ASSERT_TRUE(telvora::TextCodec::writeLines(ctx.path("Mail/" + name), lines));
    }
    // Every label of the window that shows a mail count.
    QStringList countLines() const {
        // Collects every label whose text looks like a mail count. Tests expect exactly one entry,
        // so a second label showing the counts would make the list longer and fail them.
        QStringList out;
        for (const QLabel* label : w.findChildren<QLabel*>())
            if (label->text().contains("new messages") || label->text().contains("urgent"))
                out << label->text();
        return out;
    }
    // Looked up by object name. It can be null, which the counts test asserts against first.
    QLabel* statusLabel() const { return w.findChild<QLabel*>(QStringLiteral("Label9")); }
    QStringList keys() {
        // The keys are the Qt::UserRole data of column 0 of each top-level row, in list order. For
        // these mails that is the file name, such as "i1.tqm".
        QStringList out;
        for (int i = 0; i < panel().ListView3()->topLevelItemCount(); ++i)
            out << panel().ListView3()->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
    void select(const QString& key) {
        QTreeWidget* list = panel().ListView3();
        // The row index comes from `keys()`, so a key that is not listed fails the ASSERT. That
        // ASSERT returns only from this helper.
        const qsizetype row = keys().indexOf(key);
        ASSERT_GE(row, 0) << key.toStdString();
        list->setCurrentItem(list->topLevelItem(int(row)));
    }
    // The viewers still open once those that closed themselves are gone.
    QList<frmViewMail*> viewers() {
        // A zero wait runs pending events; flushing DeferredDelete then destroys viewers that
        // scheduled their own deletion. Only visible viewers are counted after that.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<frmViewMail*> out;
        for (frmViewMail* v : w.findChildren<frmViewMail*>())
            if (v->isVisible())
                out << v;
        return out;
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    Form1 w{ctx};
    QStringList sent;
};

} // namespace

TEST_F(MainWindowMail, ADeliveredMailShowsTheReceivedMailWithoutTakingThePageAway) {
    // Every page except Messages. A finished delivery must leave whichever page is showing in
    // place.
    const int pages[] = {Form1::UsersPage, Form1::WindowsPage, Form1::ChannelsPage};
    int number = 0;
    for (const int page : pages) {
        w.tabs().setCurrentIndex(page);
        // Switches the panel to Outgoing first, so the later switch back to Incoming can be seen.
        panel().MailBtn_Click(frmMailPanel::Outgoing);
        // Numbers the files o1.tqm, o2.tqm and o3.tqm, so each round sends its own file.
        const QString name = QStringLiteral("o%1.tqm").arg(++number);
        ASSERT_TRUE(
            telvora::TextCodec::writeLines(ctx.path("Mail/" + name), {"carol 1 Hi", "x", ""}));
        transport().SendMail(name);
        // The bot's three answers, in this order, make up one complete delivery.
        bot("SENDOK");
        bot("OK");
        bot("SENTDONE");
        ASSERT_TRUE(sent.contains("MAIL SENT carol x")) << sent.join('\n').toStdString();
        // Cleared so the next round's check sees only its own sends.
        sent.clear();
        EXPECT_EQ(w.tabs().currentIndex(), page);
        EXPECT_EQ(panel().MailView, frmMailPanel::Incoming) << page;
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MainWindowMail, TheCountsKeepTheirLineAndTheExchangeWritesOnlyItsOwn) {
    ASSERT_NE(statusLabel(), nullptr);
    QLabel* action = panel().Label7();
    EXPECT_EQ(w.mailStatusText(), "No new messages");
    EXPECT_EQ(action->text(), "Idle");
    received("iA0.tqm", false);
    // The mail list's refresh writes the counts.
    panel().MailBtn_Click(frmMailPanel::Incoming);
    EXPECT_EQ(w.mailStatusText(), "Incoming: You have 1 new messages(s)");
    EXPECT_EQ(countLines(), QStringList{"Incoming: You have 1 new messages(s)"});

    // The exchange's progress goes to its own line; the counts change with the listing after
    // the mail is complete.
    bot("START carol 2026/12/14_10:00 1 77 Lunch");
    // The progress line changes, but the count line keeps the old listing until DONE.
    EXPECT_EQ(action->text(), "Receiving message");
    EXPECT_EQ(w.mailStatusText(), "Incoming: You have 1 new messages(s)");
    bot("DUMP one");
    bot("DONE");
    EXPECT_EQ(action->text(), "Waitting for next message...");
    EXPECT_EQ(w.mailStatusText(), "Incoming: You have 2 new messages(s)");
    EXPECT_EQ(countLines(), QStringList{"Incoming: You have 2 new messages(s)"});

    // An urgent unread mail's bold red line stays through an idle poll and the bot's answers.
    received("iB0.tqm", true);
    panel().RefreshMailList();
    const auto expectUrgentLine = [this](const char* after) {
        EXPECT_EQ(w.mailStatusText(), "Incoming: You have 1 urgent message(s)!") << after;
        EXPECT_EQ(statusLabel()->palette().color(QPalette::WindowText), QColor(255, 0, 0)) << after;
        EXPECT_TRUE(statusLabel()->font().bold()) << after;
    };
    expectUrgentLine("the listing");
    sent.clear();
    // A poll with nothing pending sends exactly "MAIL 0 0".
    transport().CheckRCVMail();
    ASSERT_EQ(sent, QStringList{"MAIL 0 0"});
    bot("NOMAIL");
    EXPECT_EQ(action->text(), "Finished receiving messages");
    expectUrgentLine("NOMAIL");
    bot("SENDWAIAT");
    EXPECT_EQ(action->text(), "Message server busy. Checking messages");
    expectUrgentLine("SENDWAIAT");
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MainWindowMail, AnErasedMailLeavesTheListAndNothingOpensItAgain) {
    for (const char* name : {"i1.tqm", "i2.tqm", "i3.tqm"})
        received(name, false);
    panel().RefreshMailList();
    ASSERT_EQ(keys(), (QStringList{"i1.tqm", "i2.tqm", "i3.tqm"}));

    // Erased from its viewer: the row goes with the file.
    select("i1.tqm");
    panel().ListView3_DblClick();
    QList<frmViewMail*> open = viewers();
    ASSERT_EQ(open.size(), 1);
    // The scripted Yes answers the one confirmation the erase asks for, which is checked below.
    prompts.script(PromptAnswer::Yes);
    // On this viewer, picture button 1 is the one that erases the mail.
    open.at(0)->pic_Click(1);
    EXPECT_FALSE(QFile::exists(ctx.path("Mail/i1.tqm")));
    EXPECT_EQ(keys(), (QStringList{"i2.tqm", "i3.tqm"}));
    EXPECT_TRUE(viewers().isEmpty());
    ASSERT_EQ(prompts.asked().size(), 1u);
    prompts.clear();

    // Reaches the mail the way a popup click does, through the DisplayMail service, without going
    // through the list.
    const std::function<void(const QString&)> popupClick = [this](const QString& name) {
        telvora::MessengerServices::run(ctx.services().DisplayMail, name);
    };
    const std::function<void(const QString&)> rowDoubleClick = [this](const QString& name) {
        select(name);
        panel().ListView3_DblClick();
    };
    // `ask` is a reference to the two std::function locals above, which outlive this array.
    const struct {
        const char* what;
        const char* name;
        bool goneSinceListed; // the file goes here, the page still listing it
        const std::function<void(const QString&)>& ask;
    } rows[] = {
        {"the popup of the mail erased from its viewer", "i1.tqm", false, popupClick},
        {"a popup for a listed mail that is gone", "i2.tqm", true, popupClick},
        {"a double-click on a listed mail that is gone", "i3.tqm", true, rowDoubleClick},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString name = QString::fromLatin1(row.name);
        // The file is removed behind the page's back while the list still shows its row.
        if (row.goneSinceListed) {
            ASSERT_TRUE(keys().contains(name));
            ASSERT_TRUE(QFile::remove(ctx.path("Mail/" + name)));
        }
        row.ask(name);
        // Nothing opens, no box, and the list no longer offers it.
        EXPECT_TRUE(viewers().isEmpty());
        // The streamed `front()` is only evaluated when the expectation fails, that is when
        // `asked()` is not empty.
        EXPECT_TRUE(prompts.asked().empty()) << prompts.asked().front().text.toStdString();
        EXPECT_FALSE(keys().contains(name));
        prompts.clear();
    }
    // After the three rounds, all three rows have gone.
    EXPECT_TRUE(keys().isEmpty());
}
