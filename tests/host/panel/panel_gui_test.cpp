/*
 * Checks the panel's scroll bar model on its own, then the panel window with a registered test
 * plug-in. The model tests drive ScrollBarModel directly: buttons are laid out left to right,
 * notify, unNotify and selectItem control blinking, and press, scrollTick and release move the
 * strip. The Panel fixture creates the test plug-in object and initialises it as a party before
 * each test builds an frmUI, so the window finds the plug-in's component when it fills its list.
 * Hub messages from separate Hub objects then drive notify, show and add handling, and the tests
 * inspect the window's scroll bar, pages and title label.
 */
#include "host/panel/ScrollBar.h"
#include "host/panel/ScrollBarModel.h"
#include "host/panel/frmUI.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"
#include "platform/com/PartyInit.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/TestPluginLib.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace ardovan;
namespace hub = platform::hub;

TEST(ScrollBarModel, ButtonsSelectionAndBlinking) {
    ScrollBarModel m;
    // Two buttons fit easily in 3000, and the strip is then the control width less StripReserve;
    // in the next test six buttons in 2000 make it grow to fit them instead.
    m.setControlWidth(3000);
    EXPECT_EQ(m.add(QPixmap(), QStringLiteral("Home"), QStringLiteral("0")), 0);
    EXPECT_EQ(m.add(QPixmap(), QStringLiteral("Mail"), QStringLiteral("1")), 1);
    EXPECT_EQ(m.item(1).left,
              m.item(0).left + ScrollBarModel::ButtonSize + ScrollBarModel::ButtonGap);
    EXPECT_EQ(m.stripWidth(), 3000 - ScrollBarModel::StripReserve);

    // Notify turns the marker on at once; each blinkTick flips it and returns true while some
    // button is still blinking.
    m.notify(1);
    EXPECT_TRUE(m.item(1).markerVisible);
    EXPECT_TRUE(m.blinkTick());
    EXPECT_FALSE(m.item(1).markerVisible);
    EXPECT_TRUE(m.blinkTick());
    EXPECT_TRUE(m.item(1).markerVisible);
    const auto click = m.selectItem(1); // a click stops the blinking
    EXPECT_EQ(click.key, QStringLiteral("1"));
    EXPECT_EQ(click.caption, QStringLiteral("Mail"));
    EXPECT_FALSE(m.item(1).blinking);
    // With no button blinking any more, blinkTick reports false.
    EXPECT_FALSE(m.blinkTick());

    m.notify(7); // no such button: nothing happens
    // A negative index is ignored just like the out-of-range one above.
    m.unNotify(-1);
    EXPECT_FALSE(m.anyBlinking());

    m.reset();
    // After reset there are no buttons, and selecting one returns a result whose index is -1
    // rather than failing.
    EXPECT_EQ(m.itemCount(), 0);
    EXPECT_EQ(m.selectItem(0).index, -1);
}

TEST(ScrollBarModel, StripGrowsWithButtonsAndArrowsScrollWithRisingSpeed) {
    ScrollBarModel m;
    m.setControlWidth(2000);
    for (int i = 0; i < 6; ++i)
        m.add(QPixmap(), QString::number(i));
    const int lastRight = m.item(5).left + ScrollBarModel::ButtonSize;
    // Six buttons run past 2000, so the strip width follows the content: the last button's right
    // edge plus one trailing gap.
    EXPECT_EQ(m.stripWidth(), lastRight + ScrollBarModel::ButtonGap);

    // press(-1) scrolls the strip left; scrollTick returns false when it can move no further, and
    // the 1000-tick cap stops the loop even if it never does.
    m.press(-1);
    std::vector<int> lefts;
    int ticks = 0;
    while (m.scrollTick() && ticks < 1000) {
        lefts.push_back(m.stripLeft());
        ++ticks;
    }
    ASSERT_GE(lefts.size(), 3u);
    // The first recorded position is 60 left of ArrowWidth, which is where the last check of this
    // test finds the strip pinned.
    EXPECT_EQ(lefts[0], ScrollBarModel::ArrowWidth - 60);
    EXPECT_EQ(lefts[1], lefts[0] - 70); // 10 twips faster each tick
    // Scrolling ends with the strip's right edge at or inside the right arrow, and the speed never
    // passes TopSpeed by more than one step.
    EXPECT_LE(m.stripLeft() + m.stripWidth(), 2000 - ScrollBarModel::ArrowWidth);
    EXPECT_LE(m.scrollSpeed(), ScrollBarModel::TopSpeed + ScrollBarModel::SpeedStep);

    // release puts the speed back to StartSpeed, so the scroll back to the right starts slowly
    // again.
    m.release();
    EXPECT_EQ(m.scrollSpeed(), ScrollBarModel::StartSpeed);
    m.press(+1);
    while (m.scrollTick()) {
    }
    EXPECT_EQ(m.stripLeft(), ScrollBarModel::ArrowWidth); // pinned at the left arrow
}

