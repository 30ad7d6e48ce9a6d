#pragma once

#include <QChar>

namespace platform::ui {

// The Greek Windows code page that the chat documents declare. Bytes below 0x80 are ASCII.
class Cp1253 {
public:
    // The character for a byte; a null QChar for the five bytes the code page leaves undefined.
    static QChar toUnicode(unsigned char byte);
    // The byte for a character, or -1 when the code page cannot hold it.
    static int fromUnicode(QChar c);
};

} // namespace platform::ui
