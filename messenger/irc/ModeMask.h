#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace telvora {

class ErrorTrap;

// IRC user, channel and member modes as 32-bit masks, one bit per known letter:
//   a 1, i 2, w 4, r 8, o 16, O 32, v 64, s 128, m 256, n 512, p 1024, t 2048, k 4096, l 8192.
// Letters are case-sensitive; letters outside the table are ignored both ways.
class ModeMask {
public:
    struct Letter {
        char letter;
        qint32 bit;
    };
    static constexpr Letter Table[] = {
        {'a', 1},   {'i', 2},   {'w', 4},   {'r', 8},    {'o', 16},   {'O', 32},   {'v', 64},
        {'s', 128}, {'m', 256}, {'n', 512}, {'p', 1024}, {'t', 2048}, {'k', 4096}, {'l', 8192}};

    // The bit of a letter, 0 when it is not in the table.
    static qint32 bitOf(QChar letter);

    // The mask after applying a mode string ("+i", "-o+v", "+k key") to `initialModes`. The
    // text is trimmed; "+" starts adding, "-" removing, a blank ends both (so arguments after
    // the letters never count); letters are applied in the order given.
    static qint32 DecodeModes(const QString& text, qint32 initialModes);

    // The lines that carry the change from `oldModes` to `modes`: first
    // `modeCommand` + " +" + added letters, then `modeCommand` + " -" + removed letters (table
    // order), each followed by a blank and the trimmed `modeExtra` when that is not empty. Equal
    // masks give no line. CR, LF and NUL never reach a line.
    static QStringList EncodeModes(qint32 modes, qint32 oldModes, const QString& modeExtra,
                                   const QString& modeCommand);

    // Sends the lines of EncodeModes through `sendIRC` (the IRC control's SendIRC). With a trap,
    // a failing send is reported as "SendEncodedModes"; without one it goes to the caller.
    static void SendEncodedModes(qint32 modes, qint32 oldModes, const QString& modeExtra,
                                 const QString& modeCommand,
                                 const std::function<void(const QString&)>& sendIRC,
                                 ErrorTrap* trap = nullptr);

    // Adds the modes of `newMode` to a channel: one "MODE <channel> +letters [extra]" line,
    // never a "-" line.
    static void ChangeChanMode(const QString& channel, qint32 newMode, const QString& extraData,
                               const std::function<void(const QString&)>& sendIRC,
                               ErrorTrap* trap = nullptr);
};

} // namespace telvora
