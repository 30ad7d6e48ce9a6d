#pragma once

#include <QPixmap>

namespace telvora {

// The messenger's own pictures, drawn rather than shipped: the "IRC" icon the settings window
// shows, the main window's connection and mail images and the state icons of the known states.
class MessengerIcons {
public:
    static constexpr int StateIconCount = 7;

    static QPixmap ircIcon();
    // 1 logged in, 2 disconnected, 3 socket connected (an empty picture for any other number).
    static QPixmap connectionImage(int index);
    // The service bot is there / is not.
    static QPixmap mailOk();
    static QPixmap mailErr();
    // State icon 1 to StateIconCount (3 is "Online"); an empty picture for any other number.
    static QPixmap stateIcon(int index);
};

} // namespace telvora
