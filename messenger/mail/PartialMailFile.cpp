#include "messenger/mail/PartialMailFile.h"

#include <unistd.h>

#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"

namespace telvora {

namespace {

// Where the header's empty line must come at the latest: signature, read mark, four header
// lines, the priority line.
constexpr int MaxHeaderLines = 8;

struct Layout {
    bool usable = false;
    int lines = 0;
    qint64 end = 0; // just after the last whole line counted
};

// Reads the header and up to `wanted` body lines (all when negative).
Layout layoutOf(const QByteArray& bytes, int wanted) {
    Layout layout;
    const QByteArray signature = TextCodec::encode(MailFiles::signature());
    qsizetype start = 0;
    bool headerDone = false;
    for (int n = 0;; ++n) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            break; // a line without its end is no line
        QByteArrayView line(bytes.constData() + start, lf - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // Bytes that never reached the disk read back as NULs; no received line holds one.
        if (line.contains('\0'))
            break;
        start = lf + 1;
        if (!headerDone) {
            if (n == 0 && line != signature)
                return layout;
            if (line.isEmpty()) {
                headerDone = true;
                layout.usable = true;
                layout.end = start;
            } else if (n + 1 >= MaxHeaderLines) {
                return layout;
            }
            continue;
        }
        if (wanted >= 0 && layout.lines == wanted)
            break;
        ++layout.lines;
        layout.end = start;
    }
    return layout;
}

QByteArray readAll(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

PartialMailFile::Scan PartialMailFile::scan(const QString& path) {
    bool ok = false;
    const QByteArray bytes = readAll(path, &ok);
    if (!ok)
        return {};
    const Layout layout = layoutOf(bytes, -1);
    return {layout.usable, layout.lines};
}

bool PartialMailFile::create(const QString& path, const QStringList& header) {
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = TextCodec::encode(TextCodec::joinLines(header));
    if (m_file.write(bytes) != bytes.size()) {
        close();
        return false;
    }
    return true;
}

bool PartialMailFile::sync() {
    return isOpen() && ::fdatasync(m_file.handle()) == 0;
}

bool PartialMailFile::resume(const QString& path, int lines) {
    close();
    bool ok = false;
    const QByteArray bytes = readAll(path, &ok);
    if (!ok || lines < 0)
        return false;
    const Layout layout = layoutOf(bytes, lines);
    if (!layout.usable || layout.lines < lines)
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    // What lies beyond the resume point is either a line the bot will send again or no line.
    if ((layout.end < bytes.size() && !m_file.resize(layout.end)) || !m_file.seek(layout.end)) {
        close();
        return false;
    }
    return true;
}

bool PartialMailFile::append(const QString& line) {
    if (!isOpen())
        return false;
    const QByteArray bytes = TextCodec::encode(line) + "\r\n";
    return m_file.write(bytes) == bytes.size();
}

QByteArray PartialMailFile::content() {
    if (!isOpen())
        return {};
    bool ok = false;
    return readAll(m_file.fileName(), &ok);
}

void PartialMailFile::close() {
    if (m_file.isOpen())
        m_file.close();
}

} // namespace telvora
