// The mail viewer on real files: what it shows, the read mark, the names it refuses, Reply and
// Erase.
#include "messenger/mail/frmViewMail.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "platform/ui/RichTextBox.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using platform::ui::PromptAnswer;
using telvora::frmViewMail;
using telvora::TextCodec;

namespace {

class MailViewer : public ::testing::Test {
protected:
    MailViewer() {
        // The folders are made first so that the Mail folder that path() points into exists before
        // write() puts files there.
        ctx.ensureFolders();
        // Reply's request is caught here as four entries in composed: recipient, body, "rtf" or
        // "plain", and subject. The Reply test compares that list.
        ctx.services().StartSend = [this](const QString& to, const QString& body, bool rtf,
                                          const QString& subject) {
            composed << to << body << (rtf ? "rtf" : "plain") << subject;
        };
    }
    QString path(const QString& name) const { return ctx.path("Mail/" + name); }
    // Builds a received mail: the signature line, From, Received Date, Sent Date and Subject, an
    // optional "Priority: High", a blank line, the body, a blank line and the EOF marker. A failed
    // write only returns from this helper, not from the calling test.
    void write(const QString& name, const QStringList& body, bool urgent = false) {
        QStringList lines{"OTM Orrin Telvora Mail v1.0", "From: bob",
                          "Received Date: 14.12.2026 10:00", "Sent Date: 2005/01/21_12:00",
                          "Subject: Hi"};
        if (urgent)
            lines << "Priority: High";
        lines << "" << body << ""
              << "-- EOF --";
        ASSERT_TRUE(TextCodec::writeLines(path(name), lines));
    }
    // Reads a mail back from disk as lines, so tests can see what the viewer wrote, such as the
    // read mark inserted as the second line.
    QStringList lines(const QString& name) const {
        QString text;
        TextCodec::readFile(path(name), &text);
        return TextCodec::splitLines(text);
    }
    // A viewer that is gone or hidden after DisplayFile.
    bool refused(const QString& name) {
        QPointer<frmViewMail> v = new frmViewMail(ctx);
        v->DisplayFile(name);
        // shown is taken before the event loop turns, because afterwards the viewer may already be
        // deleted. The v check covers DisplayFile deleting it at once.
        const bool shown = v && v->isVisible();
        QTest::qWait(0);
        // Any deleteLater the viewer queued runs here, so a refused name must leave the viewer
        // both hidden and deleted, which the QPointer reports as null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !shown && v.isNull();
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QStringList composed;
};

TEST_F(MailViewer, ShowsTheMailAndMarksItRead) {
    write("i1F.tqm", {"a[#n]<b>b</b>"}, true);
    auto* v = new frmViewMail(ctx);
    v->DisplayFile("i1F.tqm");
    ASSERT_TRUE(v->isVisible());
    // The Sent Date is shown with its underscore turned into a space: "2005/01/21_12:00" becomes
    // "2005/01/21 12:00".
    EXPECT_EQ(v->windowTitle(), "Message from bob, sent at 2005/01/21 12:00");
    EXPECT_EQ(v->Text1()->text(), "bob");
    EXPECT_EQ(v->Text2()->text(), "Hi");
    EXPECT_TRUE(v->urgentShown());
    // wasRead gives the state before this opening, while the mark itself is written to the file
    // now.
    EXPECT_FALSE(v->wasRead());
    // A peer's text is plain text: the markup shows as typed.
    EXPECT_EQ(v->RichTextBox1()->toPlainText(), "a\n<b>b</b>");
    EXPECT_EQ(lines("i1F.tqm").value(1), "Readed: yes");
    v->close();

    auto* again = new frmViewMail(ctx);
    again->DisplayFile("i1F.tqm");
    EXPECT_TRUE(again->wasRead());
    // A second opening finds the mark and does not add another one.
    EXPECT_EQ(lines("i1F.tqm").filter("Readed").size(), 1);
    again->close();
}

TEST_F(MailViewer, OnlyACompleteReceivedMailOfTheMailFolderIsOpened) {
    write("i1.tqm", {"x"});
    ASSERT_TRUE(TextCodec::writeLines(path("o1.tqm"), {"bob 1 Hi", "x", ""}));
    ASSERT_TRUE(TextCodec::writeLines(ctx.path("secret.tqm"), {"OTM Orrin Telvora Mail v1.0"}));
    // Refused here: an outgoing-format file, a path out of the Mail folder, wrong extensions, an
    // empty name and an absolute path.
    for (const char* name : {"o1.tqm", "../secret.tqm", "i1.ml", "M00012.mail", "", "/etc/passwd"})
        EXPECT_TRUE(refused(QString::fromLatin1(name))) << name;
    // An outgoing file with a received-mail name is still no received mail, and stays as it was.
    ASSERT_TRUE(TextCodec::writeLines(path("i2.tqm"), {"bob 1 Hi", "x", ""}));
    EXPECT_TRUE(refused("i2.tqm"));
    EXPECT_EQ(lines("i2.tqm"), (QStringList{"bob 1 Hi", "x", ""}));
    // No .tmp file is left, so no read-mark rewrite was started on the refused file.
    EXPECT_FALSE(QFile::exists(path("i2.tqm.tmp")));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MailViewer, ReplyQuotesTheMailAndEraseAsksFirst) {
    write("i1.tqm", {"a[#n]b"});
    auto* v = new frmViewMail(ctx);
    v->DisplayFile("i1.tqm");
    // Button 0 is Reply. [#n] splits the body into lines, and each line is quoted with "> " after
    // two CRLFs and a header line. The subject gets "RE: ".
    v->pic_Click(0);
    EXPECT_EQ(
        composed,
        (QStringList{"bob",
                     "\r\n\r\nOriginal Message from bob, sent at 2005/01/21 12:00\r\n> a\r\n> b",
                     "plain", "RE: Hi"}));

    QPointer<frmViewMail> e = new frmViewMail(ctx);
    e->DisplayFile("i1.tqm");
    // A No answer keeps both the file and the window. Only Yes erases.
    prompts.script(PromptAnswer::No);
    e->pic_Click(1);
    EXPECT_TRUE(QFile::exists(path("i1.tqm")));
    EXPECT_TRUE(e->isVisible());
    prompts.script(PromptAnswer::Yes);
    e->pic_Click(1);
    EXPECT_FALSE(QFile::exists(path("i1.tqm")));
    EXPECT_EQ(prompts.asked().back().title, "Erase");
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set it saves a picture of the viewer.
TEST_F(MailViewer, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    write("i1.tqm",
          {"Hello Alice,[#n][#n]the antenna on the north mast is up again. Could you check the "
           "link from your node tonight?[#n][#n]Bob"},
          true);
    auto* v = new frmViewMail(ctx);
    v->DisplayFile("i1.tqm");
    // The pause gives the window time to lay out and paint before grab().
    QTest::qWait(200);
    EXPECT_TRUE(v->grab().save(dir + "/mail-viewer.png"));
    v->close();
}

} // namespace
