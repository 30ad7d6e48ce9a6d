// The receiving window offscreen: hidden while it listens, up front with the offer's question,
// the progress while a file arrives, hidden again afterwards; its buttons and close box.
#include "messenger/mail/frmReceiveFile.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/TransferProgressView.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/TransferPeer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::FileReceiver;
using telvora::frmReceiveFile;
using testsupport::TransferPeer;
using testsupport::waitUntil;

namespace {

class ReceiveWindow : public ::testing::Test {
protected:
    ReceiveWindow() {
        ctx.ensureFolders();
        // Port 0: no test assumes a port number, and each one asks the receiver for serverPort()
        // instead.
        ctx.settings().WriteSetting("Settings", "FileTransferPort", "0");
        ctx.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
        // The window is built only after both transfer settings are written, so it starts with
        // them in place.
        window = std::make_unique<frmReceiveFile>(ctx);
    }
    // True once the peer has connected to the receiver's port and the window has shown itself for
    // the offer. The comma operator sends the 'C' frame only after a connect that succeeded, and
    // the wait's result decides the answer.
    bool offered(TransferPeer& peer, const QByteArray& offer) {
        return peer.connectTo("127.0.0.1", window->receiver().serverPort()) &&
               (peer.sendFrame('C', offer), waitUntil([&] { return window->isVisible(); }));
    }
    // Half of a 4,000-byte file has arrived.
    bool halfWay(TransferPeer& peer) {
        if (!offered(peer, "node7[Away] 2"))
            return false;
        // Command2 accepts the offer, and the window replies with the 'W' frame the peer waits
        // for.
        QTest::mouseClick(window->Command2(), Qt::LeftButton);
        if (!peer.waitFor('W'))
            return false;
        // Size and name are separated by a blank: a 4000-byte file, of which 2000 bytes follow in
        // one 'D' frame once the window answers 'G'.
        peer.sendFrame('S', "4000 antenna survey.pdf");
        if (!peer.waitFor('G'))
            return false;
        peer.sendFrame('D', QByteArray(2000, 'x'));
        // At this point the second bar reads 2001, one past the 2000 bytes sent, and the wait
        // holds out for that exact value.
        return peer.waitFor('G') &&
               waitUntil([&] { return window->progress()->ProgressBar2()->value() == 2001; });
    }

    // Declared before the context, so they are built before it and outlive it. The window comes
    // last, so it is destroyed before the context it was given.
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    std::unique_ptr<frmReceiveFile> window;
};

TEST_F(ReceiveWindow, TheOfferComesUpAndAcceptShowsTheProgress) {
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "File Reception");
    TransferPeer peer;
    // The nick carries markup, yet the label is plain text, so the tags show literally in the
    // question.
    ASSERT_TRUE(offered(peer, "<b>node7</b> 2"));
    EXPECT_TRUE(window->Picture1()->isVisible());
    EXPECT_TRUE(window->Command2()->isVisible());
    EXPECT_EQ(window->Label6()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(
        window->Label6()->text().startsWith("User <b>node7</b> (127.0.0.1) is sending you 2"));
    EXPECT_TRUE(window->Command2()->isDefault());
    QTest::mouseClick(window->Command2(), Qt::LeftButton);
    ASSERT_TRUE(peer.waitFor('W'));
    EXPECT_FALSE(window->Command2()->isVisible());
    EXPECT_TRUE(window->progress()->isVisible());
    peer.sendFrame('S', "3 a.txt");
    ASSERT_TRUE(peer.serveFile("abc", 1024));
    EXPECT_TRUE(waitUntil([&] { return window->progress()->Label2()->text() == "a.txt"; }));
    EXPECT_EQ(window->progress()->Label4()->text(), "Finished");
    EXPECT_EQ(window->progress()->ProgressBar1()->value(), 1);
}

TEST_F(ReceiveWindow, ClosingTheWindowAbortsAndTheWindowKeepsListening) {
    // The window is rebuilt after the scale changes, so the new one is built under the 0.01 scale.
    window.reset();
    ctx.setTimerScale(0.01); // the close 5 s after the abort takes 50 ms
    window = std::make_unique<frmReceiveFile>(ctx);
    TransferPeer peer;
    ASSERT_TRUE(halfWay(peer));
    // Closing mid-transfer sends 'X' to the peer, greys Command1 and, after the scaled delay,
    // hides the window, while the receiver goes on listening for the next offer.
    window->close();
    EXPECT_TRUE(peer.waitFor('X'));
    EXPECT_TRUE(waitUntil([&] { return !window->Command1()->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_TRUE(window->receiver().isListening());
}

// The member minimised the window during one transfer: the next offer, which waits a minute
// for his answer, comes up where he sees it, not on the taskbar.
TEST_F(ReceiveWindow, TheNextOfferBringsBackAWindowMinimisedBefore) {
    {
        TransferPeer first;
        ASSERT_TRUE(halfWay(first));
        // The window is minimised mid-transfer, then the sender hangs up. This hides the window
        // and puts the receiver back to listening before the next offer comes.
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        first.close();
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return window->receiver().isListening(); }));
    }
    TransferPeer next;
    ASSERT_TRUE(offered(next, "node7 1"));
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->Command2()->isVisible());
}

TEST_F(ReceiveWindow, Screenshot) {
    // Skipped unless a folder for pictures is named. It saves the offer question and then, from a
    // second window, a transfer half done.
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    TransferPeer offer;
    ASSERT_TRUE(offered(offer, "node7[Away] 2"));
    QTest::qWait(100);
    EXPECT_TRUE(window->grab().save(dir + "/file-offer.png"));
    // Command1 ends the first offer, and a fresh window then takes the second peer, so the second
    // picture starts from a window that is only listening.
    QTest::mouseClick(window->Command1(), Qt::LeftButton);
    window.reset();
    window = std::make_unique<frmReceiveFile>(ctx);
    TransferPeer peer;
    ASSERT_TRUE(halfWay(peer));
    QTest::qWait(1100); // one reading of the speed
    EXPECT_TRUE(window->grab().save(dir + "/file-receiving.png"));
}

} // namespace
