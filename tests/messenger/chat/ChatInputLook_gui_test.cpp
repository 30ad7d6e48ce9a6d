#include "messenger/chat/ChatInputLook.h"
#include "messenger/chat/WindowBarStyle.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPixmap>

using telvora::ChatInputLook;

// The input box keeps the chat windows' colours but is drawn as a field: its edge stands apart
// from its inside, darker at the top and left than at the bottom and right.
TEST(ChatInputLook, TheWindowsColoursDrawnAsASunkenField) {
    QLineEdit box;
    ChatInputLook::apply(&box);
    box.resize(200, 15); // 230 twips high
    const QImage shot = box.grab().toImage();
    const QColor base = telvora::WindowBarStyle::fromBgr(0xEC887D);
    EXPECT_EQ(shot.pixelColor(100, 7), base);
    const QColor top = shot.pixelColor(100, 0);
    const QColor bottom = shot.pixelColor(100, 14);
    EXPECT_NE(top, base);
    EXPECT_NE(bottom, base);
    EXPECT_LT(top.lightness(), bottom.lightness());
    EXPECT_EQ(box.palette().color(QPalette::Text), QColor(Qt::white));
}
