// The send dialog offscreen: the wait for a peer's address, the recent targets, the file list
// and its Send rule, and the refusal while another transfer runs; the sending window's look.
#include "messenger/mail/frmSendFile.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/PeerAddressWait.h"
#include "messenger/mail/TransferProgressView.h"
#include "messenger/mail/frmTransferStatus.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/TransferPeer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::frmSendFile;
using testsupport::waitUntil;

namespace {

// Dialogs are heap objects watched through QPointer because they delete themselves on Send or
// abort. started collects each transfer a dialog would begin.
class SendDialog : public ::testing::Test {
protected:
    // The timer scale is set before the dialog is built. startTransfer is replaced, so Send only
    // records "host <- file, file" and opens no connection.
    QPointer<frmSendFile> open(double timerScale = 1.0) {
        ctx.setTimerScale(timerScale);
        QPointer<frmSendFile> d = new frmSendFile(ctx);
        d->startTransfer = [this](const QStringList& files, const QString& host) {
            started << host + " <- " + files.join(", ");
        };
        return d;
    }
    // A dialog that has closed for good is deleted through the deferred-delete queue; flushing
    // that queue here lets the QPointer turn null at once.
    static bool gone(QPointer<frmSendFile>& d) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return d.isNull();
    }
    // The recent-targets setting, in which each entry ends in '|'.
    QString stored() { return ctx.settings().ReadSetting("Storage", "SendList", {}); }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QStringList started;
};

TEST_F(SendDialog, ResolvingWaitsForTheAwaitedPeersAddressOrTimesOut) {
    telvora::PeerAddressWait& wait = ctx.peerAddressWait();
    {
        QPointer<frmSendFile> d = open(0.01); // the 5 s wait is 50 ms
        // The last argument asks for the nick's address. The combo shows a placeholder and stays
        // disabled, and Send stays off until an address arrives.
        d->SendData("bob", "/tmp/a.txt", false, true);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Text1()->currentText(), "(Resolving...)");
        EXPECT_FALSE(d->Text1()->isEnabled());
        EXPECT_FALSE(d->Command4()->isEnabled()); // nothing to send to yet
        // The wait compares nicks without regard to case, so "BOB" matches "bob".
        EXPECT_TRUE(wait.awaits("BOB"));
        EXPECT_FALSE(wait.awaits("carol")); // a GIP from another nick changes nothing
        // No address arrives. When Timer1 stops, the placeholder is cleared, the combo is editable
        // again and the wait is over.
        EXPECT_TRUE(waitUntil([&] { return !d->Timer1().isActive(); }));
        EXPECT_EQ(d->Text1()->currentText(), "");
        EXPECT_TRUE(d->Text1()->isEnabled());
        EXPECT_FALSE(wait.AwaitingPeerAddress());
        d->close();
    }
    {
        QPointer<frmSendFile> d = open();
        d->SendData("bob", "/tmp/a.txt", false, true);
        // An address for the awaited nick fills the combo, stops the timer and enables Send.
        wait.ResolveIP("127.0.0.3"); // the main window's handling of bob's GIP
        EXPECT_EQ(d->Text1()->currentText(), "127.0.0.3");
        EXPECT_TRUE(d->Text1()->isEnabled());
        EXPECT_FALSE(d->Timer1().isActive());
        EXPECT_TRUE(d->Command4()->isEnabled());
        EXPECT_FALSE(wait.AwaitingPeerAddress());
        // Abort ends a wait too.
        d->SendData("carol", "", false, true);
        d->Command5_Click();
        EXPECT_FALSE(wait.AwaitingPeerAddress());
        EXPECT_TRUE(gone(d));
    }
}

