#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace platform::ui {

// The Greek Windows code page that the chat documents declare. Bytes below 0x80 are ASCII.
class Cp1253 {
public:
    // The character for a byte; a null QChar for the five bytes the code page leaves undefined.
    static QChar toUnicode(unsigned char byte);
    // The byte for a character, or -1 when the code page cannot hold it.
    static int fromUnicode(QChar c);
    // Whole texts, for the rich text and the cipher. One byte per UTF-16 unit; characters the
    // page lacks become '?' (a surrogate pair is one character and gives one '?').
    static QByteArray encode(const QString& text);
    // One character per byte; bytes the page leaves undefined become U+FFFD.
    static QString decode(const QByteArray& bytes);
};

} // namespace platform::ui
