// The messenger's popup request: the member's popup switches hold back private and channel
// popups; everything else reaches the host as HubPopupShow.
#include "messenger/core/modDeclerations.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include "platform/hub/HubProtocol.h"
#include "tests/support/RoutingRig.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using telvora::modDeclerations;
using testsupport::RoutingRig;

TEST(ShowPopup, PopupSwitchesHoldBackOnlyTheirKind) {
    const struct {
        quint8 kind;
        const char* popupPM; // null: never saved
        const char* popupChan;
        bool sent;
    } cases[] = {
        {1, nullptr, nullptr, true}, {1, "F", nullptr, false},    {1, "T", "F", true},
        {1, "f", nullptr, true},     {2, nullptr, nullptr, true}, {2, "F", "T", true},
        {2, "T", "F", false},        {3, "F", "F", true},         {0, "F", "F", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " PM=" << (c.popupPM ? c.popupPM : "-")
                                        << " Chan=" << (c.popupChan ? c.popupChan : "-"));
        testsupport::TestHome home;
        RoutingRig rig;
        auto& settings = rig.ctx.settings();
        if (c.popupPM)
            settings.WriteSetting("Settings", "PopupPM", QLatin1String(c.popupPM));
        if (c.popupChan)
            settings.WriteSetting("Settings", "PopupChan", QLatin1String(c.popupChan));
        rig.ctx.globals().ShowPopup("bob", "hello", QPixmap(), 0, false, "", false, c.kind,
                                    QVariant::fromValue(qint16(1)));
        EXPECT_EQ(rig.host.messages.size(), c.sent ? 1 : 0);
    }
}

TEST(ShowPopup, ReachesTheHostInItsEnvelope) {
    RoutingRig rig;
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    rig.ctx.globals().ShowPopup("New mail", "From bob", icon, 3, true, "i12.tqm", true, 5,
                                QVariant::fromValue(qint16(2)));
    ASSERT_EQ(rig.host.messages.size(), 1);
    const platform::HubMessage& m = rig.host.messages[0];
    EXPECT_EQ(m.MsgID, platform::hub::HubPopupShow);
    EXPECT_EQ(m.SrcID, RoutingRig::PluginId);
    EXPECT_EQ(m.DstID, platform::hub::HubAddressAll);
    EXPECT_EQ(m.SrcDesc, "IRC Plugin");
    const QVariantList p = m.Parameters.toList();
    ASSERT_EQ(p.size(), 8);
    EXPECT_EQ(p[0], QVariant("From bob"));
    EXPECT_EQ(p[1], QVariant("New mail"));
    EXPECT_EQ(p[2], QVariant::fromValue(quint8(3)));
    EXPECT_EQ(p[3].value<QPixmap>().size(), QSize(16, 16));
    EXPECT_EQ(p[4], QVariant("i12.tqm"));
    EXPECT_EQ(p[5], QVariant::fromValue(qint16(2)));
    EXPECT_EQ(p[6], QVariant(true));
    EXPECT_EQ(p[7], QVariant(true));
}

TEST(ShowPopup, WithoutAHubNothingHappens) {
    RoutingRig rig;
    rig.ctx.globals().HubDB = nullptr;
    rig.ctx.globals().ShowPopup("a", "b", QPixmap(), 0, false, "", false, 1, QVariant());
    EXPECT_TRUE(rig.host.messages.isEmpty());
}
