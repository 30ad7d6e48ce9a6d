/*
 * Registers fake private and channel windows in real window tables, builds the bar layout from
 * them at 15 twips per pixel and checks rows, tags, tops and heights. A window marked changed is
 * listed as a notice showing its last received text; the others are plain rows, private before
 * channel. It also checks slide positions, the top-edge test, tag parsing and the grey icon
 * copies.
 */
#include "messenger/chat/WindowBarModel.h"

#include <gtest/gtest.h>

#include "messenger/chat/WindowBarIcons.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/ErrorTrap.h"
#include "tests/support/FakeChatWindows.h"

using telvora::WindowBarIcons;
using telvora::WindowBarLayout;
using telvora::WindowBarModel;
using testsupport::FakeChanWindow;
using testsupport::FakePMWindow;

namespace {

constexpr int OnePixel = 15;

// Owns the windows it registers, so the tables' pointers stay valid for the fixture's whole life.
struct Tables {
    telvora::ErrorTrap trap;
    telvora::modWinManager pm{trap};
    telvora::modChanWinManager chan{trap};
    std::vector<std::unique_ptr<FakePMWindow>> pms;
    std::vector<std::unique_ptr<FakeChanWindow>> chans;

    FakePMWindow& addPM(const QString& nick, bool changed = false, const QString& last = {}) {
        pms.push_back(std::make_unique<FakePMWindow>(nullptr, nick));
        pms.back()->changed = changed;
        pms.back()->lastRcv = last;
        pm.RegisterPM(pms.back().get());
        return *pms.back();
    }
    FakeChanWindow& addChan(const QString& name, bool changed = false, const QString& last = {}) {
        chans.push_back(std::make_unique<FakeChanWindow>(name, changed, last));
        chan.RegisterChan(chans.back().get());
        return *chans.back();
    }
    WindowBarLayout build() const { return WindowBarModel::build(pm, chan, OnePixel); }
};

// Flattens each row to caption@tag@top so a single comparison covers all three.
QStringList captions(const std::vector<telvora::WindowBarRow>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.caption + QLatin1Char('@') + r.tag + QLatin1Char('@') + QString::number(r.top);
    return out;
}

} // namespace

TEST(WindowBarModel, WithoutWindowsTheBarIsHeaderAndEmptyPanelAndParksOutOfSight) {
    Tables t;
    const WindowBarLayout l = t.build();
    EXPECT_TRUE(l.wins.empty());
    EXPECT_TRUE(l.notices.empty());
    EXPECT_EQ(l.picture1Height, 80);
    EXPECT_FALSE(l.noticeVisible);
    // The empty bar is the 270 header plus an 80-high window panel plus one pixel, 365. Parking
    // moves the whole bar above the screen, to -365.
    EXPECT_EQ(l.height, 270 + 80 + OnePixel);
    EXPECT_EQ(WindowBarModel::parkedTop(l), -l.height);
}

TEST(WindowBarModel, OnlyNoticesLeaveAnEmptyWindowPanelAndParkWithTheStripShowing) {
    Tables t;
    t.addPM(QStringLiteral("Alice"), true, QStringLiteral("hi"));
    t.addPM(QStringLiteral("Bob"), true, QStringLiteral("yo"));
    const WindowBarLayout l = t.build();
    EXPECT_TRUE(l.wins.empty());
    EXPECT_EQ(l.picture1Height, 80);
    EXPECT_EQ(captions(l.notices),
              (QStringList{QStringLiteral("Alice : hi@0@0"), QStringLiteral("Bob : yo@1@255")}));
    EXPECT_TRUE(l.noticeVisible);
    // The notice header sits below the empty window panel, at 270 + 80 = 350. The notice rows
    // start at 350 + 255 = 605 and take two rows of 255.
    EXPECT_EQ(l.label1Top, 350);
    EXPECT_EQ(l.picture2Top, 605);
    EXPECT_EQ(l.picture2Height, 510);
    // The total is 1130 and the parked top is -365, so the last 765 stays on screen.
    EXPECT_EQ(l.height, 605 + 510 + OnePixel);
    // What stays on screen is the notice header and the notice rows.
    EXPECT_EQ(l.height + WindowBarModel::parkedTop(l), 255 + 510);
}

