#pragma once

#include <QPixmap>

namespace ardovan {

// The tool windows' pictures, drawn rather than shipped.
class ToolPictures {
public:
    // The connection list's images: 1 established, 2 other state (also "busy"), 3 listening,
    // 4 TCB deleted; anything else gives image 2.
    static QPixmap connectionPicture(int image, int size);
    // The link-quality gradient, red (bad) on the left to green (perfect) on the right.
    static QPixmap qualityGradient(int width, int height);
};

} // namespace ardovan
