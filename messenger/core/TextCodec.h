#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace telvora {

// The messenger's text conventions for files and the network: UTF-8 out; bytes in that are not
// valid UTF-8 are read as Windows-1253, the code page the old clients wrote. Files are written
// with CR LF and read accepting CR LF or LF; files that matter are replaced atomically.
class TextCodec {
public:
    // The bytes a server allows in one IRC line, without its CR LF.
    static constexpr qsizetype IrcLineLimit = 510;

    // UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), else
    // Windows-1253. Decide per unit: one IRC line, one whole file.
    static QString decode(const QByteArray& bytes);
    // One IRC line as received, without its line end. A server cuts a line that outgrows its
    // limit at a byte, often inside the last character: a line it cut (`cut`, when it marked the
    // cut) or one that fills the limit is UTF-8 also when only its last character is cut short,
    // shown as U+FFFD. Any other line decodes as `decode` does: a short Windows-1253 line ending
    // in a Greek letter is no cut UTF-8 line.
    static QString decodeIrcLine(const QByteArray& bytes, bool cut = false);
    static QByteArray encode(const QString& text) { return text.toUtf8(); }

    // Lines ended by CR LF or LF; the terminator of the last line is optional and makes no empty
    // line of its own. A lone CR stays inside its line.
    static QStringList splitLines(const QString& text);
    // Every line followed by CR LF.
    static QString joinLines(const QStringList& lines);

    // The decoded text of a file; false (text empty) when it cannot be read.
    static bool readFile(const QString& path, QString* text);
    // Replaces the file atomically with the lines, each ended by CR LF; a failed write keeps the
    // old file and returns false.
    static bool writeLines(const QString& path, const QStringList& lines);
};

} // namespace telvora
