/*
 * Line helpers for the list files: a blank test that accepts only spaces, and removal of line
 * breaks from typed text.
 */
#include "messenger/core/ListFileLines.h"

namespace telvora {

bool ListFileLines::isBlank(const QString& line) {
    // Only the space counts as blank, so a tab makes the line non-blank; an empty line is blank.
    for (const QChar c : line) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QString ListFileLines::withoutBreaks(const QString& typed) {
    QString text = typed;
    text.remove(QLatin1Char('\r'));
    // Breaks are removed wherever they stand, not just at the end: "a\r\nb" becomes "ab".
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace telvora
