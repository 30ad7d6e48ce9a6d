#pragma once

#include <QList>
#include <QString>

namespace ardovan {

// The fixed web bookmarks of the tray menu's "BookMarks" submenu.
struct Bookmark {
    enum class Kind { Entry, Header, Separator };
    Kind kind = Kind::Entry;
    QString caption;
    QString address; // the item's key
    int icon = -1;
    bool isDefault = false;
};

QList<Bookmark> trayBookmarks();

} // namespace ardovan
