/*
 * Tests SettingsStore on a throwaway home folder. A read returns the caller's own default until
 * the value is first written, and section and key names ignore case. Values survive a new context
 * once RegistryStore's cache is reset. Some section and key pairs are protected and stored sealed
 * by Sealer, and InstallDefaults supplies installation defaults from System/defaults.ini.
 * fileBytes gives the raw file contents, or an empty array when the file cannot be opened, so
 * tests can search the stored bytes.
 */
#include "messenger/core/InstallDefaults.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/SettingsStore.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/Sealer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace telvora;

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The installation default is only a value the caller may pass as its default. ReadSetting never
// substitutes it, and no read creates the settings file. Once an empty string is written, it is
// the stored value for every reader.
TEST(SettingsStore, EachReaderGetsItsOwnDefaultUntilTheFirstWrite) {
    testsupport::TestHome home;
    MessengerContext ctx;
    SettingsStore& s = ctx.settings();
    const QString installPass = s.installDefault("Settings", "Pass");
    EXPECT_EQ(installPass, "qaxy");
    EXPECT_EQ(s.ReadSetting("Settings", "Pass", ""), "");              // settings page
    EXPECT_EQ(s.ReadSetting("Settings", "Pass", installPass), "qaxy"); // reconnect
    EXPECT_EQ(s.ReadSetting("ChanSettings", "CreateOnPM", "T"), "T");
    EXPECT_EQ(s.ReadSetting("ChanSettings", "CreateOnPM", "F"), "F");
    EXPECT_FALSE(QFile::exists(s.filePath())); // reading stores nothing

    ASSERT_TRUE(s.WriteSetting("Settings", "Pass", ""));
    EXPECT_EQ(s.ReadSetting("Settings", "Pass", ""), "");
    EXPECT_EQ(s.ReadSetting("Settings", "Pass", installPass), "");
    ASSERT_TRUE(s.WriteSetting("ChanSettings", "CreateOnPM", "F"));
    EXPECT_EQ(s.ReadSetting("ChanSettings", "CreateOnPM", "T"), "F");
}

// Keys may hold '/', '\\' and '#', and both section and key match in any case.
TEST(SettingsStore, KeysIgnoreCaseAndHoldAnyCharacterAndValuesPersist) {
    testsupport::TestHome home;
    {
        MessengerContext ctx;
        SettingsStore& s = ctx.settings();
        ASSERT_TRUE(s.WriteSetting("PMSettings", "TimeStamp_Nick/a\\b", "F"));
        ASSERT_TRUE(s.WriteSetting("ChanSettings", "Show_#Lindevar", "F"));
        ASSERT_TRUE(s.WriteSetting("Information", "MailID", "17 mails"));
        EXPECT_EQ(s.ReadSetting("pmsettings", "Timestamp_nick/A\\B", "T"), "F");
        EXPECT_EQ(s.ReadSetting("ChanSettings", "show_#LINDEVAR", "T"), "F");
        EXPECT_EQ(s.ReadSetting("ChanSettings", "Show_#other", "T"), "T");
    }
    platform::RegistryStore::resetCache(); // a fresh start reads the file again
    MessengerContext again;
    SettingsStore& s = again.settings();
    EXPECT_EQ(s.ReadSetting("PMSETTINGS", "TIMESTAMP_NICK/A\\B", "T"), "F");
    // readNumber takes the leading number of "17 mails". A missing key gives the default, and a
    // stored value with no leading digits gives 0.
    EXPECT_EQ(s.readNumber("Information", "MailID", "0"), 17);
    EXPECT_EQ(s.readNumber("Information", "AnnID", "0"), 0);
    EXPECT_EQ(s.readNumber("Settings", "MailInterval", "1"), 1);
    ASSERT_TRUE(s.WriteSetting("Settings", "MailInterval", "soon"));
    EXPECT_EQ(s.readNumber("Settings", "MailInterval", "1"), 0);
    // Only the owner may read the settings and the sealing key.
    EXPECT_EQ(QFile::permissions(s.filePath()) & 0x0077, 0);
    EXPECT_EQ(QFile::permissions(platform::Sealer::keyFile()) & 0x0077, 0);
}

