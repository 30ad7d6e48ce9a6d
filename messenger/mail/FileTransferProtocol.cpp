/*
 * Implements the wire helpers and the incoming frame reader of the file transfer. The settings
 * readers clamp the block size, port and bind address. The builders put a letter, its argument and
 * the terminator together, and the parsers accept only strict decimal numbers. safeBlockLength
 * shortens a block so the receiver finds the frame's end exactly behind it.
 * FileTransferFrameReader keeps one growing buffer with four indices: a taken front (m_start), a
 * fill end (m_end), a point where the search resumes (m_searched) and a cached terminator position
 * (m_found). append or room/commit add bytes, hasFrame finds the next terminator, and next hands
 * out the frame and moves past it.
 */
#include "messenger/mail/FileTransferProtocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QAbstractSocket>
#include <QHostAddress>

#include "messenger/core/SettingsStore.h"
#include "messenger/core/TextCodec.h"

namespace telvora {

namespace FileTransferProtocol {

namespace {

// Built once on first use; frame() appends it to every outgoing frame.
const QByteArray& terminator() {
    static const QByteArray bytes(Terminator, TerminatorSize);
    return bytes;
}

} // namespace

qsizetype findTerminator(const char* data, qsizetype size, qsizetype from) {
    // Blocks are file bytes: look for the rare 01 with memchr, then compare the rest.
    for (qsizetype at = from; at + TerminatorSize <= size;) {
        // The search runs to the end of the data, so a 01 among the last four bytes is caught by
        // the length check below. For example, 'ab' 01 3A 2E 3A 01 with size 7 finds 01 at 2; 2 +
        // 5 = 7 fits, the bytes match, and 2 is returned.
        const void* hit = std::memchr(data + at, Terminator[0], size_t(size - at));
        if (!hit)
            return -1;
        at = static_cast<const char*>(hit) - data;
        if (at + TerminatorSize > size)
            return -1;
        if (std::memcmp(data + at, Terminator, TerminatorSize) == 0)
            return at;
        // This 01 does not start a terminator, so the search resumes one byte later; an
        // overlapping start such as 01 01 3A 2E 3A 01 is still found at 1.
        ++at;
    }
    return -1;
}

QString portKey() {
    return QStringLiteral("FileTransferPort");
}

QString bindAddressKey() {
    return QStringLiteral("FileTransferAddress");
}

int blockSize(const SettingsStore& settings) {
    const double number = settings.readNumber(
        QStringLiteral("Settings"), QStringLiteral("PackageSplit"), QStringLiteral("1024"));
    // The negated test also sends NaN to 1, since NaN >= 1 is false. For example, 1500.6 rounds to
    // 1501, and 70000 gives MaxBlockSize.
    if (!(number >= 1))
        return 1;
    return number >= MaxBlockSize ? MaxBlockSize : int(std::lround(number));
}

quint16 port(const SettingsStore& settings) {
    // Values out of range, and NaN, which fails both comparisons, fall back to DefaultPort. A
    // fraction is cut off by the conversion, so 8080.7 gives 8080.
    const double number =
        settings.readNumber(QStringLiteral("Settings"), portKey(), QString::number(DefaultPort));
    // 0 lets the system choose a free port (tests).
    return number >= 0 && number <= 65535 ? quint16(number) : DefaultPort;
}

QString bindAddress(const SettingsStore& settings) {
    const QString text =
        settings.ReadSetting(QStringLiteral("Settings"), bindAddressKey(), QString()).trimmed();
    QHostAddress address;
    // Returns QHostAddress's own spelling of the parsed address, not the raw text; text that does
    // not parse gives empty, which means any address.
    return !text.isEmpty() && address.setAddress(text) ? address.toString() : QString();
}

bool bindLocal(QAbstractSocket& socket, const SettingsStore& settings) {
    const QString local = bindAddress(settings);
    // With nothing configured the socket stays unbound and true is returned, so false means the
    // bind of a configured address failed.
    return local.isEmpty() || socket.bind(QHostAddress(local));
}

QByteArray frame(char letter, const QByteArray& argument) {
    QByteArray bytes;
    // Reserved to the exact frame length so the appends need no reallocation.
    bytes.reserve(1 + argument.size() + TerminatorSize);
    bytes.append(letter).append(argument).append(terminator());
    return bytes;
}

QByteArray offer(const QString& nick, qint32 count) {
    return frame('C', nick.toUtf8() + ' ' + QByteArray::number(count));
}

QByteArray fileStart(qint64 size, const QString& name) {
    return frame('S', QByteArray::number(size) + ' ' + name.toUtf8());
}

QByteArray request(qint64 position) {
    return frame('G', QByteArray::number(position));
}

std::optional<qint64> parseNumber(const QByteArray& text, qint64 min, qint64 max) {
    // A limit of 18 digits keeps value * 10 + digit below qint64's limit. A leading zero is
    // refused except in "0" itself, so "007" and "+5" give nullopt while "0" parses.
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.at(0) == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<Offer> parseOffer(const QByteArray& argument) {
    // The nick is everything before the first blank and the count everything after it, so "alice
    // 3" gives alice and 3, while "alice 3 4" fails because the count text holds a blank.
    const qsizetype blank = argument.indexOf(' ');
    if (blank < 0)
        return std::nullopt;
    const auto count = parseNumber(argument.mid(blank + 1), 1, 0x7fffffff);
    if (!count)
        return std::nullopt;
    return Offer{decodeText(argument.left(blank)), qint32(*count)};
}

std::optional<FileStart> parseFileStart(const QByteArray& argument) {
    // Here the size comes first and the name is the rest, so a name may hold blanks: "1200 my
    // file.txt" gives 1200 and "my file.txt". The MaxFileSize bound keeps the later qint32 cast in
    // range.
    const qsizetype blank = argument.indexOf(' ');
    if (blank < 0)
        return std::nullopt;
    const auto size = parseNumber(argument.left(blank), 0, MaxFileSize);
    if (!size)
        return std::nullopt;
    return FileStart{qint32(*size), decodeText(argument.mid(blank + 1))};
}

QString decodeText(const QByteArray& bytes) {
    return TextCodec::decode(bytes);
}

qsizetype safeBlockLength(const char* data, qsizetype available) {
    if (available <= 0)
        return 0;
    // The receiver looks for the first terminator after the letter. Where the block's bytes and
    // the terminator behind them form one earlier, the block ends just before it starts; a
    // single byte can never form one with the terminator (its second byte is not 01).
    qsizetype length = available;
    // Each pass either returns or makes length smaller, so the loop ends.
    for (;;) {
        const qsizetype inside = findTerminator(data, length, 0);
        if (inside > 0) {
            // Cuts the block before the terminator and checks the shorter block again, since its
            // new end may now reach into a terminator.
            length = inside;
            continue;
        }
        // The data starts with a terminator, so its first byte goes alone: 01 followed by the real
        // terminator holds no terminator before position 1.
        if (inside == 0)
            return 1;
        // Only the last four bytes can reach into the terminator.
        const qsizetype tail = std::min<qsizetype>(length, TerminatorSize - 1);
        char joined[2 * TerminatorSize];
        std::memcpy(joined, data + length - tail, size_t(tail));
        std::memcpy(joined + tail, Terminator, TerminatorSize);
        const qsizetype found = findTerminator(joined, tail + TerminatorSize, 0);
        // found equals tail when the appended terminator is the first one in joined. For example,
        // a block ending 41 01 3A 2E 3A has tail 4 and gives found 0, so length drops by 4 and the
        // block ends at 41.
        if (found == tail)
            return length;
        length -= tail - found;
        // Data that is just 01 3A 2E 3A drops to 0 here.
        if (length <= 0)
            return 1;
    }
}

} // namespace FileTransferProtocol

// Once the reader has overflowed nothing is copied. Otherwise the bytes go through room() and
// commit(), the same path as a direct read.
bool FileTransferFrameReader::append(QByteArrayView bytes) {
    if (m_overflowed)
        return false;
    if (!bytes.isEmpty())
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
    return commit(bytes.size());
}

char* FileTransferFrameReader::room(qsizetype size) {
    // Taken frames are dropped from the front now and then, not at every frame; the memory
    // stays for the next arrival.
    if (m_start == m_end) {
        // Everything buffered was taken, so indices restart at 0 and the allocation is kept.
        m_start = m_end = m_searched = 0;
    } else if (m_start > 0 && (m_start >= m_end / 2 || m_start > 65536)) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_start, size_t(m_end - m_start));
        m_searched = std::max<qsizetype>(m_searched - m_start, 0);
        if (m_found >= 0)
            m_found -= m_start;
        m_end -= m_start;
        m_start = 0;
    }
    // Grows the buffer to fit; bytes past m_end are room, not data.
    if (m_buffer.size() < m_end + size)
        m_buffer.resize(m_end + size);
    return m_buffer.data() + m_end;
}

