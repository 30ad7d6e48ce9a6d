// The offline mail files (anyone can send a mail; a file may be damaged): the body chunks keep
// within their length and byte budget, never cut a character, and give the body back once
// stored the way a receiver stores its lines; the subject's markers come off as they were put
// on; and a received mail file of any content is read without harm, and reading it again after
// its read mark gives the same mail.
#include "FuzzCheck.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/MailReader.h"

#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFile>
#include <QSet>

using telvora::MailFiles;
using telvora::MailReader;

namespace {

QString flatten(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("[#n]"));
    for (const QChar brk : {QChar(u'\r'), QChar(u'\n'), QChar(0x2028), QChar(0x2029)})
        text.replace(brk, QLatin1String("[#n]"));
    return text;
}

void checkChunks(const QString& text) {
    const QStringList chunks = MailFiles::encodeBody(text);
    const QString flat = flatten(text);
    // Where the chunks so far may have brought us in the body: a chunk is the body's next
    // characters, or those ending in a blank and then the "$" mark (a body text ending in " $"
    // reads both ways).
    QSet<qsizetype> at{0};
    bool startsBlank = false;
    QStringList stored;
    for (const QString& chunk : chunks) {
        FUZZ_CHECK(!chunk.isEmpty(), "an empty chunk");
        FUZZ_CHECK(chunk.size() <= MailFiles::ChunkLength + 1, "a chunk over its length");
        FUZZ_CHECK(chunk.toUtf8().size() <= MailFiles::ChunkBytes + 1, "a chunk over its bytes");
        FUZZ_CHECK(!chunk.endsWith(QLatin1Char(' ')), "a chunk ends in a blank without its mark");
        FUZZ_CHECK(!chunk.front().isLowSurrogate() && !chunk.back().isHighSurrogate(),
                   "a chunk cuts a character in two");
        for (const QChar c : chunk)
            FUZZ_CHECK(c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QChar(0x2028) &&
                           c != QChar(0x2029),
                       "a line break inside a chunk");
        QSet<qsizetype> next;
        for (const qsizetype pos : at) {
            if (QStringView(flat).mid(pos, chunk.size()) == chunk)
                next.insert(pos + chunk.size());
            if (chunk.endsWith(QLatin1String(" $")) &&
                QStringView(flat).mid(pos, chunk.size() - 1) == QStringView(chunk).chopped(1))
                next.insert(pos + chunk.size() - 1);
        }
        FUZZ_CHECK(!next.isEmpty(), "a chunk that is not the body's next text");
        at = next;
        startsBlank = startsBlank || chunk.startsWith(QLatin1Char(' '));
        stored << MailFiles::storedBodyLine(chunk);
    }
    FUZZ_CHECK(at.contains(flat.size()), "the chunks are not the whole body");
    // A receiver trims both ends and takes one final "$" for the mark: a chunk that begins with
    // a blank, or a body "$" at a chunk's end, is lost on the way, as the format has it.
    if (!startsBlank && !flat.contains(QLatin1Char('$')) &&
        !flat.startsWith(QLatin1String("RTF:"))) {
        QString expected = flat;
        expected.replace(QLatin1String("[#n]"), QLatin1String("\r\n"));
        FUZZ_CHECK(MailFiles::decodeBody(stored) == expected,
                   "the stored chunks give another body");
    }
}

void checkSubject(const QString& subject, quint8 control) {
    const bool urgent = control & 1;
    const int expiry = (control >> 1) % 4 == 0 ? 0 : (control >> 1);
    const QString header =
        MailFiles::outgoingHeader(QStringLiteral("bob"), 3, urgent, subject, expiry);
    const MailFiles::Header h = MailFiles::splitHeader(header);
    FUZZ_CHECK(h.recipient == QLatin1String("bob") && h.count == QLatin1String("3"),
               "the header's recipient or count moved");
    const MailFiles::Subject s = MailFiles::subjectOf(h.rest);
    // A subject that itself looks like a marker is read as one, as the receivers always did.
    const bool looksUrgent = subject.left(7).toUpper() == QLatin1String("URGENT:");
    const bool looksExpiring = subject.endsWith(QLatin1String(":E"));
    if ((urgent || !looksUrgent) && (expiry >= 1 || !looksExpiring)) {
        FUZZ_CHECK(s.urgent == urgent, "the urgency changed");
        FUZZ_CHECK(s.text == subject, "the subject changed: " + fuzz::show(s.text));
    }
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool sameMail(const MailReader::Mail& a, const MailReader::Mail& b) {
    return a.isMail == b.isMail && a.from == b.from && a.sentTime == b.sentTime &&
           a.subject == b.subject && a.urgent == b.urgent && a.body == b.body && a.rtf == b.rtf;
}

void checkReceivedFile(const QByteArray& bytes) {
    const QString folder = fuzz::scratchFolder() + QStringLiteral("/Mail");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/i1.tqm");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return;
    }
    MailReader::Mail first;
    try {
        first = MailReader::openAndMark(path);
    } catch (const telvora::MessengerError&) {
        FUZZ_CHECK(contentOf(path) == bytes, "a file that could not be read was changed");
        return;
    }
    if (!first.isMail) {
        FUZZ_CHECK(contentOf(path) == bytes, "a file that is no mail was changed");
        return;
    }
    const QByteArray marked = contentOf(path);
    MailReader::Mail second;
    try {
        second = MailReader::openAndMark(path);
    } catch (const telvora::MessengerError& e) {
        FUZZ_CHECK(false, "a mail marked read cannot be read again");
    }
    FUZZ_CHECK(second.wasRead, "the read mark did not stay");
    FUZZ_CHECK(sameMail(first, second), "marking the mail read changed it");
    FUZZ_CHECK(contentOf(path) == marked, "a second reading rewrote the file otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);
    checkChunks(text);
    checkSubject(QString(text).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')), data[0]);
    if (data[0] & 0x80) {
        // A received mail file: the signature first, so the reader goes past it.
        checkReceivedFile("OTM Orrin Telvora Mail v1.0\r\n" + bytes);
    } else {
        checkReceivedFile(bytes);
    }
    return 0;
}
