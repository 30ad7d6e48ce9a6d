/*
 * Shows a real HButton row and sends synthetic mouse events to its caption label and to the row
 * itself. It checks that captions and tooltips are never read as markup, and that hovering the
 * caption raises HOver once and slides the band in. It also checks that hiding the row ends a
 * slide at once, and that a caption click raises Click and MouseUp while the icon area raises
 * neither.
 */
#include "messenger/chat/HButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using telvora::HButton;

namespace {

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    // Only a press carries the pressed button in the held-buttons state. Moves and releases report
    // no buttons held, as after a real release.
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Row {
    HButton button;
    QLabel* caption;
    // The caption label is found by object name and is the target of the caption events and the
    // source of text and palette checks. The row is sized and shown so that visibility checks on
    // its children can be true.
    Row() : caption(button.findChild<QLabel*>(QStringLiteral("Label2"))) {
        button.resize(177, 17);
        button.show();
    }
};

} // namespace

TEST(HButton, StartsWithTheDefaultCaptionAndShowsCaptionsAsPlainText) {
    Row r;
    ASSERT_NE(r.caption, nullptr);
    EXPECT_EQ(r.button.Caption(),
              QStringLiteral("User blablabla is talking to you! Dont you lisen to him??"));
    r.button.setCaption(QStringLiteral("<b>eve</b> : <img src=x>"));
    EXPECT_EQ(r.caption->textFormat(), Qt::PlainText);
    EXPECT_EQ(r.caption->text(), QStringLiteral("<b>eve</b> : <img src=x>"));
    // Markup in a tooltip is escaped and wrapped in a qt tag so it displays literally. Text with
    // no markup is kept exactly as given.
    r.button.setToolTipText(QStringLiteral("<i>hi</i>"));
    EXPECT_EQ(r.button.toolTip(), QStringLiteral("<qt>&lt;i&gt;hi&lt;/i&gt;</qt>"));
    r.button.setToolTipText(QStringLiteral("plain"));
    EXPECT_EQ(r.button.toolTip(), QStringLiteral("plain"));
}

TEST(HButton, PointerOverTheCaptionRaisesHOverOnceAndSlidesTheBandIn) {
    Row r;
    QSignalSpy hover(&r.button, &HButton::HOver);
    send(r.caption, QEvent::MouseMove, {5, 5});
    send(r.caption, QEvent::MouseMove, {9, 5});
    EXPECT_EQ(hover.count(), 1);
    EXPECT_TRUE(r.button.findChild<QLabel*>(QStringLiteral("imgActive"))->isVisibleTo(&r.button));
    // These waits spin the event loop, so the band's real timers run, for up to five seconds each.
    QTRY_VERIFY_WITH_TIMEOUT(!r.button.band().slidingIn(), 5000);
    EXPECT_EQ(r.button.band().left(), 0);
    EXPECT_TRUE(r.button.findChild<QFrame*>(QStringLiteral("Shape1"))->isVisibleTo(&r.button));

    r.button.HOut();
    QTRY_VERIFY_WITH_TIMEOUT(!r.button.band().slidingOut(), 5000);
    EXPECT_FALSE(r.button.band().highlighted());
    send(r.caption, QEvent::MouseMove, {5, 5});
    EXPECT_EQ(hover.count(), 2);
}

// Nobody sees a hidden row's band slide: it ends at once, with no timer left running.
TEST(HButton, AHiddenRowEndsItsBandAtOnce) {
    Row r;
    send(r.caption, QEvent::MouseMove, {5, 5});
    ASSERT_TRUE(r.button.band().slidingIn());
    r.button.hide();
    EXPECT_FALSE(r.button.band().slidingIn());
    EXPECT_EQ(r.button.band().left(), 0);
    r.button.HOut();
    EXPECT_FALSE(r.button.band().slidingOut());
    EXPECT_FALSE(r.button.band().highlighted());
}

TEST(HButton, AClickOnTheCaptionIsReportedAndTheIconAreaDoesNothing) {
    Row r;
    QSignalSpy clicks(&r.button, &HButton::Click);
    QSignalSpy ups(&r.button, &HButton::MouseUp);
    QSignalSpy hover(&r.button, &HButton::HOver);
    send(r.caption, QEvent::MouseButtonPress, {4, 4}, Qt::LeftButton);
    EXPECT_EQ(r.caption->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    send(r.caption, QEvent::MouseButtonRelease, {4, 4}, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(ups.count(), 1);
    // The first MouseUp argument is the button, 1 for the left one.
    EXPECT_EQ(ups[0][0].value<qint16>(), 1);
    EXPECT_FLOAT_EQ(ups[0][2].toFloat(), 60.0f); // 4 pixels in twips
    // The caption is blue while pressed and returns to dark grey on release.
    EXPECT_EQ(r.caption->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));

    // The icon area left of the caption belongs to the row itself.
    send(&r.button, QEvent::MouseMove, {3, 3});
    // The press and release land on the row outside the caption, so neither Click nor HOver fires
    // and the counts stay as before.
    send(&r.button, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
    send(&r.button, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(hover.count(), 0);
}
