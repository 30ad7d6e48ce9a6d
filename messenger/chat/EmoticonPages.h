#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace telvora {

// What the emoticon picker shows, apart from its window: pages of 5 x 5 cells over the emoticon
// table, each cell an emoticon's code and a small RTF document with its picture.
class EmoticonPages {
public:
    static constexpr int Cells = 25;
    static constexpr int Columns = 5;
    static constexpr int CellSize = 375;  // twips
    static constexpr int CellPitch = 360; // neighbouring cells overlap by 15 twips

    struct Cell {
        QString code;
        QString document; // empty for a cell without an emoticon
    };

    // The scroll bar's maximum: the count divided by the cells of a page, rounded to the
    // nearest whole number, so the last page may be empty (40 gives 2) or missing (62 gives 2).
    static int pageMax(qint32 count);
    // The cells of a page; cells past the end of the table are empty and have an empty code.
    static QList<Cell> page(const QStringList& table, qint32 count, int page);
    // The cell document around an emoticon's replacement RTF, every "[#13]" a line break.
    static QString cellDocument(const QString& replacement);
    // Splits a table entry at its first Chr(1) into code and replacement.
    static QString codeOf(const QString& entry) { return entry.section(QChar(1), 0, 0); }
    static QString replacementOf(const QString& entry);
    // The top-left corner of cell k in the picker, in twips.
    static QPoint cellPosition(int k) {
        return QPoint(CellPitch * (k % Columns), CellPitch * (k / Columns));
    }
};

} // namespace telvora
