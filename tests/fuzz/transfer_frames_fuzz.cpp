// The file transfer's frame reader and its argument parsers (a peer may send anything): the
// frames come out as the stream's bytes cut at each terminator, whatever pieces the bytes arrive
// in; a stream is refused only for a frame longer than the reader keeps; the offer, the file
// start and the numbers are read only when well formed, and what is read is what the sender's
// own encoding of it gives back; a block cut by safeBlockLength ends exactly where the receiver
// finds its terminator.
#include "FuzzCheck.h"
#include "messenger/mail/FileTransferProtocol.h"

#include <cstddef>
#include <cstdint>

#include <QList>

namespace ftp = telvora::FileTransferProtocol;
using telvora::FileTransferFrame;
using telvora::FileTransferFrameReader;

namespace {

// The stream cut at its terminators: every complete frame, then what is left unterminated.
struct Reference {
    QList<QByteArray> frames; // letter and argument, empty ones left out
    qsizetype longest = 0;    // the longest stretch from a frame's start without a terminator
};

Reference referenceOf(const QByteArray& stream) {
    Reference r;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = ftp::findTerminator(stream.constData(), stream.size(), start);
        const qsizetype stretch = (end < 0 ? stream.size() : end) - start;
        r.longest = std::max(r.longest, stretch);
        if (end < 0)
            break;
        if (end > start)
            r.frames << stream.mid(start, end - start);
        start = end + ftp::TerminatorSize;
    }
    return r;
}

bool canonicalNumber(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.at(0) == '0'))
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

QByteArray argumentOf(const QByteArray& frame) {
    return frame.mid(1, frame.size() - 1 - ftp::TerminatorSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte chooses how the stream is cut into arrivals and how often it is repeated
    // (long repeats reach the reader's limit).
    const quint8 control = data[0];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int repeats = (control & 0x80) ? 1 + (control & 0x3F) * 8 : 1;
    QByteArray stream;
    for (int i = 0; i < repeats; ++i)
        stream += body;

    const Reference ref = referenceOf(stream);
    FileTransferFrameReader reader;
    QList<QByteArray> taken;
    qsizetype at = 0;
    quint32 seed = control * 2654435761u + quint32(size);
    bool refused = false;
    while (at < stream.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype piece = std::min<qsizetype>(stream.size() - at, 1 + (seed >> 16) % 3000);
        if (!reader.append(stream.mid(at, piece))) {
            refused = true;
            break;
        }
        at += piece;
        FileTransferFrame f;
        while (reader.next(f))
            taken << QByteArray(1, f.letter) + f.argument;
    }
    FUZZ_CHECK(taken.size() <= ref.frames.size(), "more frames than the stream holds");
    for (qsizetype i = 0; i < taken.size(); ++i)
        FUZZ_CHECK(taken.at(i) == ref.frames.at(i), "a frame differs from the stream's cut");
    if (refused) {
        FUZZ_CHECK(reader.overflowed(), "refused without overflowing");
        FUZZ_CHECK(ref.longest > ftp::MaxFrameSize - ftp::TerminatorSize,
                   "a stream of short frames was refused");
    } else {
        FUZZ_CHECK(taken == ref.frames, "frames were lost or doubled");
    }

    // The argument parsers, on the stream's first frame (or the body itself).
    const QByteArray argument = ref.frames.isEmpty() ? body : ref.frames.first().mid(1);
    if (const auto offer = ftp::parseOffer(argument)) {
        FUZZ_CHECK(offer->count >= 1, "an offer of no file");
        const auto again = ftp::parseOffer(argumentOf(ftp::offer(offer->nick, offer->count)));
        FUZZ_CHECK(again && again->nick == offer->nick && again->count == offer->count,
                   "an offer read differs from its own encoding");
    }
    if (const auto start = ftp::parseFileStart(argument)) {
        FUZZ_CHECK(start->size >= 0 && start->size <= ftp::MaxFileSize, "a size out of range");
        const auto again =
            ftp::parseFileStart(argumentOf(ftp::fileStart(start->size, start->name)));
        FUZZ_CHECK(again && again->size == start->size && again->name == start->name,
                   "a file start read differs from its own encoding");
    }
    const qint64 min = control & 1;
    const qint64 max = (control & 2) ? qint64(ftp::MaxFileSize) : qint64(0x7fffffff);
    const auto number = ftp::parseNumber(argument, min, max);
    if (number) {
        FUZZ_CHECK(*number >= min && *number <= max, "a number out of its range");
        FUZZ_CHECK(QByteArray::number(*number) == argument, "a number not written as read");
    } else if (canonicalNumber(argument)) {
        const qint64 value = argument.toLongLong();
        FUZZ_CHECK(value < min || value > max, "a plain number in range was refused");
    }

    // A block of the body's bytes as the sender cuts it.
    const qsizetype length = ftp::safeBlockLength(body.constData(), body.size());
    FUZZ_CHECK(length >= 1 && length <= body.size(), "a block length out of range");
    const QByteArray sent = body.left(length) + QByteArray(ftp::Terminator, ftp::TerminatorSize);
    FUZZ_CHECK(ftp::findTerminator(sent.constData(), sent.size()) == length,
               "the receiver would end the block elsewhere");
    return 0;
}
