/*
 * Converts IRC mode letters to and from the bit masks of ModeMask::Table and builds the MODE lines
 * that carry a change. DecodeModes applies a mode string to a mask one letter at a time, looking
 * up each letter with bitOf. EncodeModes compares two masks in table order and turns the
 * difference into a "+" line and a "-" line. SendEncodedModes passes those lines to the caller's
 * send function, and ChangeChanMode uses it with an old mask of 0, so it can only add modes.
 */
#include "messenger/irc/ModeMask.h"

#include "messenger/core/ErrorTrap.h"

namespace telvora {

namespace {

// Callers' text is stripped of these characters, so it cannot end a MODE line early or start a
// second command.
QString withoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

} // namespace

qint32 ModeMask::bitOf(QChar letter) {
    for (const Letter& l : Table)
        if (letter == QLatin1Char(l.letter))
            return l.bit;
    return 0;
}

qint32 ModeMask::DecodeModes(const QString& text, qint32 initialModes) {
    qint32 mask = initialModes;
    // Letters before any sign are skipped: "i+w" on 0 leaves "i" out and adds w, giving 4.
    bool adding = false;
    bool removing = false;
    for (const QChar c : text.trimmed()) {
        if (c == QLatin1Char('+')) {
            adding = true;
            removing = false;
        } else if (c == QLatin1Char('-')) {
            removing = true;
            adding = false;
        } else if (c == QLatin1Char(' ')) {
            adding = removing = false;
        } else if (adding) {
            mask |= bitOf(c);
        } else if (removing) {
            // An unknown letter has bit 0, so ~0 clears nothing.
            mask &= ~bitOf(c);
        }
    }
    return mask;
}

QStringList ModeMask::EncodeModes(qint32 modes, qint32 oldModes, const QString& modeExtra,
                                  const QString& modeCommand) {
    QString added;
    QString removed;
    // Example: modes 6 (i, w) against oldModes 3 (a, i) gives added "w" and removed "a"; i is in
    // both masks, so it goes in neither.
    for (const Letter& l : Table) {
        const bool now = modes & l.bit;
        const bool before = oldModes & l.bit;
        if (now && !before)
            added += QLatin1Char(l.letter);
        else if (before && !now)
            removed += QLatin1Char(l.letter);
    }
    const QString extra = withoutLineBreaks(modeExtra).trimmed();
    // The same tail follows both the "+" line and the "-" line.
    const QString tail = extra.isEmpty() ? QString() : QLatin1Char(' ') + extra;
    const QString command = withoutLineBreaks(modeCommand);
    QStringList lines;
    if (!added.isEmpty())
        lines << command + QStringLiteral(" +") + added + tail;
    if (!removed.isEmpty())
        lines << command + QStringLiteral(" -") + removed + tail;
    return lines;
}

void ModeMask::SendEncodedModes(qint32 modes, qint32 oldModes, const QString& modeExtra,
                                const QString& modeCommand,
                                const std::function<void(const QString&)>& sendIRC,
                                ErrorTrap* trap) {
    const QStringList lines = EncodeModes(modes, oldModes, modeExtra, modeCommand);
    // Without a trap, a failure in sendIRC is left to the caller.
    if (!trap) {
        for (const QString& line : lines)
            sendIRC(line);
        return;
    }
    TrapScope scope(*trap, QStringLiteral("SendEncodedModes"));
    for (const QString& line : lines)
        scope.step([&] { sendIRC(line); });
}

void ModeMask::ChangeChanMode(const QString& channel, qint32 newMode, const QString& extraData,
                              const std::function<void(const QString&)>& sendIRC, ErrorTrap* trap) {
    // With oldModes 0, no bit was set before, so there is never a "-" line, and a newMode of 0
    // sends nothing.
    SendEncodedModes(newMode, 0, extraData, QStringLiteral("MODE ") + channel, sendIRC, trap);
}

} // namespace telvora