// Each test gets the test plug-in registered, created by its ProgID and initialised through
// initParty before any frmUI exists; TearDown deletes the window before the plug-in object, and
// either pointer may still be null.
class Panel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::registerTestPlugin());
        plugin = platform::com::ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin"));
        ASSERT_NE(plugin, nullptr);
        ASSERT_NE(platform::com::initParty(plugin, 0), nullptr);
    }
    void TearDown() override {
        delete ui;
        delete plugin;
    }
    QObject* plugin = nullptr;
    frmUI* ui = nullptr;
};

TEST_F(Panel, AfterTwoRefreshesTheComponentIsPlugin1InContainer1AtAddress2001) {
    ui = new frmUI;
    // The constructor already fills the list, so this is the second refresh; it must rebuild
    // rather than append, leaving home plus one plug-in: NextComponent 2 and two pages.
    ui->RefreshList();
    EXPECT_EQ(ui->NextComponent(), 2);
    QWidget* c = ui->component(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->objectName(), QStringLiteral("Plugin1"));
    EXPECT_TRUE(ui->pageContainer(1)->isAncestorOf(c));
    // The plug-in's log shows that its panel component was initialised with address 2001.
    EXPECT_TRUE(testsupport::testPluginLog(plugin).contains(QStringLiteral("panel:init:2001")));
    EXPECT_EQ(ui->ScrollBar1()->model().itemCount(), 2);
    EXPECT_EQ(ui->ScrollBar1()->model().item(1).toolTip, QStringLiteral("Test panel"));
    EXPECT_EQ(ui->pageCount(), 2);
}

TEST_F(Panel, NotifyBlinksTheButtonUntilClickedOrUnNotified) {
    ui = new frmUI;
    QObject* component = ui->component(1);
    ASSERT_NE(component, nullptr);
    ScrollBar* bar = ui->ScrollBar1();

    platform::com::callByName(component, "Init", {}); // no-op: just making sure it is alive
    // The component speaks from its own address.
    platform::Hub sender;
    // The notice carries 2001 as the sender's address and as its source argument; button 1 belongs
    // to the component at 2001.
    sender.setAddress(2001);
    sender.broadcast(hub::HubPanelNotify, 2001, hub::HubAddressPanel, QStringLiteral("c"));
    EXPECT_TRUE(bar->model().item(1).markerVisible);
    EXPECT_TRUE(bar->tmrBlink().isActive());
    // A notice starts the widget's blink timer at 500 ms; the test calls blinkTick by hand instead
    // of waiting for it.
    EXPECT_EQ(bar->tmrBlink().interval(), 500);
    bar->blinkTick();
    EXPECT_FALSE(bar->model().item(1).markerVisible);
    bar->blinkTick();
    EXPECT_TRUE(bar->model().item(1).markerVisible);

    // A real mouse click at the button's centre both stops the blinking and shows page 1.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonCentre(1));
    EXPECT_FALSE(bar->model().item(1).blinking);
    EXPECT_EQ(ui->visiblePage(), 1);
    // This tick finds nothing blinking and stops the timer.
    bar->blinkTick();
    EXPECT_FALSE(bar->tmrBlink().isActive());

    // Notify followed at once by UnNotify leaves the marker off and the button not blinking.
    sender.broadcast(hub::HubPanelNotify, 2001, hub::HubAddressPanel, QStringLiteral("c"));
    sender.broadcast(hub::HubPanelUnNotify, 2001, hub::HubAddressPanel, QStringLiteral("c"));
    EXPECT_FALSE(bar->model().item(1).markerVisible);
    EXPECT_FALSE(bar->model().item(1).blinking);
    // A notice for a button that does not exist changes nothing.
    sender.broadcast(hub::HubPanelNotify, 2009, hub::HubAddressPanel, QStringLiteral("c"));
}

