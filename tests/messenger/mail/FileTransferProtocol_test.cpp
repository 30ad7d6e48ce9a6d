// The transfer frames: building, reading from a stream that arrives in chunks, the strict
// argument parsers, and blocks that carry the terminator's bytes intact.
#include "messenger/mail/FileTransferProtocol.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QRandomGenerator>

#include "tests/support/QtPrinters.h"

namespace P = telvora::FileTransferProtocol;
using telvora::FileTransferFrame;
using telvora::FileTransferFrameReader;

namespace {

const QByteArray T("\x01:.:\x01", 5);

QList<QByteArray> readAll(const QList<QByteArray>& chunks, FileTransferFrameReader& reader) {
    QList<QByteArray> frames;
    for (const QByteArray& chunk : chunks) {
        reader.append(chunk);
        FileTransferFrame f;
        while (reader.next(f))
            frames << QByteArray(1, f.letter) + f.argument;
    }
    return frames;
}

} // namespace

TEST(FileTransferProtocol, FramesAreTheLetterTheArgumentAndTheTerminator) {
    EXPECT_EQ(P::offer("node7", 2), "Cnode7 2" + T);
    EXPECT_EQ(P::fileStart(5000, "holiday photo.jpg"), "S5000 holiday photo.jpg" + T);
    EXPECT_EQ(P::request(1025), "G1025" + T);
    EXPECT_EQ(P::frame('W'), "W" + T);
}

TEST(FileTransferProtocol, TheReaderCutsFramesWhereverTheChunksEnd) {
    struct Case {
        const char* what;
        QList<QByteArray> chunks;
        QList<QByteArray> frames;
    } cases[] = {
        {"a terminator split over two reads", {"G10" + T.left(2), T.mid(2)}, {"G10"}},
        {"F and A in one read, in that order", {"F" + T + "A" + T}, {"F", "A"}},
        {"an empty frame is skipped", {T + "W" + T}, {"W"}},
        {"a partial frame waits", {"Dabc", "def"}, {}},
        {"byte by byte",
         {"D", "x", T.left(1), T.mid(1, 1), T.mid(2, 1), T.mid(3, 1), T.mid(4)},
         {"Dx"}},
        {"a lone 01 inside a block is data", {"D\x01x" + T}, {"D\x01x"}},
    };
    for (const Case& c : cases) {
        FileTransferFrameReader reader;
        EXPECT_EQ(readAll(c.chunks, reader), c.frames) << c.what;
    }
}

TEST(FileTransferProtocol, ReadsStraightIntoTheReaderKeepEveryFrameWhole) {
    // Frames of every size up to a big block, arriving in pieces of any size as a socket hands
    // them out, read into the reader's own room and taken off between the reads, so the bytes
    // kept move to the front now and then.
    QRandomGenerator random(7);
    QList<QByteArray> sent;
    QByteArray stream;
    for (int i = 0; i < 400; ++i) {
        QByteArray argument(random.bounded(i % 10 == 0 ? 70000 : 3000), Qt::Uninitialized);
        for (char& c : argument)
            c = char('a' + random.bounded(26));
        sent << "D" + argument;
        stream += "D" + argument + T;
    }
    FileTransferFrameReader reader;
    QList<QByteArray> taken;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype room = 1 + random.bounded(P::ReadSize);
        const qsizetype got = qMin<qsizetype>(random.bounded(room + 1), stream.size() - at);
        std::memcpy(reader.room(room), stream.constData() + at, size_t(got));
        ASSERT_TRUE(reader.commit(got));
        at += got;
        FileTransferFrame f;
        while (random.bounded(3) != 0 && reader.next(f))
            taken << QByteArray(1, f.letter) + f.argument;
    }
    FileTransferFrame f;
    while (reader.next(f))
        taken << QByteArray(1, f.letter) + f.argument;
    EXPECT_EQ(taken.size(), sent.size());
    EXPECT_TRUE(taken == sent);
    EXPECT_EQ(reader.buffered(), 0);
}

