// What windows and popups may cover of a screen: the available area less the band along its edge
// that holds a notification area, a panel or our tray icon. And how popups stack in it.
#include "platform/ui/DesktopArea.h"
#include "platform/ui/ToastPopup.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using platform::ui::DesktopArea;
using platform::ui::ToastManager;

TEST(DesktopArea, BesideCutsTheBandAlongTheNearestEdge) {
    const QRect screen(0, 0, 1280, 1024);
    const struct {
        const char* what;
        QRect obstacle;
        QRect expected;
    } cases[] = {
        // trayer at the bottom right, as wide as its icons, reserving nothing.
        {"a tray panel at the bottom right", QRect(1210, 998, 70, 26), QRect(0, 0, 1280, 998)},
        // Our icon in it: about square, so taken for a horizontal panel, not a vertical one.
        {"a tray icon at the bottom right", QRect(1257, 999, 22, 24), QRect(0, 0, 1280, 999)},
        {"a panel along the top", QRect(0, 0, 1280, 30), QRect(0, 30, 1280, 994)},
        {"a tall dock on the left", QRect(0, 100, 48, 600), QRect(48, 0, 1232, 1024)},
        {"a tall dock on the right", QRect(1232, 0, 48, 1024), QRect(0, 0, 1232, 1024)},
        // The stand-in window of the tray, 8 pixels off the corner.
        {"the tray's stand-in window", QRect(1232, 976, 40, 40), QRect(0, 0, 1280, 976)},
        {"something in the middle", QRect(600, 500, 40, 40), screen},
        {"something off this screen", QRect(1300, 998, 70, 26), screen},
        // A panel that would leave less than half of the screen is no edge band.
        {"a window covering most of the screen", QRect(0, 300, 1280, 724), screen},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopArea::beside(screen, c.obstacle), c.expected) << c.what;
    // Against an area already short of a panel, the band is cut from what is left.
    EXPECT_EQ(DesktopArea::beside(QRect(0, 30, 1280, 994), QRect(1210, 998, 70, 26)),
              QRect(0, 30, 1280, 968));
}

TEST(ToastManager, PopupsStackUpFromTheCornerAndGoOnInANewColumn) {
    const QRect area(0, 0, 1280, 998);
    const QSize popup(240, 80);
    // Six pixels from the edges and between popups.
    EXPECT_EQ(ToastManager::stackedCorners(area, {popup, popup}),
              (QList<QPoint>{QPoint(1034, 912), QPoint(1034, 826)}));
    // Twelve fill a column of this area (12 * 86 = 1032 > 998): the twelfth starts the next.
    const QList<QPoint> many = ToastManager::stackedCorners(area, QList<QSize>(12, popup));
    ASSERT_EQ(many.size(), 12);
    EXPECT_EQ(many[10], QPoint(1034, 912 - 10 * 86));
    EXPECT_EQ(many[11], QPoint(1034 - 246, 912));
    for (const QPoint& corner : many)
        EXPECT_TRUE(area.contains(QRect(corner, popup))) << corner.x() << "," << corner.y();
}
