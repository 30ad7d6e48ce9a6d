/*
 * Works out the emoticon picker's pages without any widgets. pageMax gives the scroll range from
 * the emoticon count. page builds the 25 cells of one page from the table. Each cell gets its
 * entry's code and its replacement wrapped in an RTF document.
 */
#include "messenger/chat/EmoticonPages.h"

#include <cmath>

namespace telvora {

// For example, 40 / 25 = 1.6 rounds to 2, and 62 / 25 = 2.48 also rounds to 2.
int EmoticonPages::pageMax(qint32 count) {
    // Half-way values cannot occur for whole counts; round-half-even is what the picker did.
    return int(std::nearbyint(double(count) / Cells));
}

QString EmoticonPages::replacementOf(const QString& entry) {
    const qsizetype cut = entry.indexOf(QChar(1));
    // An entry without Chr(1) has an empty replacement.
    return cut < 0 ? QString() : entry.mid(cut + 1);
}

QString EmoticonPages::cellDocument(const QString& replacement) {
    QString body = replacement;
    body.replace(QStringLiteral("[#13]"), QStringLiteral("\r\n"));
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl{\\f0\\fnil"
                          "\\fcharset161 Tahoma;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs17 ") +
           body + QStringLiteral("\r\n \\par}");
}

QList<EmoticonPages::Cell> EmoticonPages::page(const QStringList& table, qint32 count, int page) {
    QList<Cell> cells;
    // Computed in 64 bits so a large page number cannot overflow; a negative page gives only empty
    // cells.
    const qint64 first = qint64(page) * Cells;
    for (int c = 0; c < Cells; ++c) {
        const qint64 i = first + c;
        // Both the count and the table size bound the page, so a count larger than the table still
        // yields empty cells rather than reading past it.
        if (i < 0 || i >= count || i >= table.size()) {
            cells.append(Cell{});
            continue;
        }
        const QString& entry = table.at(qsizetype(i));
        cells.append(Cell{codeOf(entry), cellDocument(replacementOf(entry))});
    }
    return cells;
}

} // namespace telvora
