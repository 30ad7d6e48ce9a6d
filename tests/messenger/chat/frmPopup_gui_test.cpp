#include "messenger/chat/frmPopup.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "messenger/chat/HButton.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/MessengerContext.h"
#include "platform/ui/PointerMotion.h"
#include "tests/support/FakeChatWindows.h"
#include "tests/support/PromptRecorder.h"

using telvora::frmPopup;
using telvora::HButton;
using testsupport::FakeChanWindow;
using testsupport::FakePMWindow;

namespace {

class WindowBar : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("EnableBar"),
                                    QStringLiteral("T"));
        ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("NoticeBar"),
                                    QStringLiteral("T"));
        bar = std::make_unique<frmPopup>(ctx);
        bar->setPointerSource([this] { return pointer; });
        // The show delay and the slide run fast; the pointer is moved by the test.
        bar->setTimerScale(0.02);
        QObject::connect(&ctx.winManager(), &telvora::modWinManager::refreshWindows, bar.get(),
                         &frmPopup::RefreshWins);
        QObject::connect(&ctx.chanWinManager(), &telvora::modChanWinManager::refreshWindows,
                         bar.get(), &frmPopup::RefreshWins);
        bar->show();
    }

    FakePMWindow& addPM(const QString& nick, bool changed = false, const QString& last = {}) {
        pms.push_back(std::make_unique<FakePMWindow>(nullptr, nick));
        pms.back()->changed = changed;
        pms.back()->lastRcv = last;
        ctx.winManager().RegisterPM(pms.back().get());
        return *pms.back();
    }
    FakeChanWindow& addChan(const QString& name, bool changed = false, const QString& last = {}) {
        chans.push_back(std::make_unique<FakeChanWindow>(name, changed, last));
        ctx.chanWinManager().RegisterChan(chans.back().get());
        return *chans.back();
    }
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }
    QPoint topEdge() const { return screen().topRight() + QPoint(-3, 1); }
    QPoint farAway() const { return screen().topLeft() + QPoint(10, 300); }

    telvora::MessengerContext ctx;
    std::vector<std::unique_ptr<FakePMWindow>> pms;
    std::vector<std::unique_ptr<FakeChanWindow>> chans;
    std::unique_ptr<frmPopup> bar;
    QPoint pointer{0, 300};
};

} // namespace

TEST_F(WindowBar, RowsShowTheOpenWindowsAndTheirNotices) {
    addPM(QStringLiteral("Alice"));
    addPM(QStringLiteral("Bob"), true, QStringLiteral("<b>hey</b>"));
    addChan(QStringLiteral("#lindevar"));
    ASSERT_EQ(bar->winsCount(), 2);
    ASSERT_EQ(bar->winNoticeCount(), 1);
    EXPECT_EQ(bar->Wins(0)->Caption(), QStringLiteral("Alice"));
    EXPECT_EQ(bar->Wins(0)->Tag(), QStringLiteral("0"));
    EXPECT_EQ(bar->Wins(1)->Caption(), QStringLiteral("#lindevar"));
    EXPECT_EQ(bar->Wins(1)->Tag(), QStringLiteral("C0"));
    EXPECT_TRUE(bar->Wins(1)->toolTip().isEmpty());
    EXPECT_EQ(bar->WinNotice(0)->Caption(), QStringLiteral("Bob : <b>hey</b>"));
    EXPECT_EQ(bar->WinNotice(0)->Tag(), QStringLiteral("1"));
    EXPECT_EQ(bar->WinNotice(0)->toolTip(), QStringLiteral("<qt>&lt;b&gt;hey&lt;/b&gt;</qt>"));
    EXPECT_EQ(bar->Wins(1)->y() - bar->Wins(0)->y(), bar->Wins(0)->height());
    EXPECT_TRUE(bar->Wins(1)->isVisibleTo(bar.get()));

    // Parked: only the notice header and the notice rows show at the top of the screen.
    EXPECT_EQ(bar->topTwips(), telvora::WindowBarModel::parkedTop(bar->layout()));
    EXPECT_EQ(bar->geometry().right(), screen().right());

    // Closing a window rebuilds the bar with one row less.
    ctx.winManager().UnregisterPM(pms[0].get());
    EXPECT_EQ(bar->winsCount(), 1);
    EXPECT_EQ(bar->Wins(0)->Caption(), QStringLiteral("#lindevar"));
    EXPECT_EQ(bar->WinNotice(0)->Tag(), QStringLiteral("0"));
}

