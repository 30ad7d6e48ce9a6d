// The system channel's relay and the main window's hooks for the system channel.
#include "messenger/main/modSysPMHandle.h"

#include <gtest/gtest.h>

#include "tests/support/RoutingRig.h"

#include "tests/support/QtPrinters.h"

using telvora::modSysPMHandle;
using testsupport::RoutingRig;

TEST(modSysPMHandle, RelaysOnlyUnderscoreCommands) {
    RoutingRig rig;
    modSysPMHandle relay(rig.ctx);
    relay.IRC("now", "_update", "X", "~x", "h");
    relay.IRC("plain text", "", "X", "~x", "h");
    relay.IRC("waves", "ACTION", "X", "~x", "h");
    relay.IRC("", "_", "Y", "~y", "h");
    EXPECT_EQ(rig.host.notices(), (QStringList{"hub 1001 IRC: update|now|X", "hub 1001 IRC: ||Y"}));
}

TEST(modSysPMHandle, JoiningTheSystemChannelChecksMail) {
    RoutingRig rig;
    modSysPMHandle(rig.ctx).SysOK();
    EXPECT_EQ(rig.journal, QStringList{"mail: check"});
    // Losing it does nothing yet; the main window reaches it through the context's services.
    telvora::modSysPMHandle(rig.ctx).SysErr();
    EXPECT_EQ(rig.journal, QStringList{"mail: check"});
}
