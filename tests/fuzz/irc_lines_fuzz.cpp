// The IRC control's receive side: socket bytes in any pieces through the receive buffer, each
// line through the line parser. The lines taken must be exactly those of a plain reference
// split of all the bytes (LF dropped, CR ends a line, a line over the limit thrown away whole),
// however the bytes were cut into reads; every parsed line keeps the parser's promises.
//
// Input: a series of pieces, each a head byte and up to 63 bytes; the head's low six bits give
// the length, its high two bits repeat the piece 1, 16, 512 or 2048 times (so over-long lines
// are reached). After each piece a line is taken or not, as the head's lowest bit says.
#include "FuzzCheck.h"
#include "messenger/irc/IRCLine.h"
#include "messenger/irc/IRCReceiveBuffer.h"

#include <cstddef>
#include <cstdint>

using telvora::IRCLine;
using telvora::IRCReceiveBuffer;

namespace {

QStringList referenceLines(const QByteArray& all) {
    QByteArray bytes = all;
    bytes.replace('\n', QByteArray());
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf('\r', start);
        if (end < 0)
            break;
        if (end - start <= IRCReceiveBuffer::MaxLineBytes)
            lines << IRCReceiveBuffer::decode(bytes.mid(start, end - start));
        start = end + 1;
    }
    return lines;
}

void checkParsed(const QString& text) {
    const IRCLine l = IRCLine::parse(text);
    FUZZ_CHECK(!l.Parameters.isEmpty() && l.Parameters.last().isEmpty(),
               "parameters end in an empty element: " + fuzz::show(text));
    FUZZ_CHECK(!l.Command.contains(QLatin1Char(' ')), "command has no space");
    FUZZ_CHECK(l.Command == l.Command.trimmed(), "command is trimmed");
    FUZZ_CHECK(!l.Numeric || l.Number >= 0, "a numeric reply has a number");
    FUZZ_CHECK(l.Rest.endsWith(l.Tailing), "trailing text is the end of the rest");
    FUZZ_CHECK(text.contains(l.Rest), "the rest is part of the line");
    QString command, args;
    if (IRCLine::splitCtcp(l.Tailing, command, args))
        FUZZ_CHECK(!command.contains(QChar(1)) && !args.contains(QChar(1)),
                   "CTCP marks are removed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IRCReceiveBuffer buffer;
    QByteArray all;
    QStringList taken;
    size_t at = 0;
    while (at < size) {
        const uint8_t head = data[at++];
        const size_t length = std::min<size_t>(head & 0x3f, size - at);
        static const int repeats[] = {1, 16, 512, 2048};
        const QByteArray piece =
            QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(length))
                .repeated(repeats[head >> 6]);
        at += length;
        buffer.append(piece);
        all += piece;
        if (head & 1) {
            const bool had = buffer.hasLine();
            const QString line = buffer.takeLine();
            FUZZ_CHECK(had == !line.isNull(), "a line is taken exactly when one waits");
            if (had)
                taken << line;
        }
    }
    while (buffer.hasLine())
        taken << buffer.takeLine();
    FUZZ_CHECK(buffer.takeLine().isNull(), "no line once hasLine says none");

    const QStringList expected = referenceLines(all);
    FUZZ_CHECK(
        taken.size() == expected.size(),
        QStringLiteral("%1 lines taken, %2 expected").arg(taken.size()).arg(expected.size()));
    for (qsizetype i = 0; i < taken.size(); ++i) {
        FUZZ_CHECK(taken[i] == expected[i],
                   QStringLiteral("line %1: '%2' instead of '%3'")
                       .arg(i)
                       .arg(fuzz::show(taken[i]), fuzz::show(expected[i])));
        FUZZ_CHECK(!taken[i].contains(QLatin1Char('\r')) && !taken[i].contains(QLatin1Char('\n')),
                   "a line holds no line end");
        checkParsed(taken[i]);
    }
    return 0;
}
