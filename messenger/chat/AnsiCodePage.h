#pragma once

#include <QByteArray>
#include <QString>

namespace telvora {

// The 8-bit code page the messenger's rich text and cipher speak (Windows-1253, Greek).
// Fixed here rather than asked of the system, so every installation maps the same way.
class AnsiCodePage {
public:
    // One byte per UTF-16 unit; characters the page lacks become '?' (a surrogate pair is one
    // character and gives one '?').
    static QByteArray fromUnicode(const QString& text);
    // One character per byte; bytes the page leaves undefined become U+FFFD.
    static QString toUnicode(const QByteArray& bytes);
    // The page's code of one character, or -1 when it has none.
    static int codeOf(char16_t ch);
};

} // namespace telvora
