// The receiving side against a scripted sender on loopback: whole files at several block sizes,
// and a hostile sender that tries to write before consent, outside Received/, through links,
// beyond the size limit or with frames that never end. Nothing may land outside Received/,
// nothing before Accept, and the receiver must be listening again afterwards.
#include "messenger/mail/FileReceiver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "messenger/core/MessengerContext.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "tests/support/TransferPeer.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using telvora::FileReceiver;
using testsupport::TransferPeer;
using testsupport::waitUntil;
using State = telvora::FileReceiver::State;

namespace {

const QByteArray T("\x01:.:\x01", 5);

class Receiver : public ::testing::Test {
protected:
    Receiver() {
        ctx.ensureFolders();
        ctx.settings().WriteSetting("Settings", "FileTransferPort", "0");
        ctx.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
    }
    void load(double timerScale = 1.0) {
        ctx.setTimerScale(timerScale);
        receiver = std::make_unique<FileReceiver>(ctx);
        receiver->Form_Load();
        ASSERT_TRUE(receiver->isListening());
    }
    // A sender connected and its offer made.
    std::unique_ptr<TransferPeer> offer(int files, const QByteArray& nick = "node7") {
        auto peer = std::make_unique<TransferPeer>();
        EXPECT_TRUE(peer->connectTo("127.0.0.1", receiver->serverPort()));
        peer->sendFrame('C', nick + ' ' + QByteArray::number(files));
        EXPECT_TRUE(waitUntil([&] { return receiver->state() == State::Offered; }));
        return peer;
    }
    std::unique_ptr<TransferPeer> accepted(int files) {
        auto peer = offer(files);
        receiver->Command2_Click();
        EXPECT_TRUE(peer->waitFor('W'));
        return peer;
    }
    QStringList received() const {
        return QDir(ctx.path("Received"))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QByteArray content(const QString& name) const {
        QFile f(ctx.path("Received/" + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool listeningAgain() {
        return waitUntil([&] { return receiver->state() == State::Listening; });
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    std::unique_ptr<FileReceiver> receiver;
};

QByteArray pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 7) & 0xff);
    return bytes;
}

TEST_F(Receiver, FilesArriveWholeAtAnyBlockSize) {
    load();
    struct Case {
        const char* what;
        QByteArray content;
        int block;
    } cases[] = {
        {"an empty file: G1, an empty block, F", {}, 1024},
        {"one byte more than a block: the last block holds one byte", pattern(1025), 1024},
        {"blocks of 512", pattern(5000), 512},
        {"blocks of 8192", pattern(100000), 8192},
        {"the terminator's bytes in the file", "ab" + T + T.left(4) + "cd" + T + T.left(1), 8},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("file %1.bin").arg(++n);
        auto peer = accepted(1);
        peer->sendFrame('S', QByteArray::number(c.content.size()) + ' ' + name.toUtf8());
        ASSERT_TRUE(peer->serveFile(c.content, c.block)) << c.what;
        EXPECT_TRUE(peer->waitFor('A')) << c.what;
        peer->close();
        EXPECT_TRUE(listeningAgain()) << c.what;
        EXPECT_EQ(content(name), c.content) << c.what;
    }
    EXPECT_EQ(received().size(), std::size(cases)); // no partial file left behind
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(Receiver, ABlockLongerThanTheRestIsCutAndTwoFilesOfOneNameBothStay) {
    load();
    auto peer = accepted(2);
    peer->sendFrame('S', "3 same.txt");
    ASSERT_TRUE(peer->waitFor('G'));
    peer->sendFrame('D', "abcdef"); // three bytes too many
    ASSERT_TRUE(peer->waitFor('F'));
    peer->sendFrame('S', "2 same.txt");
    ASSERT_TRUE(peer->serveFile("xy", 1024));
    ASSERT_TRUE(peer->waitFor('A'));
    peer->close();
    ASSERT_TRUE(listeningAgain());
    EXPECT_EQ(received(), QStringList({"same (2).txt", "same.txt"}));
    EXPECT_EQ(content("same.txt"), "abc");
    EXPECT_EQ(content("same (2).txt"), "xy");
}

TEST_F(Receiver, NamesKeepOnlyTheirLastComponentAndNeverReplaceWhatIsThere) {
    load();
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    QFile::copy(":/telvora/perflix.lst", target); // any file outside Received/
    const QByteArray before = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_TRUE(QFile::link(target, ctx.path("Received/link")));
    ASSERT_TRUE(QFile::link(outside.filePath("dangling"), ctx.path("Received/dangling")));
    struct Case {
        QByteArray announced;
        QString stored;
    } cases[] = {
        {"../../x", "x"},
        {"..\\..\\win.exe", "win.exe"},
        {"c:evil.bat", "evil.bat"},
        {QFile::encodeName(outside.filePath("abs")), "abs"},
        {"dir/", "received file"},
        {"..", "received file (2)"},
        {"a/.", "received file (3)"},
        {"bell\x07.txt", "received file (4)"},
        {"link", "link (2)"},         // a link is a taken name: never written through
        {"dangling", "dangling (2)"}, // also when it points nowhere
    };
    auto peer = accepted(int(std::size(cases)));
    for (const Case& c : cases) {
        peer->sendFrame('S', "4 " + c.announced);
        ASSERT_TRUE(peer->serveFile("data", 1024)) << c.announced.constData();
        EXPECT_EQ(receiver->storedNames().last(), c.stored) << c.announced.constData();
        EXPECT_EQ(content(c.stored), "data") << c.announced.constData();
    }
    ASSERT_TRUE(peer->waitFor('A'));
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::System), QStringList{"target"});
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(home.root() + "/x"));
}

TEST_F(Receiver, NothingIsWrittenBeforeTheMemberAccepts) {
    load();
    auto peer = offer(1);
    // A sender that does not wait for consent.
    peer->sendFrame('S', "5 early.txt");
    peer->sendFrame('D', "early");
    EXPECT_FALSE(peer->waitFor('G', 300));
    EXPECT_TRUE(received().isEmpty());
    EXPECT_EQ(receiver->state(), State::Offered);
    // The offer names the peer by its address beside its own word for itself.
    EXPECT_TRUE(receiver->display().offerText.startsWith("User node7 (127.0.0.1) is sending you 1 "
                                                         "file(s)."));
    EXPECT_TRUE(receiver->display().visible && receiver->display().topMost);
    // What was sent early counts for nothing after the member said yes either.
    receiver->Command2_Click();
    ASSERT_TRUE(peer->waitFor('W'));
    EXPECT_FALSE(peer->waitFor('G', 300));
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(Receiver, AHostileSenderEndsWithAnErrorAndTheReceiverListensAgain) {
    load();
    struct Case {
        const char* what;
        QList<QByteArray> script; // sent after the offer was accepted (C1 W)
        const char* box;
    } cases[] = {
        {"a size beyond the protocol's limit", {"S2147483647 big" + T}, "valid size"},
        {"a size that is no number", {"S12x name" + T}, "valid size"},
        {"a file frame without a name", {"S12" + T}, "valid size"},
        {"an empty block while bytes remain", {"S10 a" + T, "D" + T}, "empty block"},
        {"a frame that never ends", {"S100000 a" + T, "D" + QByteArray(200000, 'z')}, "not a "},
    };
    for (const Case& c : cases) {
        prompts.clear();
        auto peer = accepted(1);
        for (const QByteArray& bytes : c.script)
            peer->send(bytes);
        EXPECT_TRUE(peer->waitFor('X')) << c.what;
        EXPECT_TRUE(peer->waitForClose()) << c.what;
        EXPECT_TRUE(listeningAgain()) << c.what;
        EXPECT_TRUE(waitUntil([&] { return prompts.sawText("Error transfering file!"); }))
            << c.what;
        EXPECT_TRUE(prompts.sawText(c.box)) << c.what;
        EXPECT_FALSE(receiver->display().visible) << c.what;
        // Only whole files of the one case that completes its first file stay.
        for (const QString& name : received())
            EXPECT_FALSE(name.endsWith(".part")) << c.what;
    }
    // And the next sender is served as if nothing had happened.
    auto peer = accepted(1);
    peer->sendFrame('S', "2 after.txt");
    ASSERT_TRUE(peer->serveFile("ok", 1024));
    EXPECT_TRUE(peer->waitFor('A'));
    EXPECT_EQ(content("after.txt"), "ok");
}

TEST_F(Receiver, AMalformedOfferIsRefused) {
    load();
    for (const QByteArray& bad : {QByteArray("node7"), QByteArray("node7 0"), QByteArray("n x")}) {
        TransferPeer peer;
        ASSERT_TRUE(peer.connectTo("127.0.0.1", receiver->serverPort()));
        peer.sendFrame('C', bad);
        EXPECT_TRUE(peer.waitFor('X')) << bad.constData();
        EXPECT_TRUE(listeningAgain());
        EXPECT_FALSE(receiver->display().visible);
    }
}

TEST_F(Receiver, TheSendersCancelAndCloseLeaveNoPartialFile) {
    load();
    // Cancel: O comes back, one box, no disconnection box after the close.
    auto peer = accepted(1);
    peer->sendFrame('S', "10 half.txt");
    ASSERT_TRUE(peer->waitFor('G'));
    peer->sendFrame('D', "abcde");
    ASSERT_TRUE(peer->waitFor('G'));
    EXPECT_TRUE(QFileInfo::exists(receiver->partialPath()));
    EXPECT_TRUE(receiver->partialPath().startsWith(ctx.path("Received/")));
    peer->sendFrame('X');
    EXPECT_TRUE(peer->waitFor('O'));
    peer->close();
    EXPECT_TRUE(listeningAgain());
    EXPECT_TRUE(received().isEmpty()) << received().join(",").toStdString();
    EXPECT_TRUE(waitUntil([&] { return prompts.sawText("canceled by remote user"); }));
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(prompts.sawText("Disconnected"));

    // A close without X: the disconnection box.
    prompts.clear();
    peer = accepted(1);
    peer->sendFrame('S', "10 half.txt");
    ASSERT_TRUE(peer->waitFor('G'));
    peer->sendFrame('D', "abcde");
    ASSERT_TRUE(peer->waitFor('G'));
    peer->close();
    EXPECT_TRUE(listeningAgain());
    EXPECT_TRUE(received().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return prompts.sawText("Disconnected from remote machine!"); }));
}