TEST(WindowBarModel, RowsFollowTheTablesPrivateFirstWithTagsIconsAndTooltips) {
    Tables t;
    t.addPM(QStringLiteral("Alice"), true, QStringLiteral("are you there?"));
    t.addChan(QStringLiteral("#lindevar"));
    t.addPM(QStringLiteral("Carol"));
    t.addChan(QStringLiteral("#news"), true, QStringLiteral("Join::dave"));
    const WindowBarLayout l = t.build();

    // Slots are counted per table in registration order: tags 0 and 1 for Alice and Carol, C0 and
    // C1 for the channels. Window rows start at top 80 and notice rows at 0, each row 255 below
    // the one before.
    EXPECT_EQ(captions(l.wins),
              (QStringList{QStringLiteral("Carol@1@80"), QStringLiteral("#lindevar@C0@335")}));
    EXPECT_EQ(captions(l.notices), (QStringList{QStringLiteral("Alice : are you there?@0@0"),
                                                QStringLiteral("#news : Join::dave@C1@255")}));
    // A private notice's tooltip is the text alone, a channel notice's the whole caption.
    EXPECT_EQ(l.notices[0].toolTip, QStringLiteral("are you there?"));
    EXPECT_EQ(l.notices[1].toolTip, QStringLiteral("#news : Join::dave"));
    EXPECT_FALSE(l.wins[0].hasToolTip);
    // Each row names an icon and its grey copy three places on: 1 and 4 for a private row, 2 and 5
    // for a channel row.
    EXPECT_EQ(l.wins[0].image, 1);
    EXPECT_EQ(l.wins[0].inactiveImage, 4);
    EXPECT_EQ(l.wins[1].image, 2);
    EXPECT_EQ(l.wins[1].inactiveImage, 5);
    EXPECT_EQ(l.picture1Height, 80 + 2 * 255);
    // Header 270, window panel 80 + 2 * 255 = 590, notice header 255, two notice rows 510, and one
    // pixel.
    EXPECT_EQ(l.height, 270 + 590 + 255 + 510 + OnePixel);
}

TEST(WindowBarModel, AWindowMovesToTheNoticesWhenChangedAndBackWhenSeen) {
    Tables t;
    FakePMWindow& alice = t.addPM(QStringLiteral("Alice"));
    t.addChan(QStringLiteral("#c"));
    EXPECT_EQ(t.build().wins.size(), 2u);
    alice.changed = true;
    alice.lastRcv = QStringLiteral("ping");
    // Each build reads the windows' current state, so flipping changed moves Alice between the
    // lists with no other call.
    WindowBarLayout l = t.build();
    EXPECT_EQ(captions(l.wins), QStringList{QStringLiteral("#c@C0@80")});
    EXPECT_EQ(captions(l.notices), QStringList{QStringLiteral("Alice : ping@0@0")});
    alice.changed = false;
    l = t.build();
    EXPECT_EQ(l.wins.size(), 2u);
    EXPECT_FALSE(l.noticeVisible);
}

TEST(WindowBarModel, SlideEndsExactlyAtTheTopWhateverTheHeight) {
    // Tops climb by 120 from minus the height, and the last step is clamped to 0. So 365 ends -5
    // then 0, while 360 lands on 0 exactly.
    EXPECT_EQ(WindowBarModel::slideTops(365), (std::vector<int>{-365, -245, -125, -5, 0}));
    EXPECT_EQ(WindowBarModel::slideTops(360), (std::vector<int>{-360, -240, -120, 0}));
    EXPECT_EQ(WindowBarModel::slideTops(100), (std::vector<int>{-100, 0}));
}

