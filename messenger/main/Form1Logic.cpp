/*
 * Static helpers the main window calls for its state menu, global user count, word casing and
 * easter egg. None keeps state between calls; for KeyType the caller holds the collected letters
 * in `typed`.
 */
#include "messenger/main/Form1Logic.h"

#include "messenger/main/KnownStatesEditor.h"

namespace telvora {

QList<Form1Logic::StateEntry> Form1Logic::stateEntries(const QStringList& lines) {
    QList<StateEntry> entries;
    for (const QString& line : lines) {
        // The limit is checked before the filter, so only accepted lines count toward MaxStates.
        if (entries.size() >= MaxStates)
            break;
        // The settings page's rule: a state it cannot show (and so not change or remove)
        // stays out of the menu too.
        if (line.trimmed().isEmpty() || !KnownStatesEditor::isShowable(line))
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        // isShowable guarantees at least three fields, so at(1) and at(2) exist: "DND|Do not
        // disturb|2" gives caption "Do not disturb" and tag "2|DND".
        entries.append({fields.at(1), fields.at(2) + QLatin1Char('|') + fields.at(0)});
    }
    return entries;
}

QString Form1Logic::properCase(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // Only a space re-arms `start`, so "2nd" stays "2nd" and "ab  CD" becomes "Ab  Cd".
        start = c == QLatin1Char(' ');
    }
    return out;
}

std::optional<QString> Form1Logic::globalUsers(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    // "Current global users: 5, Max: 9" gives " 5, Max" as part 1, then "5, Max" once trimmed,
    // then the first word "5,".
    const QString word = parts.at(1).trimmed().section(QLatin1Char(' '), 0, 0);
    QString digits;
    // Non-digits before the first digit are skipped, and the first non-digit after one ends the
    // number, so "5," yields "5".
    for (const QChar c : word) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
        else if (!digits.isEmpty())
            break;
    }
    if (digits.isEmpty())
        return std::nullopt;
    return digits;
}

bool Form1Logic::KeyType(QString& typed, QChar key) {
    if (!QStringLiteral("about").contains(key))
        return false;
    typed += key;
    // A wrong start resets only at six letters: "aabout" collects "aabou", then "t" makes six,
    // clears and returns false.
    if (typed.size() > 5) {
        typed.clear();
        return false;
    }
    if (typed != QLatin1String("about"))
        return false;
    typed.clear();
    return true;
}

} // namespace telvora
