#pragma once

#include <QString>
#include <QStringList>

namespace telvora {

// Cuts the text of an outgoing PRIVMSG or NOTICE into parts of at most a given number of UTF-8
// bytes, so that each part still fits one IRC line once the server has put its prefix before
// it. Servers cut a longer line at 512 bytes (inside a character, if need be) or refuse it and
// drop the connection, so the cut has to be ours.
//
// Cuts fall only between characters: never inside a UTF-8 sequence nor between the halves of
// a surrogate pair. A blank near the end of a part is preferred; the cut then takes that one
// blank, so the words of the parts joined with a blank between them are the text again. A
// colour code (Chr(3) with its digits) is never cut in two: its first half would read as a
// bare colour code and its digits as text.
class IRCTextSplit {
public:
    // IRC's line limit, CR LF included.
    static constexpr int MaxLineBytes = 512;

    // The parts, in order; at least one (an empty text gives one empty part). A room of fewer
    // bytes than one character takes still one character a part.
    static QStringList split(const QString& text, int roomBytes);

    // Bytes of the text in UTF-8, as the control sends it.
    static int utf8Bytes(QStringView text);
};

} // namespace telvora