TEST(FileTransferProtocol, AFrameThatNeverEndsOverflowsTheReader) {
    FileTransferFrameReader reader;
    const QByteArray chunk(4096, 'x');
    bool accepted = true;
    for (int i = 0; i < 40 && accepted; ++i)
        accepted = reader.append(chunk);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(reader.overflowed());
    EXPECT_FALSE(reader.append("W" + T)); // nothing more is taken
    FileTransferFrame f;
    EXPECT_FALSE(reader.next(f));
    // A full-sized block with its terminator is fine.
    FileTransferFrameReader fresh;
    EXPECT_TRUE(fresh.append("D" + QByteArray(P::MaxBlockSize, 'y') + T));
    EXPECT_TRUE(fresh.next(f));
    EXPECT_EQ(f.argument.size(), P::MaxBlockSize);
}

TEST(FileTransferProtocol, ArgumentsAreReadStrictly) {
    EXPECT_EQ(P::parseNumber("1025", 1, 2000), 1025);
    for (const char* bad : {"", "-1", "+1", "01", " 1", "1 ", "1x", "3000", "99999999999999999999"})
        EXPECT_FALSE(P::parseNumber(bad, 1, 2000)) << bad;

    const auto offer = P::parseOffer("node7[Away] 2");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->nick, "node7[Away]");
    EXPECT_EQ(offer->count, 2);
    for (const char* bad : {"node7", "node7 0", "node7 x", "node7 2 3"})
        EXPECT_FALSE(P::parseOffer(bad)) << bad;

    const auto file = P::parseFileStart("5000 holiday photo.jpg");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 5000);
    EXPECT_EQ(file->name, "holiday photo.jpg"); // split at the first blank only
    EXPECT_EQ(P::parseFileStart("0 empty")->size, 0);
    EXPECT_EQ(P::parseFileStart("2147483646 big")->size, 2147483646);
    for (const char* bad : {"5000", "2147483647 toobig", "-5 x", "x name"})
        EXPECT_FALSE(P::parseFileStart(bad)) << bad;
}

TEST(FileTransferProtocol, BlocksCarryTheTerminatorsBytesIntact) {
    // Content made mostly of the terminator and its chunks, cut into blocks the way the sender
    // cuts them, framed, read back and joined: the same bytes.
    QRandomGenerator random(7);
    const QByteArray chunks[] = {T,        T.left(1), T.left(2), T.left(3),          T.left(4),
                                 T.mid(1), T.mid(4),  "x",       QByteArray(1, '\0')};
    for (int round = 0; round < 200; ++round) {
        QByteArray content;
        while (content.size() < 300)
            content += chunks[random.bounded(int(std::size(chunks)))];
        const int block = 1 + random.bounded(12);
        QByteArray wire;
        for (qsizetype at = 0; at < content.size();) {
            const qsizetype length = P::safeBlockLength(
                content.constData() + at, qMin<qsizetype>(block, content.size() - at));
            ASSERT_GE(length, 1);
            wire += P::frame('D', content.mid(at, length));
            at += length;
        }
        FileTransferFrameReader reader;
        reader.append(wire);
        QByteArray joined;
        FileTransferFrame f;
        while (reader.next(f)) {
            ASSERT_EQ(f.letter, 'D');
            joined += f.argument;
        }
        EXPECT_EQ(joined, content) << "round " << round;
    }
    EXPECT_EQ(P::safeBlockLength("abc", 0), 0);
    EXPECT_EQ(P::safeBlockLength("abcdef", 6), 6);
    EXPECT_EQ(P::safeBlockLength("ab\x01:.:\x01", 7), 2); // ends before the terminator
    EXPECT_EQ(P::safeBlockLength("ab\x01:.:", 6), 2);     // nor ends with what would form one
}