TEST(WindowBarModel, TopEdgeCountsOnlyWithinTheBarsColumns) {
    // 1024 pixels at 15 twips: the bar covers the columns right of (15360 - 2685) / 15 = 845.
    const int screen = 1024 * 15;
    struct Case {
        QPoint p;
        bool edge;
    } cases[] = {{{846, 0}, true},
                 {{1023, 4}, true},
                 {{845, 0}, false},
                 {{900, 5}, false},
                 {{10, 0}, false}};
    // The edge is x past 845 with y from 0 to 4. x 845 itself, y 5 and points left of the bar do
    // not count.
    for (const Case& c : cases)
        EXPECT_EQ(WindowBarModel::pointerOnTopEdge(c.p, screen, 15.0), c.edge)
            << c.p.x() << "," << c.p.y();
}

TEST(WindowBarModel, TagsNameASlotOfOneTableOrNothing) {
    struct Case {
        const char* tag;
        bool valid;
        bool channel;
        int slot;
    } cases[] = {{"0", true, false, 0},   {"49", true, false, 49}, {"C3", true, true, 3},
                 {"C49", true, true, 49}, {"", false, false, 0},   {"C", false, false, 0},
                 {"x1", false, false, 0}, {"-1", false, false, 0}, {"c3", false, false, 0},
                 {"1 ", false, false, 0}, {"123", false, false, 0}};
    // Valid tags are one or two digits for a private slot, or C followed by digits for a channel
    // slot. A lower-case c, a sign, a trailing space, a bare C and "123" all give nothing.
    for (const Case& c : cases) {
        const auto target = WindowBarModel::parseTag(QString::fromLatin1(c.tag));
        ASSERT_EQ(target.has_value(), c.valid) << c.tag;
        if (c.valid) {
            EXPECT_EQ(target->channel, c.channel) << c.tag;
            EXPECT_EQ(target->slot, c.slot) << c.tag;
        }
    }
}

TEST(WindowBarIcons, GreyPixelsAreTheLightenedAverage) {
    struct Case {
        QRgb in;
        int grey;
    } cases[] = {
        {qRgb(0xFC, 0xFC, 0xFC), 0xFE}, // the near-white background becomes the scratch one
        {qRgb(255, 0, 0), 95},          // 85 + 10
        {qRgb(0, 0, 0), 10},
        {qRgb(1, 2, 2), 12},        // 1.67 + 10, rounded
        {qRgb(243, 244, 244), 254}, // 243.67 is below 245: lightened
        {qRgb(245, 245, 244), 255}, // 244.67 + 10
        {qRgb(250, 250, 250), 250}, // would pass white: left as it is
        {qRgb(0xFE, 0xFE, 0xFE), 0xFE},
    };
    QImage image(static_cast<int>(std::size(cases)), 1, QImage::Format_RGB32);
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, 0, cases[x].in);
    // The 10 is the lightening added to each pixel's channel average.
    WindowBarIcons::BWPic(image, 10);
    for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(image.pixel(x, 0) & 0xFFFFFF,
                  qRgb(cases[x].grey, cases[x].grey, cases[x].grey) & 0xFFFFFF)
            << "pixel " << x;
}

TEST(WindowBarIcons, TheImageListHoldsTheIconsThenTheirGreyCopies) {
    const QList<QPixmap> list = WindowBarIcons::imageList();
    // Three icons then their grey copies in the same order. Each copy at k matches icon k - 3 in
    // size and has equal red, green and blue in every pixel.
    ASSERT_EQ(list.size(), 6);
    for (int k = 3; k < 6; ++k) {
        const QImage grey = list[k].toImage();
        ASSERT_EQ(grey.size(), list[k - 3].size());
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb c = grey.pixel(x, y);
                ASSERT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
                    << k << " " << x << "," << y;
            }
    }
    // Transparent parts of an icon come out as the scratch background.
    QPixmap clear(4, 4);
    clear.fill(Qt::transparent);
    EXPECT_EQ(WindowBarIcons::greyCopy(clear).toImage().pixel(1, 1) & 0xFFFFFF, 0xFEFEFEu);
}
