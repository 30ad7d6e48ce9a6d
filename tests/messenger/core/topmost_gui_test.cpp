/*
 * Checks that SetTopMost toggles Qt::WindowStaysOnTopHint while keeping a shown widget's geometry
 * and visibility, leaves a hidden widget hidden, and accepts a null pointer.
 */
#include "messenger/core/modTopMost.h"

#include <gtest/gtest.h>

#include <QWidget>

using telvora::modTopMost::SetTopMost;

TEST(modTopMost, SetTopMostKeepsPlaceSizeAndVisibility) {
    QWidget w;
    w.setGeometry(120, 140, 300, 200);
    w.show();
    const QRect before = w.geometry();
    SetTopMost(&w, true);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing window flags hides a Qt widget, so this confirms SetTopMost leaves the widget
    // visible afterwards.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), before);
    SetTopMost(&w, false);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.geometry(), before);

    QWidget hidden;
    SetTopMost(&hidden, true);
    EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(hidden.isVisible());
    SetTopMost(nullptr, true); // nothing to do
}
