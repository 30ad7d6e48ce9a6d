#pragma once

#include <QString>
#include <QStringList>

#include "messenger/main/ListFileEditor.h"

namespace telvora {

// The add-on list as the settings page edits it: the lines of the messenger's System/plugin.lst,
// "ProgID PM CHAN x y Display name" (six fields at single blanks, the last one the rest of the
// line), of which the page shows at most 101.
//
// Lines the page cannot show are kept in their place and written back unchanged: lines with
// fewer than six fields and every line after the 101st. Blank lines are dropped. A placement
// change rewrites fields 2 and 3 only, so everything else in the line comes back as it was.
class AddonListEditor : public ListFileEditor {
public:
    static constexpr int MaxLines = 101;

    AddonListEditor();

    QString displayName(int index) const;
    bool privateChat(int index) const;
    bool channelChat(int index) const;
    // Sets fields 2 and 3 to "T" or "F"; false when `index` names no line.
    bool setPlacement(int index, bool privateChat, bool channelChat);

    // The line's fields: split at the first five blanks, the sixth field the rest of the line.
    // Fewer than six when the line has fewer than five blanks.
    static QStringList fieldsOf(const QString& line);
};

} // namespace telvora
