// The receiving side against a scripted sender on loopback: whole files at several block sizes,
// and a hostile sender that tries to write before consent, outside Received/, through links,
// beyond the size limit or with frames that never end. Nothing may land outside Received/,
// nothing before Accept, and the receiver must be listening again afterwards.
#include "messenger/mail/FileReceiver.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/FileSender.h"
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
    std::unique_ptr<telvora::MessengerContext> otherContext; // a receiver's other folder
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
        // An offer left unanswered: the watchdog ends it, the window hides. The member never
        // said yes to it, so its end is noted, not put up as a box.
        auto peer = offer(1);
        EXPECT_TRUE(peer->waitForClose());
        EXPECT_TRUE(listeningAgain());
        EXPECT_TRUE(receiver->display().action.contains("did not respond"));
        EXPECT_FALSE(receiver->display().visible);
        waitUntil([] { return false; }, 50);
        EXPECT_TRUE(prompts.asked().empty());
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

TEST_F(Receiver, AnOfferRightAfterADeclineStaysAndArrivesWhole) {
    load(0.05); // the close 5 s after the member's abort is due after 250 ms
    // The member declines; the sender closes at once (as its Retry does) and offers again.
    auto declined = offer(1);
    receiver->Command1_Click();
    ASSERT_TRUE(declined->waitFor('X'));
    declined->close();
    ASSERT_TRUE(listeningAgain());
    auto peer = offer(1);
    // Long after the declined connection's close was due, the new offer is still there.
    EXPECT_FALSE(waitUntil([&] { return receiver->state() != State::Offered; }, 1000));
    receiver->Command2_Click();
    ASSERT_TRUE(peer->waitFor('W'));
    peer->sendFrame('S', "5000 second.bin");
    ASSERT_TRUE(peer->serveFile(pattern(5000), 1024));
    EXPECT_TRUE(peer->waitFor('A'));
    EXPECT_EQ(content("second.bin"), pattern(5000));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(Receiver, ARetryAtOnceAfterADeclineReachesTheReceiver) {
    load(0.05);
    ctx.globals().MyNick = "node7";
    ctx.settings().WriteSetting("Settings", "FileTransferPort",
                                QString::number(receiver->serverPort()));
    const QString path = home.writeFile("retry.bin", pattern(5000));
    telvora::FileSender sender(ctx);
    QSignalSpy sent(&sender, &telvora::FileSender::closeRequested);
    sender.SendList({path}, "127.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return receiver->state() == State::Offered; }));
    receiver->Command1_Click(); // declined
    ASSERT_TRUE(waitUntil([&] { return sender.display().retryEnabled; }));
    sender.Command2_Click();
    ASSERT_TRUE(waitUntil([&] { return receiver->state() == State::Offered; }));
    EXPECT_FALSE(waitUntil([&] { return receiver->state() != State::Offered; }, 1000));
    receiver->Command2_Click();
    EXPECT_TRUE(waitUntil([&] { return sent.count() == 1; }));
    EXPECT_EQ(content("retry.bin"), pattern(5000));
    // The decline's box, nothing else.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(prompts.asked().size(), 1u);
    EXPECT_TRUE(prompts.sawText("canceled by remote user"));
}

TEST_F(Receiver, AnOfferAfterOneThatEndedWaitsItsMinuteAndArrivesWhole) {
    // A twentieth of the times: the offer's 60 s are 3 s, the close 5 s after a decline 250 ms.
    const double scale = 0.05;
    load(scale);
    const auto seconds = [&](int s) { return qRound(s * 1000 * scale); };
    // One port all along, as a member's receiver has.
    const QString port = QString::number(receiver->serverPort());
    ctx.settings().WriteSetting("Settings", "FileTransferPort", port);
    telvora::MessengerContext senderContext(home.root() + "/sender");
    senderContext.ensureFolders();
    senderContext.setTimerScale(scale);
    senderContext.globals().MyNick = "node7";
    senderContext.settings().WriteSetting("Settings", "FileTransferPort", port);
    senderContext.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
    const QString path = home.writeFile("again.bin", pattern(5000));

    enum class End { Declined, TimedOut, SenderWentMidFile };
    struct Case {
        const char* what;
        End end;
        int laterS; // when the next offer comes
        bool retry; // it comes from Retry, else from a new sending window
    } cases[] = {
        {"declined; Retry 10 s later", End::Declined, 10, true},
        {"declined; a new send 40 s later", End::Declined, 40, false},
        {"timed out; a new send 10 s later", End::TimedOut, 10, false},
        {"timed out; Retry 70 s later", End::TimedOut, 70, true},
        // Its cancel came with the connection's reset: the answer to it cannot go, and no close
        // of that sender is to be waited for.
        {"the sender cancelled mid-file and went; a new send 1 s later", End::SenderWentMidFile, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<telvora::FileSender> first;
        if (c.end == End::SenderWentMidFile) {
            auto peer = accepted(1);
            peer->sendFrame('S', "10 half.txt");
            ASSERT_TRUE(peer->waitFor('G'));
            peer->send("Dabcde" + T + "X" + T);
            peer->reset();
            ASSERT_TRUE(waitUntil([&] { return !receiver->display().visible; }));
        } else {
            first = std::make_unique<telvora::FileSender>(senderContext);
            first->SendList({path}, "127.0.0.1");
            ASSERT_TRUE(waitUntil([&] { return receiver->state() == State::Offered; }));
            if (c.end == End::Declined)
                receiver->Command1_Click();
            ASSERT_TRUE(waitUntil([&] { return first->display().retryEnabled; }, seconds(70)));
        }
        ASSERT_TRUE(waitUntil([&] { return receiver->isListening(); }));
        waitUntil([] { return false; }, seconds(c.laterS));
        prompts.clear();
        std::unique_ptr<telvora::FileSender> next;
        telvora::FileSender* sender = first.get();
        if (c.retry) {
            first->Command2_Click();
        } else {
            first.reset();
            next = std::make_unique<telvora::FileSender>(senderContext);
            next->SendList({path}, "127.0.0.1");
            sender = next.get();
        }
        QSignalSpy sent(sender, &telvora::FileSender::closeRequested);
        ASSERT_TRUE(waitUntil([&] { return receiver->state() == State::Offered; }));
        // Nothing of the connection before ends it while the member takes 55 of its 60 s.
        EXPECT_FALSE(waitUntil([&] { return receiver->state() != State::Offered; }, seconds(55)));
        receiver->Command2_Click();
        EXPECT_TRUE(waitUntil([&] { return sent.count() == 1; }));
        EXPECT_EQ(content("again.bin"), pattern(5000));
        EXPECT_TRUE(listeningAgain());
        waitUntil([] { return false; }, 50);
        EXPECT_TRUE(prompts.asked().empty()) << prompts.asked().front().text.toStdString();
        QFile::remove(ctx.path("Received/again.bin"));
    }
}

TEST_F(Receiver, ConnectionsNeverAcceptedRaiseNoBoxAndBoxesComeOneAtATime) {
    load();
    struct Case {
        const char* what;
        QByteArray script;
        char answer; // what the receiver says before the peer closes (0: nothing)
        const char* noted;
    } cases[] = {
        {"an X before any offer", "X" + T, 'O', "canceled by remote user"},
        {"an offer, then X", "Cnode7 1" + T + "X" + T, 'O', "canceled by remote user"},
        {"a malformed offer", "Cnode7" + T, 'X', "offer is malformed"},
        {"an offer, then the connection closes", "Cnode7 1" + T, 0, "Disconnected"},
    };
    for (int i = 0; i < 20; ++i) {
        const Case& c = cases[i % std::size(cases)];
        TransferPeer peer;
        ASSERT_TRUE(peer.connectTo("127.0.0.1", receiver->serverPort())) << c.what;
        peer.send(c.script);
        if (c.answer)
            EXPECT_TRUE(peer.waitFor(c.answer)) << c.what;
        else
            EXPECT_TRUE(waitUntil([&] { return receiver->state() == State::Offered; })) << c.what;
        peer.close();
        EXPECT_TRUE(listeningAgain()) << c.what;
        EXPECT_TRUE(waitUntil([&] { return receiver->display().action.contains(c.noted); }))
            << c.what << ": " << receiver->display().action.toStdString();
        EXPECT_FALSE(receiver->display().visible) << c.what;
    }
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(prompts.asked().empty()) << prompts.asked().front().text.toStdString();

    // Accepted transfers do get their box; one that ends while another's box is open does not
    // put a second one on top.
    const platform::ui::PromptHandler recorder = platform::ui::Prompts::currentHandler();
    int open = 0;
    int most = 0;
    QStringList shown;
    std::unique_ptr<TransferPeer> second;
    platform::ui::Prompts::setHandler([&](const platform::ui::PromptRequest& request) {
        most = std::max(most, ++open);
        shown << request.text;
        if (!second) {
            second = accepted(1);
            second->close();
            waitUntil([] { return false; }, 100);
        }
        --open;
        return platform::ui::PromptReply{};
    });
    auto first = accepted(1);
    first->close();
    EXPECT_TRUE(waitUntil([&] { return second && open == 0; }));
    EXPECT_TRUE(listeningAgain());
    waitUntil([] { return false; }, 50);
    platform::ui::Prompts::setHandler(recorder);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(shown, QStringList{"Disconnected from remote machine!"});
}

TEST_F(Receiver, AnOfferTimesOutWhateverThePeerSendsMeanwhile) {
    load(0.005); // the offer's 60 s are 300 ms
    struct Case {
        const char* what;
        QByteArray frame;
    } cases[] = {
        {"unknown letters", "Z" + T},
        {"the offer again", "Cnode7 1" + T},
        {"data before any consent", "Dxyz" + T},
    };
    for (const Case& c : cases) {
        auto peer = offer(1);
        // The peer keeps talking; the only slot is free again soon after the offer's time.
        bool closed = false;
        for (int i = 0; i < 150 && !closed; ++i) {
            peer->send(c.frame);
            closed = peer->waitForClose(20);
        }
        EXPECT_TRUE(closed) << c.what;
        EXPECT_TRUE(listeningAgain()) << c.what;
        EXPECT_TRUE(receiver->display().action.contains("did not respond")) << c.what;
        EXPECT_FALSE(receiver->display().visible) << c.what;
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(Receiver, StalePartialFilesGoAtLoadAndNothingElseDoes) {
    // A sender names its file like a partial file: it is stored under another name, and stays.
    load();
    {
        auto peer = accepted(2);
        peer->sendFrame('S', "4 .receiving-AAAAAA.part");
        ASSERT_TRUE(peer->serveFile("mine", 1024));
        peer->sendFrame('S', "4 .RECEIVING-bbbbbb.part");
        ASSERT_TRUE(peer->serveFile("also", 1024));
        ASSERT_TRUE(peer->waitFor('A'));
    }
    const QStringList stored = receiver->storedNames();
    ASSERT_EQ(stored.size(), 2);
    for (const QString& name : stored)
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();

    // A transfer under way in another receiver of the same folder holds its partial file.
    auto busy = std::make_unique<FileReceiver>(ctx);
    busy->Form_Load();
    TransferPeer sender;
    ASSERT_TRUE(sender.connectTo("127.0.0.1", busy->serverPort()));
    sender.sendFrame('C', "node7 1");
    ASSERT_TRUE(waitUntil([&] { return busy->state() == State::Offered; }));
    busy->Command2_Click();
    ASSERT_TRUE(sender.waitFor('W'));
    sender.sendFrame('S', "10 busy.bin");
    ASSERT_TRUE(sender.waitFor('G'));
    sender.sendFrame('D', "abcde");
    ASSERT_TRUE(sender.waitFor('G'));
    const QString busyPartial = QFileInfo(busy->partialPath()).fileName();
    ASSERT_TRUE(
        QRegularExpression("^\\.receiving-[A-Za-z0-9]{6}\\.part$").match(busyPartial).hasMatch())
        << busyPartial.toStdString();

    // What a receiver killed mid-file leaves, and what only looks like it.
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("outside");
    }
    const QString folder = ctx.path("Received") + '/';
    const auto plant = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(bytes);
    };
    plant(".receiving-Qz09aB.part", "stale");                            // removed
    plant(".receiving-xyzuvw.part", QByteArray());                       // removed, also when empty
    plant(".receiving-AAAAAA.part.keep", "keep");                        // not the pattern
    plant(".receiving-AAAAAAA.part", "keep");                            // not the pattern
    plant("receiving-cccccc.part", "keep");                              // not hidden: not ours
    ASSERT_TRUE(QFile::link(target, folder + ".receiving-linkkk.part")); // a link: never
    ASSERT_TRUE(QDir().mkdir(folder + ".receiving-dirdir.part"));        // a folder: never

    receiver = std::make_unique<FileReceiver>(ctx);
    receiver->Form_Load();
    ASSERT_TRUE(receiver->isListening());
    QStringList left = received();
    left.sort();
    QStringList expected = stored;
    expected << ".receiving-AAAAAA.part.keep"
             << ".receiving-AAAAAAA.part"
             << "receiving-cccccc.part"
             << ".receiving-linkkk.part" << busyPartial;
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo(folder + ".receiving-dirdir.part").isDir());
    EXPECT_EQ(content(stored.at(0)), "mine");
    EXPECT_EQ(content(stored.at(1)), "also");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "outside");

    // The transfer under way goes on undisturbed.
    sender.sendFrame('D', "fghij");
    ASSERT_TRUE(sender.waitFor('F'));
    ASSERT_TRUE(sender.waitFor('A'));
    EXPECT_EQ(content("busy.bin"), "abcdefghij");
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(Receiver, LongNamesAreCutToWhatTheFileSystemTakesKeepingTheExtension) {
    load();
    struct Case {
        const char* what;
        QString stem;
        QString extension;
    } cases[] = {
        {"100 CJK characters (300 bytes)",
         QString::fromUtf8("天線測量報告書").repeated(15).left(100), ".txt"},
        {"characters of four bytes: none is split", QString::fromUtf8("𝄞").repeated(80), ".mid"},
        {"300 ASCII letters", QString(300, 'a'), ".tar"},
    };
    auto peer = accepted(2 * int(std::size(cases)));
    for (const Case& c : cases) {
        const QString announced = c.stem + c.extension;
        // Twice: the second takes a numbered name, which must fit too.
        for (int n = 1; n <= 2; ++n) {
            peer->sendFrame('S', "4 " + announced.toUtf8());
            ASSERT_TRUE(peer->serveFile("data", 1024)) << c.what;
            const QString stored = receiver->storedNames().value(n - 1 + 2 * int(&c - cases));
            EXPECT_LE(QFile::encodeName(stored).size(), 255) << c.what;
            EXPECT_TRUE(stored.isValidUtf16()) << c.what;
            EXPECT_TRUE(stored.endsWith(c.extension)) << c.what;
            QString kept = stored.chopped(c.extension.size());
            if (n == 2) {
                EXPECT_TRUE(kept.endsWith(" (2)")) << c.what;
                kept.chop(4);
            }
            EXPECT_TRUE(c.stem.startsWith(kept)) << c.what;
            EXPECT_GT(kept.size(), 40) << c.what;
            EXPECT_EQ(content(stored), "data") << c.what;
        }
    }
    EXPECT_TRUE(peer->waitFor('A'));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(Receiver, AFileThatCannotTakeItsNameStaysOnDiskAndTheSearchStopsAtOnce) {
    // A messenger folder so deep that a long name passes the system's path limit (4,096 bytes)
    // while the partial file's short one does not.
    QString deep = home.root() + "/deep";
    while (deep.size() < 3880)
        deep += '/' + QString(150, 'd');
    otherContext = std::make_unique<telvora::MessengerContext>(deep);
    telvora::MessengerContext& deepContext = *otherContext;
    ASSERT_TRUE(deepContext.ensureFolders());
    receiver = std::make_unique<FileReceiver>(deepContext);
    receiver->Form_Load();
    ASSERT_TRUE(receiver->isListening());
    auto peer = accepted(1);
    const QString name = QString::fromUtf8("天線測量報告書").repeated(15) + ".txt";
    peer->sendFrame('S', "4 " + name.toUtf8());
    ASSERT_TRUE(peer->serveFile("data", 1024));
    EXPECT_TRUE(peer->waitFor('X'));
    EXPECT_TRUE(waitUntil([&] { return prompts.sawText("Cannot store the received file"); }));
    ASSERT_EQ(prompts.asked().size(), 1u);
    // The box says where the file is; it is there, whole.
    const QStringList kept =
        QDir(deepContext.path("Received")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(prompts.sawText(kept.front()));
    QFile f(deepContext.path("Received/" + kept.front()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "data");
}

TEST_F(Receiver, APortInUseIsToldOnceAndTakenWhenItIsFree) {
    QTcpServer other; // another program holds the port
    ASSERT_TRUE(other.listen(QHostAddress("127.0.0.1"), 0));
    const QString port = QString::number(other.serverPort());
    ctx.settings().WriteSetting("Settings", "FileTransferPort", port);
    ctx.setTimerScale(0.005); // the listening check every 10 s comes every 50 ms
    receiver = std::make_unique<FileReceiver>(ctx);
    receiver->Form_Load();
    EXPECT_FALSE(receiver->isListening());
    ASSERT_TRUE(waitUntil([&] { return !prompts.asked().empty(); }));
    EXPECT_TRUE(prompts.sawText("127.0.0.1")) << prompts.asked().front().text.toStdString();
    EXPECT_TRUE(prompts.sawText(port));
    // Several checks later the port is still taken: no second box.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(prompts.asked().size(), 1u);
    EXPECT_FALSE(receiver->isListening());
    other.close();
    ASSERT_TRUE(waitUntil([&] { return receiver->isListening(); }));
    EXPECT_EQ(QString::number(receiver->serverPort()), port);
    auto peer = accepted(1);
    peer->sendFrame('S', "2 ok.txt");
    ASSERT_TRUE(peer->serveFile("ok", 1024));
    EXPECT_TRUE(peer->waitFor('A'));
    EXPECT_EQ(content("ok.txt"), "ok");
    EXPECT_EQ(prompts.asked().size(), 1u);
}

} // namespace
