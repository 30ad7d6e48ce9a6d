/*
 * Checks how the messenger context's ShowPopup turns a popup request into one hub message to the
 * host. PopupParty points the context's globals at a messenger hub with plugin id 4 and collects
 * every message the host hub broadcasts into heard. show sends one fixed popup that changes only
 * in its kind. The tests read heard for the message's addressing and parameter order, and for
 * which kinds the PopupPM and PopupChan settings hold back.
 */
#include "messenger/core/MessengerContext.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QPixmap>

namespace hub = platform::hub;

namespace {

// The messenger's hub object and the host's, which records what reaches it.
struct PopupParty {
    testsupport::TestHome home;
    telvora::MessengerContext ctx;
    platform::Hub messengerHub;
    platform::Hub hostHub;
    QList<platform::HubMessage> heard;

    PopupParty() {
        // ShowPopup takes the hub and the sender id from these globals; the first test expects
        // this 4 back as SrcID.
        ctx.globals().HubDB = &messengerHub;
        ctx.globals().PluginID = 4;
        QObject::connect(&hostHub, &platform::Hub::MessageBroadcasted,
                         [this](platform::HubMessage& m) { heard.append(m); });
    }
    void show(quint8 kind) {
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        // The host gets these in another order: the text comes before the title, and the last
        // argument, 7, arrives at parameter index 5.
        ctx.globals().ShowPopup(QStringLiteral("Chat"), QStringLiteral("Alice: hi"), icon, 2, false,
                                QStringLiteral("k"), true, kind, 7);
    }
};

} // namespace

TEST(ShowPopup, AsksTheHostWithTheParametersInItsOrder) {
    PopupParty p;
    p.show(1);
    ASSERT_EQ(p.heard.size(), 1);
    const platform::HubMessage& m = p.heard[0];
    EXPECT_EQ(m.MsgID, hub::HubPopupShow);
    EXPECT_EQ(m.SrcID, 4);
    EXPECT_EQ(m.DstID, hub::HubAddressAll);
    EXPECT_EQ(m.SrcDesc, QStringLiteral("IRC Plugin"));
    const QVariantList params = m.Parameters.toList();
    ASSERT_EQ(params.size(), 8);
    EXPECT_EQ(params[0].toString(), QStringLiteral("Alice: hi"));
    EXPECT_EQ(params[1].toString(), QStringLiteral("Chat"));
    EXPECT_EQ(params[2].toInt(), 2);
    EXPECT_EQ(params[3].value<QPixmap>().size(), QSize(16, 16));
    EXPECT_EQ(params[4].toString(), QStringLiteral("k"));
    EXPECT_EQ(params[5].toInt(), 7);
    EXPECT_TRUE(params[6].toBool());
    EXPECT_FALSE(params[7].toBool());
}

TEST(ShowPopup, PrivateAndChannelPopupsFollowTheirSwitches) {
    PopupParty p;
    p.ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("PopupPM"), "F");
    // With PopupPM off, kind 1 is held back while kinds 2 and 3 still go out.
    p.show(1);
    p.show(2);
    p.show(3);
    ASSERT_EQ(p.heard.size(), 2); // the channel popup and the mail popup
    p.ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("PopupChan"), "F");
    p.ctx.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("PopupPM"), "T");
    p.heard.clear();
    // With the switches swapped, kind 2 is held back and only kind 1 reaches the host.
    p.show(2);
    p.show(1);
    EXPECT_EQ(p.heard.size(), 1);
    // Without the host's hub object nothing is sent and nothing fails.
    p.ctx.globals().HubDB = nullptr;
    p.heard.clear();
    p.show(1);
    EXPECT_TRUE(p.heard.isEmpty());
}