TEST_F(SendDialog, RecentTargetsAreKeptOnceNewestFirstAndCapped) {
    // Entries are matched whole, so "abc" counts as new beside "xabc". A new target goes first,
    // and a known one leaves the order unchanged.
    struct Case {
        const char* what;
        QString before;
        QString target;
        QString after;
    } cases[] = {
        {"the first target", "", "abc", "abc|"},
        {"abc after xabc is an entry of its own", "xabc|", "abc", "abc|xabc|"},
        {"a known target keeps its place", "a|b|c|", "b", "a|b|c|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frmSendFile::rememberTarget(c.before, c.target), c.after) << c.what;
    // With 25 entries stored, only the first 21 are read, and storing "new" on top of them also
    // leaves 21 entries.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QString("h%1").arg(i);
    const QString stored25 = many.join('|') + '|';
    EXPECT_EQ(frmSendFile::recentTargets(stored25), many.mid(0, 21));
    EXPECT_EQ(frmSendFile::rememberTarget(stored25, "new").count('|'), 21);
    // An empty entry ends the reading, so "b" after it is never listed.
    EXPECT_EQ(frmSendFile::recentTargets("a||b|"), QStringList{"a"});

    // Through the dialog: Send stores the target and hands the files over.
    ctx.settings().WriteSetting("Storage", "SendList", "xabc|");
    QPointer<frmSendFile> d = open();
    EXPECT_EQ(d->Text1()->count(), 1);
    d->SendData("abc", "/tmp/one.txt", false, false);
    QTest::mouseClick(d->Command4(), Qt::LeftButton);
    EXPECT_EQ(started, QStringList{"abc <- /tmp/one.txt"});
    EXPECT_EQ(stored(), "abc|xabc|");
    EXPECT_TRUE(gone(d));
}

TEST_F(SendDialog, TheFileListAndTheSendRule) {
    QPointer<frmSendFile> d = open();
    QStringList picks = {"/data/a b.txt", "", "/data/c.bin"};
    // chooseFile replaces the file dialog. Each click takes the next pick, and the empty pick
    // stands for a cancelled choice.
    d->chooseFile = [&picks] { return picks.takeFirst(); };
    d->SendData("", "", false, false);
    EXPECT_FALSE(d->Command4()->isEnabled());
    d->Command1_Click(); // a file, but no target yet
    EXPECT_FALSE(d->Command4()->isEnabled());
    // Send needs both a file and a non-empty target, and typing the address is enough to enable
    // it.
    d->Text1()->setEditText("127.0.0.2");
    EXPECT_TRUE(d->Command4()->isEnabled());
    d->Command1_Click(); // cancelled: nothing changes
    d->Command1_Click();
    EXPECT_EQ(d->fileList(), QStringList({"/data/a b.txt", "/data/c.bin"}));
    // The list shows the file name only, while fileList keeps the full paths in the order they
    // were added.
    EXPECT_EQ(d->List1()->item(0)->text(), "a b.txt");
    d->Command2_Click(); // nothing selected: nothing removed
    EXPECT_EQ(d->List1()->count(), 2);
    // Removal takes the selected row; with no current row, Command2 does nothing.
    d->List1()->setCurrentRow(0);
    d->Command2_Click();
    EXPECT_EQ(d->fileList(), QStringList{"/data/c.bin"});
    d->List1()->setCurrentRow(0);
    d->Command2_Click(); // the only file: Send is off
    EXPECT_FALSE(d->Command4()->isEnabled());
    // SendData on a dialog with files starts the list afresh.
    d->SendData("x", "/data/z", false, false);
    d->SendData("x", "", false, false);
    EXPECT_TRUE(d->fileList().isEmpty());
    EXPECT_EQ(d->List1()->count(), 0);
    d->close();
}

TEST_F(SendDialog, SendWhileAnotherTransferRunsIsRefused) {
    // The global flag marks another transfer as running. With autoSend set, SendData tries to send
    // at once and gets the refusal prompt; it starts nothing and keeps the dialog and its file.
    ctx.globals().TransferInProgress = true;
    QPointer<frmSendFile> d = open();
    d->SendData("127.0.0.2", "/tmp/a", true, false); // autoSend
    EXPECT_TRUE(prompts.sawText("another file transfer is in progress"));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(gone(d));
    EXPECT_EQ(d->fileList(), QStringList{"/tmp/a"});
    d->close();
}

TEST_F(SendDialog, TheSendingWindowClosesItselfOnceEverythingArrived) {
    // The peer plays the receiver, and the port setting points the sending window at it before
    // SendList starts.
    testsupport::TransferPeer peer;
    ASSERT_TRUE(peer.listen());
    ctx.settings().WriteSetting("Settings", "FileTransferPort", QString::number(peer.port()));
    const QString path = home.writeFile("note.txt", "hello");
    QPointer<telvora::frmTransferStatus> status = new telvora::frmTransferStatus(ctx);
    status->SendList({path}, "127.0.0.1");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->windowTitle(), "File Transfering");
    ASSERT_TRUE(peer.waitForConnection());
    // Each frame the window sends is answered in turn. After 'F' and 'A', the window closes itself
    // and clears TransferInProgress.
    ASSERT_TRUE(peer.waitFor('C'));
    peer.sendFrame('W');
    ASSERT_TRUE(peer.waitFor('S'));
    peer.sendFrame('G', "1");
    ASSERT_TRUE(peer.waitFor('D'));
    peer.sendFrame('F');
    peer.sendFrame('A');
    // Deletion is deferred, so each poll flushes pending deletes before it checks the pointer.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return status.isNull();
    }));
    EXPECT_FALSE(ctx.globals().TransferInProgress);
    // The window also closes its connection to the peer.
    EXPECT_TRUE(peer.waitForClose());
}

TEST_F(SendDialog, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    // Two recent targets fill the combo for the picture.
    ctx.settings().WriteSetting("Storage", "SendList", "127.0.0.3|node12.lindevar.net|");
    QPointer<frmSendFile> d = open();
    d->SendData("127.0.0.3", "/home/member/antenna survey.pdf", false, false);
    QTest::qWait(100);
    EXPECT_TRUE(d->grab().save(dir + "/send-file-dialog.png"));
    d->close();

    // The sending window half-way through the first of two files.
    testsupport::TransferPeer peer;
    ASSERT_TRUE(peer.listen());
    ctx.settings().WriteSetting("Settings", "FileTransferPort", QString::number(peer.port()));
    const QString path = home.writeFile("antenna survey.pdf", QByteArray(4000, 'p'));
    auto* status = new telvora::frmTransferStatus(ctx);
    // The same 4000-byte file is sent twice. Each 'G' from the peer draws one 'D'; after the
    // second, the peer stops answering, so the first file stays part-way.
    status->SendList({path, path}, "127.0.0.1");
    ASSERT_TRUE(peer.waitForConnection());
    ASSERT_TRUE(peer.waitFor('C'));
    peer.sendFrame('W');
    ASSERT_TRUE(peer.waitFor('S'));
    peer.sendFrame('G', "1");
    ASSERT_TRUE(peer.waitFor('D'));
    peer.sendFrame('G', "1025");
    ASSERT_TRUE(peer.waitFor('D'));
    QTest::qWait(1100); // one reading of the speed
    EXPECT_TRUE(status->grab().save(dir + "/file-sending.png"));
    // The window is closed by hand because this transfer never finishes.
    status->close();
}

} // namespace