TEST_F(Receiver, TimersEndSilentPeersAndTheMembersAbort) {
    load(0.002); // the 10 s offer wait is 20 ms, the watchdog 120 ms
    {
        // A peer that connects and says nothing gets X and is closed.
        TransferPeer silent;
        ASSERT_TRUE(silent.connectTo("127.0.0.1", receiver->serverPort()));
        EXPECT_TRUE(silent.waitFor('X'));
        EXPECT_TRUE(silent.waitForClose());
        EXPECT_TRUE(listeningAgain());
    }
    {
        // An offer left unanswered: the watchdog ends it, the window hides.
        auto peer = offer(1);
        EXPECT_TRUE(peer->waitForClose());
        EXPECT_TRUE(listeningAgain());
        EXPECT_TRUE(waitUntil([&] { return prompts.sawText("did not respond"); }));
        EXPECT_FALSE(receiver->display().visible);
    }
    {
        // The member aborts mid-file: X goes, and soon after the partial file and the
        // connection go too.
        auto peer = accepted(1);
        peer->sendFrame('S', "10 half.txt");
        ASSERT_TRUE(peer->waitFor('G'));
        receiver->Command1_Click();
        EXPECT_TRUE(peer->waitFor('X'));
        EXPECT_TRUE(peer->waitForClose());
        EXPECT_TRUE(listeningAgain());
        EXPECT_TRUE(received().isEmpty());
    }
}

} // namespace
