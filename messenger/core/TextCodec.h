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
    // UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), else
    // Windows-1253. Decide per unit: one IRC line, one whole file. Bytes that are valid UTF-8 but
    // for a character cut short at their very end are UTF-8, the cut character shown as U+FFFD.
    static QString decode(const QByteArray& bytes);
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
