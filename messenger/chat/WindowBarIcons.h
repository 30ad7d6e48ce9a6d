#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>

namespace telvora {

// The window bar's pictures: the row icons with their grey copies, the header icon and the
// two corner bitmaps.
class WindowBarIcons {
public:
    // The background the grey copies are drawn on; near-white is what the scratch picture is
    // cleared to, and its slightly different neighbour is folded into it.
    static constexpr QRgb ScratchBackground = 0xFEFEFE;
    static constexpr QRgb NearWhite = 0xFCFCFC;
    static constexpr int DefaultLighten = 10;

    // Turns every pixel of `image` grey in place: the average of red, green and blue, raised by
    // `lighten` unless that would pass white, rounded half to even.
    static void BWPic(QImage& image, int lighten);
    // A grey copy of `icon` as the bar makes it: drawn on the scratch background, then greyed.
    static QPixmap greyCopy(const QPixmap& icon, int lighten = DefaultLighten);

    // The row icons in image-list order: 1 private chat, 2 channel, 3 spare.
    static QList<QPixmap> rowIcons();
    // The row icons followed by their grey copies (image k + 3 is the grey copy of image k).
    static QList<QPixmap> imageList();
    static QPixmap headerIcon();
    // The rounded top corners of the window panel (9 x 10 and 6 x 4 pixels).
    static QPixmap leftCorner();
    static QPixmap rightCorner();
};

} // namespace telvora
