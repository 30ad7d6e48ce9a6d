#pragma once

#include <QPixmap>

namespace telvora {

// The mail pictures, drawn: the list's icons by their numbers (1 unread, 2 read, 3 urgent
// unread, 4 damaged, 5 outgoing), the urgent mark and the picker button.
class MailIcons {
public:
    static QPixmap listIcon(int number);
    static QPixmap urgent();
    static QPixmap browse();
};

} // namespace telvora
