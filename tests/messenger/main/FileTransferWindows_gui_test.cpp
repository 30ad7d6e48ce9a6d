// The file transfer as the messenger puts it together: the send dialog hands the chosen files to
// a new sending window, which sends them to a receiver on loopback exactly as they were chosen,
// whatever characters their names hold.
#include "messenger/main/FileTransferWindows.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/frmSendFile.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/TransferPeer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::FileTransferFrame;
using testsupport::TransferPeer;
using testsupport::waitUntil;

namespace {

// Receives one announced file as a well-behaved receiver does: "SIZE NAME" and its bytes.
QByteArray receive(TransferPeer& peer) {
    const FileTransferFrame s = peer.take();
    if (s.letter != 'S')
        return "<no S>";
    const qint64 size = s.argument.left(s.argument.indexOf(' ')).toLongLong();
    QByteArray data;
    qint64 next = 1;
    do {
        peer.sendFrame('G', QByteArray::number(next));
        const FileTransferFrame d = peer.take();
        if (d.letter != 'D')
            return "<no D>";
        data += d.argument;
        next += d.argument.size();
    } while (next <= size);
    peer.sendFrame('F');
    return s.argument + " = " + data;
}

TEST(FileTransferWindows, FilesGoAsChosenWhateverTheirNamesHold) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    ctx.ensureFolders();
    ctx.globals().MyNick = "node7";
    TransferPeer peer;
    ASSERT_TRUE(peer.listen());
    ctx.settings().WriteSetting("Settings", "FileTransferPort", QString::number(peer.port()));
    ctx.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
    telvora::installFileTransfer(ctx);

    const QString plain = home.writeFile("files/plain.txt", "one");
    // "|" is an ordinary character of a file name here.
    const QString barred = home.writeFile("files/a|b/c|d.txt", "two|three");
    telvora::MessengerServices::run(ctx.services().SendFile, QStringLiteral("127.0.0.1"), plain,
                                    false, false);
    auto* dialog = qobject_cast<telvora::frmSendFile*>(ctx.sendFileSlot().data());
    ASSERT_TRUE(dialog);
    dialog->chooseFile = [&barred] { return barred; };
    dialog->Command1_Click();
    QTest::mouseClick(dialog->Command4(), Qt::LeftButton);

    ASSERT_TRUE(peer.waitForConnection());
    const FileTransferFrame offer = peer.take();
    EXPECT_EQ(QByteArray(1, offer.letter) + offer.argument, "Cnode7 2");
    peer.sendFrame('W');
    EXPECT_EQ(receive(peer), "3 plain.txt = one");
    EXPECT_EQ(receive(peer), "9 c|d.txt = two|three");
    peer.sendFrame('A');
    EXPECT_TRUE(peer.waitForClose());
    EXPECT_TRUE(waitUntil([&] { return !ctx.globals().TransferInProgress; }));
    EXPECT_TRUE(prompts.asked().empty()) << prompts.asked().front().text.toStdString();
}

} // namespace
