#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace telvora {

// A list file as a settings page edits it: the lines a rule accepts are shown, up to a limit;
// every other line is kept in its place and written back unchanged. Blank lines are dropped.
// The page's own editors (the add-on list, the known states) name the shown lines as their file
// does and change them through the protected part.
class ListFileEditor {
public:
    // Reads the file; false (nothing shown) when it cannot be read.
    bool load(const QString& path);
    void setLines(const QStringList& lines);
    // What a save writes: every kept line in order, shown or not.
    QStringList lines() const;
    // Rewrites the file whole (atomically); false when it could not be written.
    bool save(const QString& path) const;

    // The shown lines, 0-based, in file order; line() is empty when `index` names none.
    int count() const { return int(m_shown.size()); }
    QString line(int index) const;

protected:
    using Showable = bool (*)(const QString& line);

    ListFileEditor(int maxShown, Showable showable);

    // The text of the shown line `index` to change in place; null when `index` names none.
    QString* shownText(int index);
    // Appends `line` as a shown one; its index, or -1 when the limit is reached.
    int appendShown(const QString& line);
    bool removeShown(int index);

private:
    void reindex();

    struct Line {
        QString text;
        bool shown = false;
    };
    int m_maxShown;
    Showable m_showable;
    QList<Line> m_lines;
    // Position in m_lines of each shown line.
    QList<qsizetype> m_shown;
};

} // namespace telvora