// isProtected ignores case in both section and key. Protected values read back in the clear but
// must not appear in the file's bytes, while section and key names and unprotected values stay
// readable there.
TEST(SettingsStore, ProtectedValuesAreSealedOnDiskAndReadInTheClear) {
    testsupport::TestHome home;
    MessengerContext ctx;
    SettingsStore& s = ctx.settings();
    const struct {
        QString section, key, value;
    } cases[] = {
        {"Settings", "Pass", "server-pass-123"},
        {"ChanKeys", "#Secret/Room", "chan-key-456"},
        {"PrivateKeys", "Partner", "kvr-key-789"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SettingsStore::isProtected(c.section.toUpper(), c.key.toLower()));
        ASSERT_TRUE(s.WriteSetting(c.section, c.key, c.value));
        EXPECT_EQ(s.ReadSetting(c.section, c.key, "dflt"), c.value);
    }
    // writeProtected seals a value explicitly, and ReadSetting opens it again.
    ASSERT_TRUE(s.writeProtected("Servers", "SysChannelKey0", "sys-key-000"));
    EXPECT_EQ(s.ReadSetting("Servers", "SysChannelKey0", ""), "sys-key-000");
    ASSERT_TRUE(s.WriteSetting("Settings", "Nickname", "plainNick"));
    EXPECT_FALSE(SettingsStore::isProtected("Settings", "Nickname"));

    const QByteArray onDisk = fileBytes(s.filePath());
    for (const char* secret : {"server-pass-123", "chan-key-456", "kvr-key-789", "sys-key-000"})
        EXPECT_FALSE(onDisk.contains(secret)) << secret;
    EXPECT_TRUE(onDisk.contains("plainNick"));
    EXPECT_TRUE(onDisk.contains("#Secret/Room")); // names stay readable
}

TEST(SettingsStore, PlainValuesFromBeforeSealingPassAndDamagedOnesGiveTheDefault) {
    testsupport::TestHome home;
    MessengerContext ctx;
    SettingsStore& s = ctx.settings();
    // Writing through the raw store skips sealing. An old unsealed value is returned as it stands,
    // while a sealed value with its last four characters replaced fails to open and yields the
    // caller's default.
    auto raw = platform::RegistryStore::open("Telvora");
    ASSERT_TRUE(raw->write("ChanKeys", "#old", "legacy-key"));
    EXPECT_EQ(s.ReadSetting("ChanKeys", "#old", ""), "legacy-key");

    QString damaged = platform::Sealer::seal("x-secret");
    damaged.chop(4);
    damaged += "AAAA";
    ASSERT_TRUE(raw->write("PrivateKeys", "Partner", damaged));
    EXPECT_EQ(s.ReadSetting("PrivateKeys", "Partner", "none"), "none");
}

// At first the delivered copy answers lookups in any case, with the fallback for missing keys, and
// ensureFolders writes that copy out. An installation's own file then wins: the blanks around its
// value are trimmed, its comment line and the same key in another section do not interfere, and
// ensureFolders leaves the file as it is.
TEST(InstallDefaults, TheInstallationFileWinsOverTheDeliveredCopy) {
    testsupport::TestHome home;
    {
        MessengerContext ctx;
        EXPECT_EQ(ctx.installDefaults().value("settings", "PASS"), "qaxy");
        EXPECT_EQ(ctx.installDefaults().value("Settings", "Missing", "fb"), "fb");
        ASSERT_TRUE(ctx.ensureFolders());
        EXPECT_TRUE(fileBytes(ctx.installDefaults().filePath()).contains("Pass=qaxy"));
    }
    home.writeFile("program/Telvora/System/defaults.ini",
                   "; local install\n[Settings]\nPass = other one\n[Other]\nPass=x\n");
    MessengerContext ctx;
    EXPECT_EQ(ctx.settings().installDefault("Settings", "Pass"), "other one");
    ASSERT_TRUE(ctx.ensureFolders()); // an installation's own file is left as it is
    EXPECT_TRUE(fileBytes(ctx.installDefaults().filePath()).contains("other one"));
}
