#pragma once

#include <QString>

namespace telvora {

// The two passes that turn one line of IRC text into RTF for the chat view.
//
// The chat markup between them: plain characters and three-character codes, Chr(5), a code
// letter and one argument character. B/b, I/i, U/u, S/s switch bold, italic, underline and
// strike-through on and off (argument a space); F and H set the fore and back colour, the
// argument being Chr(ColorByte), where a ColorByte is the IRC colour + 2 (1: no colour).
class ChatMarkup {
public:
    static constexpr char16_t Code = 5;

    // The colour of web addresses (IRC blue).
    static constexpr quint8 LinkColor = 14;

    // IRC text (bold 2, underline 31, strike-through 29, italic 22, plain 15, colour swap 28,
    // colour code 3) to chat markup, starting with the line's own colours. Web and FTP addresses
    // are shown in the link colour, underlined. A bare colour code (Chr(3) followed by neither a
    // digit nor a comma) restores the line's own colours, as plain does. Chr(5) in the text is
    // dropped, so a peer cannot write codes; colour numbers that do not fit a ColorByte are
    // ignored.
    static QString fromIrc(const QString& text, quint8 foreColor, quint8 backColor);

    struct Rtf {
        QString text;         // the converted line, text escaped
        QString closers;      // ends every style still open at the end of the line
        bool complete = true; // false: an F or H code lacked its argument and was left out
    };
    // Chat markup to RTF.
    static Rtf toRtf(const QString& markup);

    // A markup code.
    static QString code(char16_t letter, char16_t argument);
};

} // namespace telvora
