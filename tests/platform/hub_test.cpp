/*
 * Checks broadcast delivery between Hub objects and the HubProtocol helpers that pack menu ids and
 * popup keys. A broadcast reaches every other live Hub synchronously through its
 * MessageBroadcasted signal. Handlers may broadcast again, set a result, delete Hubs or throw. The
 * sender reports a throwing handler through Erroreus with that Hub's address and description.
 */
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using platform::Hub;
using platform::HubMessage;
namespace hub = platform::hub;

TEST(Hub, DeliversSynchronouslyToEveryOtherObjectButNotTheSender)
{
    Hub a, b, c;
    QStringList heard;
    QObject::connect(&a, &Hub::MessageBroadcasted, [&](HubMessage&) { heard << QStringLiteral("a"); });
    QObject::connect(&b, &Hub::MessageBroadcasted, [&](HubMessage&) { heard << QStringLiteral("b"); });
    QObject::connect(&c, &Hub::MessageBroadcasted, [&](HubMessage&) { heard << QStringLiteral("c"); });
    // a sends, so only b and c hear it, and both are heard before broadcast returns.
    a.broadcast(1, -2, -1, QStringLiteral("Core"));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(Hub, NestedBroadcastArrivesBeforeTheOuterCallReturnsAndResultComesBack)
{
    Hub core, plugin;
    QStringList menu;
    QObject::connect(&plugin, &Hub::MessageBroadcasted, [&](HubMessage& m) {
        // The plugin answers from inside its handler, so the HubMenuAdd reaches core while
        // core.broadcast is still running.
        if (m.MsgID == hub::HubMenuRequest)
            plugin.broadcast(hub::HubMenuAdd, 0, hub::HubAddressCore, QStringLiteral("P"),
                             QVariantList{QStringLiteral("Item"), 1});
        if (m.MsgID == hub::HubPing)
            m.Result = QVariantList{0, 5, 0, 0x0100007f, 4};
    });
    QObject::connect(&core, &Hub::MessageBroadcasted, [&](HubMessage& m) {
        if (m.MsgID == hub::HubMenuAdd)
            menu << platform::hubParam(m.Parameters, 0).toString();
    });
    core.broadcast(hub::HubMenuRequest, hub::HubAddressCore, hub::HubAddressAll, QStringLiteral("Core"));
    EXPECT_EQ(menu, QStringList{QStringLiteral("Item")});

    qint32 id = hub::HubPing, src = 0, dst = hub::HubAddressCore;
    QString desc = QStringLiteral("P");
    QVariant params = QStringLiteral("127.0.0.1"), result = qint16(0);
    // Every argument is taken by reference, and the Result a handler sets is copied back,
    // replacing the qint16 with the five-item list.
    core.BroadcastMessage(id, src, dst, desc, params, result);
    ASSERT_EQ(result.toList().size(), 5);
    EXPECT_EQ(result.toList().at(1).toInt(), 5);
}

TEST(Hub, SettingsOkReachesThePageBeforeItsPluginWhateverTheCreationOrder)
{
    // Both creation orders run, so the page at 1003 coming before the plugin at 3 is shown to
    // follow the addresses, not which Hub was made first.
    for (bool pageFirst : {false, true}) {
        Hub core;
        std::unique_ptr<Hub> plugin, page;
        if (pageFirst) {
            page = std::make_unique<Hub>();
            plugin = std::make_unique<Hub>();
        } else {
            plugin = std::make_unique<Hub>();
            page = std::make_unique<Hub>();
        }
        plugin->setAddress(3);
        page->setAddress(1003);
        QStringList order;
        QObject::connect(plugin.get(), &Hub::MessageBroadcasted, [&](HubMessage&) { order << QStringLiteral("plugin"); });
        QObject::connect(page.get(), &Hub::MessageBroadcasted, [&](HubMessage&) { order << QStringLiteral("page"); });
        core.broadcast(hub::HubSettingsOK, hub::HubAddressCore, hub::HubAddressAll, QStringLiteral("Settings"));
        EXPECT_EQ(order, (QStringList{QStringLiteral("page"), QStringLiteral("plugin")})) << pageFirst;
    }
}

TEST(Hub, AReceiverMayDeleteOtherHubsMidBroadcast)
{
    Hub sender;
    auto* first = new Hub;
    auto* second = new Hub;
    int secondHeard = 0;
    QObject::connect(first, &Hub::MessageBroadcasted, [&](HubMessage&) {
        delete second;
        second = nullptr;
    });
    QObject::connect(second, &Hub::MessageBroadcasted, [&](HubMessage&) { ++secondHeard; });
    // Deleting second inside first's handler lowers liveCount by one, and secondHeard staying 0
    // shows the deleted Hub is skipped, given first is reached before second.
    const int before = Hub::liveCount();
    sender.broadcast(8, -2, -1, QStringLiteral("Core"));
    EXPECT_EQ(secondHeard, 0);
    EXPECT_EQ(Hub::liveCount(), before - 1);
    // A receiver deleting itself is fine too.
    QObject::connect(first, &Hub::MessageBroadcasted, [&](HubMessage&) { delete first; first = nullptr; });
    sender.broadcast(8, -2, -1, QStringLiteral("Core"));
    EXPECT_EQ(first, nullptr);
}

TEST(Hub, AThrowingReceiverRaisesErroreusAndDeliveryGoesOn)
{
    Hub core, bad, good;
    bad.setAddress(4);
    bad.setDescription(QStringLiteral("Bad"));
    int goodHeard = 0;
    QList<qint32> errors;
    QObject::connect(&bad, &Hub::MessageBroadcasted, [](HubMessage&) { throw std::runtime_error("boom"); });
    QObject::connect(&good, &Hub::MessageBroadcasted, [&](HubMessage&) { ++goodHeard; });
    QObject::connect(&core, &Hub::Erroreus, [&](qint32 src, const QString& desc) {
        errors << src;
        EXPECT_EQ(desc, QStringLiteral("Bad"));
    });
    // bad throws, yet good still hears the message once and core reports bad's address 4 once.
    core.broadcast(1, -2, -1, QStringLiteral("Core"));
    EXPECT_EQ(goodHeard, 1);
    EXPECT_EQ(errors, QList<qint32>{4});
}

TEST(HubProtocol, MenuItemDataRoundTrips)
{
    struct Case {
        qint32 k, item, data;
    };
    // The expected values fit (k + 1) * 25600 + item * 100: for k = 3 and item = 255 that is
    // 102400 + 25500 = 127900, and both parts come back out of it.
    for (const Case c : {Case{0, 0, 25600}, Case{0, 7, 26300}, Case{3, 255, 127900}, Case{15, 1, 409700}}) {
        EXPECT_EQ(hub::MenuItemData(c.k, c.item), c.data);
        EXPECT_EQ(hub::MenuItemPlugin(c.data), c.k);
        EXPECT_EQ(hub::MenuItemNumber(c.data), c.item);
        // the chosen id is taken as whole hundreds
        EXPECT_EQ(hub::MenuItemNumber(c.data + 42), c.item);
    }
}

TEST(HubProtocol, PopupKeyKeepsBarsInTheSendersOwnPart)
{
    const QString key = hub::PopupKeyBuild(3, QStringLiteral("mail|2024|x"));
    EXPECT_EQ(key, QStringLiteral("3|mail|2024|x"));
    const auto parts = hub::PopupKeySplit(key);
    EXPECT_EQ(parts.dstId, 3);
    EXPECT_EQ(parts.ownKey, QStringLiteral("mail|2024|x"));
    // The text before the first bar is the id and the rest is the own key: "12abc|k" gives the
    // leading 12, and "nothing" with no bar gives an empty own key.
    EXPECT_EQ(hub::PopupKeySplit(QStringLiteral("-2|")).dstId, -2);
    EXPECT_EQ(hub::PopupKeySplit(QStringLiteral("12abc|k")).dstId, 12);
    EXPECT_EQ(hub::PopupKeySplit(QStringLiteral("nothing")).ownKey, QString());
}
