/*
 * Covers server entries and the server list kept in settings. An entry builds the user's own nick
 * and location from its fields. The list falls back to the installation's default server while
 * nothing is saved, round-trips saved entries with the channel key sealed, and replaces damaged
 * stored values with usable ones. Setting numbers are checked for rounding and for clamping to
 * their type.
 */
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerEntry.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/modDeclerations.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace telvora;

TEST(ServerEntry, OwnNickAndLocationFollowTheEntry) {
    const struct {
        QString prefix, fixed, nickname, expectedNick;
    } nicks[] = {
        {"", "", "alice", "alice"},
        {"cv_", "", "alice", "cv_alice"},
        {"cv_", "Gate", "alice", "Gate"},
        {"", "Gate", "", "Gate"},
    };
    // A fixed nick wins over prefix plus nickname, even when the nickname is empty.
    for (const auto& c : nicks) {
        ServerEntry e;
        e.NickPrefix = c.prefix;
        e.FixedNick = c.fixed;
        EXPECT_EQ(e.ownNick(c.nickname), c.expectedNick) << c.prefix.toStdString();
    }

    const struct {
        QString part;
        bool before;
        QString path, expected;
    } places[] = {
        {"", false, "Work.Lindevar", "Work.Lindevar"},
        {"", true, "Work.Lindevar", "Work.Lindevar"},
        {"Corvane", false, "Work.Lindevar", "Work.Lindevar.Corvane"},
        {"Corvane.North", true, "Work.Lindevar", "Corvane.North.Work.Lindevar"},
        {"Corvane", true, "", "Corvane"},
    };
    // The location part goes before or after the path, joined with a dot. An empty part leaves the
    // path as it is, and an empty path gives the part alone.
    for (const auto& c : places) {
        ServerEntry e;
        e.LocationPart = c.part;
        e.LocationBefore = c.before;
        EXPECT_EQ(e.userLocation(c.path), c.expected) << c.part.toStdString();
    }
}

TEST(ServerList, UnsavedListIsTheInstallationsLocalServer) {
    testsupport::TestHome home;
    MessengerContext ctx;
    const ServerList list = ServerList::load(ctx.settings());
    ASSERT_EQ(list.entries.size(), 1);
    const ServerEntry e = list.selected(ctx.settings());
    EXPECT_EQ(e.Host, "127.0.0.1");
    EXPECT_EQ(e.Port, 6667);
    EXPECT_FALSE(e.SysChannel.isEmpty());

    // The installation's own file decides once it is there.
    home.writeFile("program/Telvora/System/defaults.ini",
                   "[Server]\r\nHost=127.0.0.9\r\nPort=7000\r\nSysChannel=#sys\r\n"
                   "SysChannelKey=k1\r\nNickPrefix=cv_\r\nLocationPart=Corvane\r\n"
                   "LocationPlace=before\r\n");
    MessengerContext installed;
    const ServerEntry i = ServerList::load(installed.settings()).selected(installed.settings());
    EXPECT_EQ(i.Host, "127.0.0.9");
    EXPECT_EQ(i.Port, 7000);
    EXPECT_EQ(i.SysChannel, "#sys");
    EXPECT_EQ(i.SysChannelKey, "k1");
    EXPECT_EQ(i.NickPrefix, "cv_");
    // "LocationPlace=before" in the installation file sets LocationBefore.
    EXPECT_TRUE(i.LocationBefore);
}

TEST(ServerList, SavedListRoundTripsWithTheChannelKeySealed) {
    testsupport::TestHome home;
    MessengerContext ctx;
    ServerList list;
    ServerEntry a;
    a.Host = "127.0.0.2";
    a.Port = 6668;
    a.SysChannel = "#corvane";
    a.SysChannelKey = "very-secret-key";
    a.LocationPart = "North";
    a.LocationBefore = true;
    a.NickPrefix = "n_";
    ServerEntry b;
    b.Host = "127.0.0.3";
    b.SysChannel = "#other";
    b.FixedNick = "Gate";
    list.entries = {a, b};
    list.selectedIndex = 1;
    ASSERT_TRUE(list.save(ctx.settings()));

    const ServerList back = ServerList::load(ctx.settings());
    EXPECT_EQ(back.entries, list.entries);
    EXPECT_EQ(back.selectedIndex, 1);
    EXPECT_EQ(back.selected(ctx.settings()), b);

    QFile file(ctx.settings().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The settings hand back the channel key intact, but the file's raw bytes do not contain it.
    EXPECT_FALSE(file.readAll().contains("very-secret-key"));
}

TEST(ServerList, DamagedValuesFallBackToUsableOnes) {
    testsupport::TestHome home;
    MessengerContext ctx;
    SettingsStore& s = ctx.settings();
    s.WriteSetting("Servers", "Count", "2");
    s.WriteSetting("Servers", "Host_0", "127.0.0.4");
    // 99999 is out of the TCP port range, so the entry falls back to 6667. For "6669 or so", the
    // leading number 6669 is kept.
    s.WriteSetting("Servers", "Port_0", "99999");
    s.WriteSetting("Servers", "Host_1", "127.0.0.5");
    s.WriteSetting("Servers", "Port_1", "6669 or so");
    s.WriteSetting("Servers", "Selected", "7");
    const ServerList list = ServerList::load(s);
    ASSERT_EQ(list.entries.size(), 2);
    EXPECT_EQ(list.entries[0].Port, 6667); // no TCP port: the IRC default
    EXPECT_EQ(list.entries[1].Port, 6669);
    EXPECT_EQ(list.selected(s).Host, "127.0.0.4"); // selection out of range: the first

    // A count of 0 empties the list, and then the installation's default server is selected.
    s.WriteSetting("Servers", "Count", "0");
    EXPECT_EQ(ServerList::load(s).selected(s).Host, "127.0.0.1"); // empty: the installation's
}

TEST(ModDeclerations, SettingNumbersAreRoundedWithinTheirType) {
    const struct {
        double in;
        qint16 out16;
        qint32 out32;
    } cases[] = {
        {0, 0, 0},
        {2, 2, 2},
        {2.5, 2, 2},
        {3.5, 4, 4},
        {-1.5, -2, -2},
        {70000, 32767, 70000},
        {-70000, -32768, -70000},
        {1e12, 32767, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settingToInt16(c.in), c.out16) << c.in;
        EXPECT_EQ(settingToInt32(c.in), c.out32) << c.in;
    }
}
