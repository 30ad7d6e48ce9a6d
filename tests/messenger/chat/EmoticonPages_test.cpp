/*
 * Checks how emoticon entries, each a code and its replacement joined by character 1, are split
 * into pages of cells for the picker. Each cell also gets an RTF document built from the
 * replacement and a fixed position on the page.
 */
#include "messenger/chat/EmoticonPages.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using telvora::EmoticonPages;

namespace {

// Entry i is ":ei:" then character 1 then a bold RTF group of the same number, so a cell's code
// names its entry.
QStringList table(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral(":e%1:").arg(i) + QChar(1) + QStringLiteral("{\\b %1}").arg(i);
    return out;
}

} // namespace

TEST(EmoticonPages, PagesForEveryTableSize) {
    struct Case {
        int count;
        int max;
        int lastPage;     // the page checked
        int filledOnLast; // cells with an emoticon on that page
        int firstOnLast;  // the emoticon in cell 0 of that page, -1 when none
    };
    // The figures, as traced: 30 entries put entries 25 to 29 in the first 5 cells of page 1, and
    // 62 put entries 50 to 61 in 12 cells of page 2. Entry counts of 40 and 63 give a highest page
    // holding no entry at all.
    const Case cases[] = {
        {0, 0, 0, 0, -1},   {30, 1, 1, 5, 25}, {40, 2, 2, 0, -1},
        {62, 2, 2, 12, 50}, {63, 3, 3, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EmoticonPages::pageMax(c.count), c.max) << c.count;
        // A page is always Cells long, even past the entries; unfilled cells have an empty code
        // and an empty document.
        const auto cells = EmoticonPages::page(table(c.count), c.count, c.lastPage);
        ASSERT_EQ(cells.size(), EmoticonPages::Cells);
        int filled = 0;
        for (const auto& cell : cells) {
            if (!cell.code.isEmpty())
                ++filled;
            else
                EXPECT_TRUE(cell.document.isEmpty());
        }
        EXPECT_EQ(filled, c.filledOnLast) << c.count;
        EXPECT_EQ(cells[0].code,
                  c.firstOnLast < 0 ? QString() : QStringLiteral(":e%1:").arg(c.firstOnLast))
            << c.count;
    }
    // Cells keep their order on a full page.
    const auto first = EmoticonPages::page(table(30), 30, 0);
    EXPECT_EQ(first[24].code, QStringLiteral(":e24:"));
}

TEST(EmoticonPages, CellDocumentAndEntrySplit) {
    const QString entry = QStringLiteral(":x") + QChar(1) + QStringLiteral("{\\b a}[#13]b") +
                          QChar(1) + QStringLiteral("c");
    EXPECT_EQ(EmoticonPages::codeOf(entry), QStringLiteral(":x"));
    // Only the first character 1 splits the entry, so the replacement keeps any later ones.
    EXPECT_EQ(EmoticonPages::replacementOf(entry),
              QStringLiteral("{\\b a}[#13]b") + QChar(1) + QStringLiteral("c"));
    // The cell document wraps the replacement in a Tahoma RTF header and footer, and "[#13]"
    // becomes a line break.
    EXPECT_EQ(EmoticonPages::cellDocument(QStringLiteral("{\\b a}[#13]b")),
              QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl{\\f0\\fnil"
                             "\\fcharset161 Tahoma;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs17 "
                             "{\\b a}\r\nb\r\n \\par}"));
    // Cell 7 of a page sits at (720, 360).
    EXPECT_EQ(EmoticonPages::cellPosition(7), QPoint(720, 360));
}
