#pragma once

#include <QPixmap>

namespace telvora {

// The small pictures of the main window's lists, drawn rather than shipped, numbered as the
// lists use them: 1 private chat, 2 private chat whose partner quit, 3 private chat with unread
// text, 4 channel window, 5 channel window with unread text, 6 channel, 7 channel with a stored
// key. Any other number gives an empty picture.
class PanelIcons {
public:
    enum Number : int {
        ChatIcon = 1,
        ChatQuitIcon = 2,
        ChatUnreadIcon = 3,
        ChannelWindowIcon = 4,
        ChannelUnreadIcon = 5,
        ChannelIcon = 6,
        KeyedChannelIcon = 7,
    };

    static QPixmap icon(int index);
};

} // namespace telvora
