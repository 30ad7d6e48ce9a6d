#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace telvora {

// The add-on list as the settings page edits it: the lines of the messenger's System/plugin.lst,
// "ProgID PM CHAN x y Display name" (six fields at single blanks, the last one the rest of the
// line), of which the page shows at most 101.
//
// Lines the page cannot show are kept in their place and written back unchanged: lines with
// fewer than six fields and every line after the 101st. Blank lines are dropped. A placement
// change rewrites fields 2 and 3 only, so everything else in the line comes back as it was.
class AddonListEditor {
public:
    static constexpr int MaxLines = 101;

    bool load(const QString& path);
    void setLines(const QStringList& lines);
    QStringList lines() const;
    bool save(const QString& path) const;

    // The shown lines, 0-based, in file order.
    int count() const { return int(m_shown.size()); }
    QString line(int index) const;
    QString displayName(int index) const;
    bool privateChat(int index) const;
    bool channelChat(int index) const;
    // Sets fields 2 and 3 to "T" or "F"; false when `index` names no line.
    bool setPlacement(int index, bool privateChat, bool channelChat);

    // The line's fields: split at the first five blanks, the sixth field the rest of the line.
    // Fewer than six when the line has fewer than five blanks.
    static QStringList fieldsOf(const QString& line);

private:
    void reindex();

    struct Line {
        QString text;
        bool shown = false;
    };
    QList<Line> m_lines;
    QList<qsizetype> m_shown;
};

} // namespace telvora
