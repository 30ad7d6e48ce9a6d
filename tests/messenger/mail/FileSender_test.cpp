// The sending side against a scripted receiver on loopback: the offer, the files in the blocks
// asked for (the block size read again for every block), the receiver's cancel and Retry, a
// refused connection, the member's abort, a receiver asking outside the file, and files the
// protocol cannot carry.
#include "messenger/mail/FileSender.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpServer>

#include <memory>

#include "messenger/core/MessengerContext.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/TransferPeer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::FileSender;
using telvora::FileTransferFrame;
using testsupport::TransferPeer;
using testsupport::waitUntil;

namespace {

const QByteArray T("\x01:.:\x01", 5);

class Sender : public ::testing::Test {
protected:
    // Each test builds a fresh context and temporary folder, and a peer that is already listening.
    // The nick set here is what every expected offer starts with, as in "node7[Away] 3". The
    // peer's port and the loopback address are stored as settings, and the sender dials them when
    // it connects.
    Sender() {
        ctx.ensureFolders();
        ctx.globals().MyNick = "node7[Away]";
        EXPECT_TRUE(peer.listen());
        usePort(peer.port());
        ctx.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
    }
    // A retry dials whatever port this setting holds at the time, so the tests call this again
    // before Command2_Click to point the retry at a new peer.
    void usePort(quint16 port) {
        ctx.settings().WriteSetting("Settings", "FileTransferPort", QString::number(port));
    }
    // The timer scale is set on the context before the sender is built, so every timer the sender
    // starts is shortened or lengthened by it.
    void make(double timerScale = 1.0) {
        ctx.setTimerScale(timerScale);
        sender = std::make_unique<FileSender>(ctx);
    }
    // Writes the content into the temporary folder and returns the full path. The sender announces
    // only the part after the folder, which the first test checks against each S frame.
    QString file(const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }
    // Accepts the connection and checks the offer.
    bool offered(TransferPeer& p, const QByteArray& offer) {
        if (!p.waitForConnection())
            return false;
        // Letter and argument are compared joined, so a wrong frame shows whole in the failure
        // message. Only a wrong letter makes this return false, which lets callers stop with
        // ASSERT.
        const FileTransferFrame f = p.take();
        EXPECT_EQ(QByteArray(1, f.letter) + f.argument, "C" + offer);
        return f.letter == 'C';
    }
    // Receives one announced file as a well-behaved receiver does; its bytes.
    QByteArray receive(TransferPeer& p, QByteArray* announced) {
        const FileTransferFrame s = p.take();
        if (s.letter != 'S')
            return "<no S>";
        *announced = s.argument;
        // The size is the number before the first blank, so "1025 one k.bin" gives 1025 even
        // though the name itself has a blank.
        const qint64 size = s.argument.left(s.argument.indexOf(' ')).toLongLong();
        QByteArray data;
        qint64 next = 1;
        // Positions start at 1 and advance by the bytes each D carries. With 1025 bytes in
        // 512-byte blocks, the requests are G1, G513 and G1025, and then next is 1026 and the loop
        // stops. Because this is a do-while, an empty file still gets G1 and must answer with a D
        // that carries nothing.
        do {
            p.sendFrame('G', QByteArray::number(next));
            const FileTransferFrame d = p.take();
            if (d.letter != 'D')
                return "<no D>";
            data += d.argument;
            next += d.argument.size();
        } while (next <= size);
        // F ends this file; the sender answers it by announcing the next file or, after the last,
        // by waiting.
        p.sendFrame('F');
        return data;
    }

