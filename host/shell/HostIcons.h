#pragma once

#include <QIcon>
#include <QPixmap>

namespace ardovan {

// The host's pictures, drawn rather than shipped: the menu's 16-pixel image list, the eight
// tray frames (1-4 the offline animation, 5-8 the online one) and the program's icon.
class HostIcons {
public:
    static constexpr int MenuImageCount = 50;
    static constexpr int TrayImageCount = 8;

    static QIcon menuImage(int index);
    // 1 to 8; anything else gives image 1.
    static QIcon trayImage(int image);
    static QPixmap trayPixmap(int image, int size = 32);
    static QIcon programIcon();
};

} // namespace ardovan