TEST_F(Panel, ShowSelectsThePageSendsSelectAndReadsTheTitle) {
    ui = new frmUI;
    testsupport::clearTestPluginLog(plugin);
    platform::Hub sender;
    // The last argument is the page: page 1 is shown and selected, the plug-in logs what the
    // window sent it, and the label takes the component's title.
    sender.broadcast(hub::HubPanelShow, 3, hub::HubAddressPanel, QStringLiteral("x"), 1);
    EXPECT_TRUE(ui->isVisible());
    EXPECT_EQ(ui->visiblePage(), 1);
    EXPECT_EQ(ui->ScrollBar1()->model().selected(), 1);
    EXPECT_TRUE(testsupport::testPluginLog(plugin).contains(QStringLiteral("panel:16:-4:2001")));
    EXPECT_EQ(ui->Label1()->text(), QStringLiteral("Test panel title"));

    // A page number equal to the page count only shows the window.
    ui->hide();
    sender.broadcast(hub::HubPanelShow, 3, hub::HubAddressPanel, QStringLiteral("x"), 2);
    EXPECT_TRUE(ui->isVisible());
    EXPECT_EQ(ui->visiblePage(), 1);

    // Page 0 is the home page, whose title is fixed text rather than a component's.
    sender.broadcast(hub::HubPanelShow, 3, hub::HubAddressPanel, QStringLiteral("x"), 0);
    EXPECT_EQ(ui->Label1()->text(), QStringLiteral("Ardovan home screen - System Status"));
}

TEST_F(Panel, AComponentWithoutTitleShowsItsCaptionAndExtraComponentsAreRefused) {
    // Another plug-in announces a component without a Title, and far too many of them.
    platform::Hub other;
    other.setAddress(1);
    int answers = 1;
    QObject::connect(&other, &platform::Hub::MessageBroadcasted, [&](platform::HubMessage& m) {
        if (m.MsgID != hub::HubPanelRequest)
            return;
        for (int i = 0; i < answers; ++i)
            other.broadcast(hub::HubPanelAdd, 1, hub::HubAddressPanel, QStringLiteral("o"),
                            QVariantList{QStringLiteral("Ardovan.TestPanelNoTitle"),
                                         QStringLiteral("Untitled %1").arg(i), QVariant()});
    });
    ui = new frmUI;
    // Slot 1 goes to the test plug-in and slot 2 to the answer from address 1, so NextComponent is
    // 3.
    ASSERT_EQ(ui->NextComponent(), 3);
    ui->ScrollBar1()->SelectItem(2);
    // With no title given, selecting the page puts the caption into the label.
    EXPECT_EQ(ui->Label1()->text(), QStringLiteral("Untitled 0"));

    // Sixty answers exceed MaxComponents: slots 1 to MaxComponents are filled, slot 0 being home,
    // the rest are refused, and NextComponent and pageCount both stop at MaxComponents + 1.
    answers = 60;
    ui->RefreshList();
    EXPECT_EQ(ui->NextComponent(), frmUI::MaxComponents + 1);
    EXPECT_EQ(ui->pageCount(), frmUI::MaxComponents + 1);
    EXPECT_NE(ui->component(frmUI::MaxComponents), nullptr);

    // Unknown ProgIDs are passed over without taking a slot.
    other.broadcast(
        hub::HubPanelAdd, 1, hub::HubAddressPanel, QStringLiteral("o"),
        QVariantList{QStringLiteral("No.Such.Control"), QStringLiteral("x"), QVariant()});
    // Reset drops every component and leaves only the home page and its button.
    ui->Reset();
    EXPECT_EQ(ui->NextComponent(), 1);
    EXPECT_EQ(ui->pageCount(), 1);
    EXPECT_EQ(ui->ScrollBar1()->model().item(0).toolTip, QStringLiteral("Ardovan home"));
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture.
TEST_F(Panel, Screenshot) {
    // Skipped unless the variable is set; the fixed wait gives the window time to paint before it
    // is grabbed.
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    ui = new frmUI;
    ui->show();
    ui->ScrollBar1()->SelectItem(1);
    ui->component(1)->setStyleSheet(QStringLiteral("background: #f4f4f8"));
    auto* text = new QLabel(QStringLiteral("A plug-in's panel component"), ui->component(1));
    text->move(20, 20);
    text->show();
    QTest::qWait(200);
    EXPECT_TRUE(ui->grab().save(dir + QStringLiteral("/components-panel.png")));
}
