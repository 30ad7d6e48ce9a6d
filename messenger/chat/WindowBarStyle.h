#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace telvora {

// Colours and units of the window bar and its rows. Colours are kept as 0x00BBGGRR numbers (red
// in the low byte), the way the forms were drawn; lengths are in twips (1/1440 inch).
class WindowBarStyle {
public:
    static QColor fromBgr(quint32 bgr) {
        return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }

    // Twips per screen pixel of the primary screen (15 at 96 dots per inch).
    static double twipsPerPixelX() { return 1440.0 / dpi(true); }
    static double twipsPerPixelY() { return 1440.0 / dpi(false); }
    static int toPixelsX(double twips) { return qRound(twips / twipsPerPixelX()); }
    static int toPixelsY(double twips) { return qRound(twips / twipsPerPixelY()); }

    static QColor barColor() { return fromBgr(0xC7571E); }
    static QColor noticeColor() { return fromBgr(0x0000C0); }
    static QColor panelColor() { return fromBgr(0xFFFFFF); }
    static QColor headerTextColor() { return fromBgr(0xFFFFFF); }

    // Hover button.
    static QColor captionColor() { return fromBgr(0x404040); }
    static QColor captionPressedColor() { return fromBgr(0xFF0000); }
    static QColor bandRestColor() { return fromBgr(0xFFFFFF); }
    static QColor bandHoverColor() { return fromBgr(0xF3B5AF); }
    static QColor frameColor() { return fromBgr(0xE68366); }

private:
    static double dpi(bool horizontal) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double d = !screen      ? 96.0
                         : horizontal ? screen->logicalDotsPerInchX()
                                      : screen->logicalDotsPerInchY();
        return d > 0 ? d : 96.0;
    }
};

} // namespace telvora