bool FileTransferFrameReader::commit(qsizetype size) {
    if (m_overflowed)
        return false;
    // Clamped so a caller can count neither a negative size nor more than the room that exists
    // behind m_end.
    m_end += qBound<qsizetype>(0, size, m_buffer.size() - m_end);
    // Only an unterminated stream overflows; a large buffer that holds a complete frame does not.
    // After overflow only clear() makes the reader work again.
    if (buffered() > FileTransferProtocol::MaxFrameSize && !hasFrame()) {
        m_overflowed = true;
        m_buffer.clear();
        m_start = m_end = m_searched = 0;
        m_found = -1;
        return false;
    }
    return true;
}

bool FileTransferFrameReader::hasFrame() const {
    if (m_found >= 0)
        return true;
    const qsizetype from = std::max(m_start, m_searched);
    // The result is cached in m_found so repeated calls do not rescan; the mutable members let
    // this const method keep the cache.
    m_found = FileTransferProtocol::findTerminator(m_buffer.constData(), m_end, from);
    if (m_found < 0) // a terminator whose bytes are still arriving starts within the last four
        m_searched = std::max(m_start, m_end - (FileTransferProtocol::TerminatorSize - 1));
    return m_found >= 0;
}

bool FileTransferFrameReader::next(FileTransferFrame& frame) {
    using FileTransferProtocol::TerminatorSize;
    while (hasFrame()) {
        const qsizetype start = m_start;
        const qsizetype end = m_found;
        // The terminator is consumed with the frame, and the search restarts right behind it. For
        // example, "G12" and the terminator at m_start 0 give m_found 3, letter G, argument "12"
        // and m_start 8.
        m_found = -1;
        m_start = end + TerminatorSize;
        m_searched = m_start;
        if (end == start)
            continue; // a frame without any byte is no frame
        frame.letter = m_buffer.at(start);
        frame.argument = m_buffer.mid(start + 1, end - start - 1);
        // Once the last buffered byte is taken, the indices go back to 0 so the next room() needs
        // no move.
        if (m_start == m_end)
            m_start = m_end = m_searched = 0;
        return true;
    }
    return false;
}

void FileTransferFrameReader::clear() {
    // The only place that lifts the overflow; it also frees the buffer.
    m_buffer.clear();
    m_start = m_end = m_searched = 0;
    m_found = -1;
    m_overflowed = false;
}

} // namespace telvora