    // The sender is declared last, so it is destroyed first, before the peer and the context it
    // was built with.
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QTemporaryDir dir;
    TransferPeer peer;
    std::unique_ptr<FileSender> sender;
};

TEST_F(Sender, TheFilesGoInTheBlocksAskedForAndTheWindowClosesOnA) {
    make();
    // The third file holds the terminator twice and its first four bytes, so its blocks must come
    // through with those bytes unchanged.
    const QByteArray contents[] = {{}, QByteArray(1025, 'a'), "x" + T + T.left(4) + "y" + T};
    const QStringList paths = {file("empty", contents[0]), file("one k.bin", contents[1]),
                               file("marks", contents[2])};
    QSignalSpy closing(sender.get(), &FileSender::closeRequested);
    sender->SendList(paths, "127.0.0.1");
    // SendList sets this at once, before any connection is accepted.
    EXPECT_TRUE(ctx.globals().TransferInProgress);
    ASSERT_TRUE(offered(peer, "node7[Away] 3"));
    EXPECT_EQ(sender->display().action, "Connected. Waitting user accept...");
    // W accepts the offer; after that the sender announces the first file with S.
    peer.sendFrame('W');
    const char* names[] = {"empty", "one k.bin", "marks"};
    for (int i = 0; i < 3; ++i) {
        QByteArray announced;
        EXPECT_EQ(receive(peer, &announced), contents[i]) << names[i];
        EXPECT_EQ(announced, QByteArray::number(contents[i].size()) + ' ' + names[i]);
    }
    // The sender neither announces more nor asks to close until the receiver sends A.
    EXPECT_FALSE(peer.waitFor('S', 200)); // after the last file it waits
    EXPECT_EQ(closing.count(), 0);
    peer.sendFrame('A');
    EXPECT_TRUE(waitUntil([&] { return closing.count() == 1; }));
    EXPECT_TRUE(peer.waitForClose());
    EXPECT_FALSE(ctx.globals().TransferInProgress);
    // A transfer that goes well shows no message box.
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(Sender, EachBlockTakesTheBlockSizeSetThen) {
    make();
    // The setting is changed between the two requests, and each D follows the value stored at the
    // moment it is asked for.
    ctx.settings().WriteSetting("Settings", "PackageSplit", "512");
    sender->SendList({file("big", QByteArray(5000, 'b'))}, "127.0.0.1");
    ASSERT_TRUE(offered(peer, "node7[Away] 1"));
    peer.sendFrame('W');
    ASSERT_EQ(peer.take().letter, 'S');
    peer.sendFrame('G', "1");
    EXPECT_EQ(peer.take().argument.size(), 512);
    ctx.settings().WriteSetting("Settings", "PackageSplit", "2048");
    // 513 is the first byte after the 512 already sent, as positions count from 1.
    peer.sendFrame('G', "513");
    EXPECT_EQ(peer.take().argument.size(), 2048);
    // A position outside the file is no request of a receiver that follows the protocol.
    peer.sendFrame('G', "5002");
    EXPECT_TRUE(peer.waitFor('X'));
    EXPECT_TRUE(peer.waitForClose());
    EXPECT_TRUE(waitUntil([&] { return prompts.sawText("outside the file"); }));
    EXPECT_TRUE(sender->display().retryEnabled);
    EXPECT_FALSE(ctx.globals().TransferInProgress);
}

TEST_F(Sender, ADeclinedOfferIsRetriedWholeOnRetry) {
    make();
    const QStringList paths = {file("a", "1"), file("b", "22")};
    sender->SendList(paths, "127.0.0.1");
    ASSERT_TRUE(offered(peer, "node7[Away] 2"));
    peer.sendFrame('X');
    EXPECT_TRUE(
        waitUntil([&] { return prompts.sawText("File transfering canceled by remote user!"); }));
    EXPECT_EQ(sender->display().action, "Canceled");
    EXPECT_TRUE(sender->display().retryEnabled);
    EXPECT_FALSE(ctx.globals().TransferInProgress);
    peer.close(); // no disconnection box after the cancel
    // The condition is never true, so this only lets 50 ms of events pass for a disconnection
    // prompt to show up.
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(prompts.sawText("Disconnected"));

    // The retry dials a new peer and offers the whole list again, both files, and not just the
    // part already sent.
    TransferPeer again;
    ASSERT_TRUE(again.listen());
    usePort(again.port());
    sender->Command2_Click();
    EXPECT_TRUE(ctx.globals().TransferInProgress);
    ASSERT_TRUE(offered(again, "node7[Away] 2"));
    again.sendFrame('W');
    QByteArray announced;
    EXPECT_EQ(receive(again, &announced), "1");
    EXPECT_EQ(receive(again, &announced), "22");
}

TEST_F(Sender, ARefusedConnectionOffersRetry) {
    make();
    QTcpServer closed;
    // Port 0 lets the system pick a free port; once the server closes, a connection to that port
    // is refused.
    ASSERT_TRUE(closed.listen(QHostAddress("127.0.0.1"), 0));
    usePort(closed.serverPort());
    closed.close(); // nobody listens there now
    sender->SendList({file("a", "1")}, "127.0.0.1");
    EXPECT_TRUE(waitUntil([&] { return prompts.sawText("Error transfering file!"); }));
    EXPECT_TRUE(sender->display().retryEnabled);
    EXPECT_FALSE(ctx.globals().TransferInProgress);
    // After the refusal the same sender can still reach a live peer through Retry.
    usePort(peer.port());
    sender->Command2_Click();
    EXPECT_TRUE(offered(peer, "node7[Away] 1"));
}

TEST_F(Sender, TheMembersAbortSendsXAndTheWindowGoesSoonAfter) {
    make(0.01); // the close 5 s after Abort takes 50 ms
    QSignalSpy closing(sender.get(), &FileSender::closeRequested);
    sender->SendList({file("big", QByteArray(5000, 'b'))}, "127.0.0.1");
    ASSERT_TRUE(offered(peer, "node7[Away] 1"));
    peer.sendFrame('W');
    ASSERT_EQ(peer.take().letter, 'S');
    // Abort is pressed mid-transfer, after S and before any G. The button is disabled at once, the
    // sender sends X and waits for the receiver's O before closing.
    sender->Command1_Click();
    EXPECT_FALSE(sender->display().abortEnabled);
    EXPECT_TRUE(peer.waitFor('X'));
    peer.sendFrame('O');
    EXPECT_TRUE(peer.waitForClose());
    EXPECT_TRUE(waitUntil([&] { return closing.count() == 1; }));
    EXPECT_FALSE(ctx.globals().TransferInProgress);
}

TEST_F(Sender, ARetryAfterAnAbortThatCrossedADeclineIsNotEndedByThatAbort) {
    // Crossing: the sender's X and the receiver's declining X pass each other. The decline still
    // offers Retry, and the test then checks that the abort's delayed close does not hit the new
    // connection.
    make(0.05); // the close 5 s after Abort is due after 250 ms
    QSignalSpy closing(sender.get(), &FileSender::closeRequested);
    sender->SendList({file("a", "1")}, "127.0.0.1");
    ASSERT_TRUE(offered(peer, "node7[Away] 1"));
    // The member aborts as the receiving member declines: the two X cross, and the decline
    // offers Retry.
    sender->Command1_Click();
    peer.sendFrame('X');
    EXPECT_TRUE(peer.waitFor('X'));
    ASSERT_TRUE(waitUntil([&] { return sender->display().retryEnabled; }));
    peer.close();
    TransferPeer again;
    ASSERT_TRUE(again.listen());
    usePort(again.port());
    sender->Command2_Click();
    ASSERT_TRUE(offered(again, "node7[Away] 1"));
    // Long after the abort's close was due, the new attempt is still there and goes whole.
    EXPECT_FALSE(waitUntil([&] { return closing.count() > 0 || !sender->isConnected(); }, 1000));
    again.sendFrame('W');
    QByteArray announced;
    EXPECT_EQ(receive(again, &announced), "1");
    again.sendFrame('A');
    EXPECT_TRUE(waitUntil([&] { return closing.count() == 1; }));
}

TEST_F(Sender, UnloadingDuringATransferEndsIt) {
    make();
    sender->SendList({file("a", "1")}, "127.0.0.1");
    ASSERT_TRUE(offered(peer, "node7[Away] 1"));
    // Unload clears the flag right away and closes the connection without waiting for the
    // receiver.
    sender->unload();
    EXPECT_FALSE(ctx.globals().TransferInProgress);
    EXPECT_TRUE(peer.waitForClose());
}

TEST_F(Sender, AFileBeyondTheProtocolsLimitIsRefusedBeforeAnyOffer) {
    make();
    const QString huge = file("huge", {});
    QFile f(huge);
    // The protocol tests accept at most 2147483646 as a file size, so this file is one byte over
    // the limit.
    ASSERT_TRUE(f.resize(qint64(2147483647))); // sparse: nothing is written
    sender->SendList({file("small", "1"), huge}, "127.0.0.1");
    EXPECT_TRUE(waitUntil([&] { return prompts.sawText("too big to send"); }));
    // The whole list is checked before any connection: even the small first file is never offered.
    EXPECT_FALSE(peer.waitForConnection(200));
    EXPECT_FALSE(ctx.globals().TransferInProgress);
}

} // namespace