TEST_F(WindowBar, AClickOnARowShowsAndFocusesItsWindow) {
    addPM(QStringLiteral("Alice"));
    addPM(QStringLiteral("Bob"), true, QStringLiteral("hi"));
    addChan(QStringLiteral("#c"));
    testsupport::PromptRecorder prompts;

    emit bar->WinNotice(0)->Click();
    EXPECT_EQ(pms[1]->calls, (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
    EXPECT_TRUE(pms[0]->calls.isEmpty());
    emit bar->Wins(0)->Click();
    EXPECT_EQ(pms[0]->calls, (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
    emit bar->Wins(1)->Click();
    EXPECT_EQ(chans[0]->calls, (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));

    // A tag naming no open window is left alone.
    pms[0]->calls.clear();
    for (const char* tag : {"7", "C5", "junk"}) {
        bar->Wins(0)->setTag(QString::fromLatin1(tag));
        emit bar->Wins(0)->Click();
    }
    EXPECT_TRUE(pms[0]->calls.isEmpty());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(WindowBar, HoverMovesFromRowToRowAndEndsWithEveryRebuild) {
    addPM(QStringLiteral("Alice"));
    addPM(QStringLiteral("Bob"), true, QStringLiteral("hi"));
    emit bar->Wins(0)->HOver();
    EXPECT_EQ(bar->HoverWins(), 0);
    EXPECT_EQ(bar->HoverNotice(), -1);
    emit bar->WinNotice(0)->HOver();
    EXPECT_EQ(bar->HoverWins(), -1);
    EXPECT_EQ(bar->HoverNotice(), 0);

    bar->RefreshWins();
    EXPECT_EQ(bar->HoverWins(), -1);
    EXPECT_EQ(bar->HoverNotice(), -1);
}

TEST_F(WindowBar, PointerLeavingTheEdgeWithinTheDelayKeepsTheBarUp) {
    addPM(QStringLiteral("Alice"));
    pointer = topEdge();
    bar->Timer1_Timer();
    EXPECT_TRUE(bar->showDelayRunning());
    pointer = farAway();
    bar->Timer1_Timer();
    EXPECT_FALSE(bar->showDelayRunning());
    QTest::qWait(3 * frmPopup::ShowDelay / 50);
    EXPECT_FALSE(bar->sliding());
    EXPECT_FALSE(bar->Expanded());
    EXPECT_EQ(bar->topTwips(), -bar->layout().height);

    // On the left of the bar's columns the top edge means nothing.
    pointer = screen().topLeft() + QPoint(5, 0);
    bar->Timer1_Timer();
    EXPECT_FALSE(bar->showDelayRunning());
}

TEST_F(WindowBar, RestingOnTheEdgeSlidesTheBarDownToExactlyTheTopAndLeavingParksIt) {
    addPM(QStringLiteral("Alice"));
    addPM(QStringLiteral("Bob"), true, QStringLiteral("hi"));
    ASSERT_NE(bar->layout().height % 120, 0);
    pointer = topEdge();
    bar->Timer1_Timer();
    QTRY_VERIFY_WITH_TIMEOUT(bar->Expanded(), 5000);
    EXPECT_EQ(bar->topTwips(), 0);
    EXPECT_EQ(bar->geometry().top(), screen().top());

    // A rebuild while the bar is down changes its rows and keeps it down.
    addPM(QStringLiteral("Carol"));
    EXPECT_TRUE(bar->Expanded());
    EXPECT_EQ(bar->topTwips(), 0);
    EXPECT_EQ(bar->winsCount(), 2);

    pointer = farAway();
    bar->Timer1_Timer();
    EXPECT_FALSE(bar->Expanded());
    EXPECT_EQ(bar->topTwips(), telvora::WindowBarModel::parkedTop(bar->layout()));
}

// A program that sits in the tray all day must not poll for nothing: the poll is fast only
// while the pointer can reach the bar soon, slower away from it, slowest while it rests there.
TEST_F(WindowBar, ThePointerPollIsFastOnlyNearTheBar) {
    addPM(QStringLiteral("Alice"));
    const QList<QPair<QPoint, int>> steps = {
        {farAway(), frmPopup::FarPollInterval},
        {farAway(), 2 * frmPopup::FarPollInterval},
        {farAway(), 4 * frmPopup::FarPollInterval},
        {farAway(), frmPopup::RestPollInterval},
        {farAway() + QPoint(1, 0), frmPopup::FarPollInterval},
        // Below the bar's corner but close enough to reach the edge in a moment.
        {screen().topRight() + QPoint(-40, 100), frmPopup::PollInterval},
        {topEdge(), frmPopup::PollInterval},
    };
    for (const auto& [at, interval] : steps) {
        pointer = at;
        bar->Timer1_Timer();
        EXPECT_EQ(bar->pollInterval(), interval) << at.x() << "," << at.y();
    }
    // While the show delay runs the poll stays fast, wherever the pointer went.
    ASSERT_TRUE(bar->showDelayRunning());
    pointer = screen().topRight() + QPoint(-40, 100);
    bar->Timer1_Timer();
    EXPECT_EQ(bar->pollInterval(), frmPopup::PollInterval);
}

namespace {

// The platform's word on pointer moves, given by the test.
class FakeMotion : public platform::ui::PointerMotion {
public:
    bool isAvailable() const override { return true; }
    void arm() override {
        setArmed(true);
        ++arms;
    }
    void disarm() override { setArmed(false); }
    void move() { tell(); }
    int arms = 0;
};

} // namespace

// Where the platform tells of the pointer's moves, a pointer resting far from the bar is asked
// for only now and then (for pointers whose moves go untold); its first move brings the poll
// back at once, and so does a move the slow look finds.
TEST_F(WindowBar, APointerRestingFarAwayIsLeftAloneUntilItMoves) {
    addPM(QStringLiteral("Alice"));
    auto owned = std::make_unique<FakeMotion>();
    FakeMotion* motion = owned.get();
    bar->setPointerMotion(std::move(owned));
    int looks = 0;
    bar->setPointerSource([&] {
        ++looks;
        return pointer;
    });
    pointer = farAway();
    for (int i = 0; i < 4; ++i)
        bar->Timer1_Timer();
    EXPECT_EQ(bar->pollInterval(), frmPopup::ParkedPollInterval);
    EXPECT_TRUE(motion->isArmed());
    bar->Timer1_Timer(); // the slow look finds it where it was
    EXPECT_EQ(bar->pollInterval(), frmPopup::ParkedPollInterval);
    EXPECT_EQ(motion->arms, 1);

    // A told move: the pointer is looked at at once, on the edge the delay starts.
    pointer = topEdge();
    const int before = looks;
    motion->move();
    EXPECT_EQ(looks, before + 1);
    EXPECT_TRUE(bar->showDelayRunning());
    EXPECT_EQ(bar->pollInterval(), frmPopup::PollInterval);
    EXPECT_FALSE(motion->isArmed());

    // Away and resting again; then moved without a word: the slow look finds it.
    pointer = farAway();
    for (int i = 0; i < 5; ++i)
        bar->Timer1_Timer();
    ASSERT_EQ(bar->pollInterval(), frmPopup::ParkedPollInterval);
    pointer = farAway() + QPoint(0, 40);
    bar->Timer1_Timer();
    EXPECT_EQ(bar->pollInterval(), frmPopup::FarPollInterval);
    EXPECT_FALSE(motion->isArmed());
}

TEST_F(WindowBar, SwitchesKeepTheBarUpOrHideTheNoticeStrip) {
    addPM(QStringLiteral("Bob"), true, QStringLiteral("hi"));
    ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("EnableBar"),
                                QStringLiteral("F"));
    pointer = topEdge();
    bar->Timer1_Timer();
    ASSERT_TRUE(bar->showDelayRunning());
    bar->tmrShowDelay_Timer();
    EXPECT_FALSE(bar->sliding());
    EXPECT_FALSE(bar->Expanded());
    EXPECT_EQ(bar->topTwips(), telvora::WindowBarModel::parkedTop(bar->layout()));

    ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("NoticeBar"),
                                QStringLiteral("F"));
    bar->RefreshWins();
    EXPECT_EQ(bar->topTwips(), -bar->layout().height);
}

TEST(WindowBarPlatform, WaylandCannotCarryTheBar) {
    EXPECT_FALSE(frmPopup::platformSupportsBar(QStringLiteral("wayland")));
    EXPECT_FALSE(frmPopup::platformSupportsBar(QStringLiteral("wayland-egl")));
    EXPECT_TRUE(frmPopup::platformSupportsBar(QStringLiteral("xcb")));
    EXPECT_TRUE(frmPopup::platformSupportsBar(QStringLiteral("offscreen")));
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture of the
// expanded bar with two private chats, one of them unread, for the documentation.
TEST_F(WindowBar, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    QWidget desktop;
    desktop.setStyleSheet(QStringLiteral("background: #d8dde6;"));
    desktop.setGeometry(screen());
    desktop.show();
    addPM(QStringLiteral("Alice"));
    addPM(QStringLiteral("Bob"), true, QStringLiteral("Are you coming to the meeting tonight?"));
    pointer = topEdge();
    bar->Timer1_Timer();
    QTRY_VERIFY_WITH_TIMEOUT(bar->Expanded(), 5000);
    QTest::qWait(300);
    const QRect area(screen().right() - bar->width() - 40, screen().top(), bar->width() + 40,
                     bar->height() + 30);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/window-bar.png")));
}
