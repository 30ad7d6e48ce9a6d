/*
 * Tests that CommandLine::parse picks its mode only from an exact, case-sensitive start of the
 * line and takes the rest as the path. They also test that HostRegistry matches key paths and
 * value names whatever their case, gives an invalid value when a value is missing, and keeps the
 * blanks in a text value.
 */
#include "host/shell/CommandLine.h"
#include "platform/registry/HostRegistry.h"

#include <gtest/gtest.h>

using ardovan::CommandLine;
using Mode = CommandLine::Mode;

// "/u" counts only as the whole line. "/i", "/g" and "/r" need a single blank and then a path, and
// exactly one blank is cut, so "/i  x.pkg" gives " x.pkg". Anything else, including upper case, is
// Normal.
TEST(CommandLine, ModesArePickedByTheirExactStart) {
    struct Case {
        const char* line;
        Mode mode;
        const char* path;
    };
    const Case cases[] = {
        {"", Mode::Normal, ""},
        {"/u", Mode::Uninstalled, ""},
        {"/U", Mode::Normal, ""},
        {"/u ", Mode::Normal, ""},
        {" /u", Mode::Normal, ""},
        {"/i /tmp/my plugins/a b.pkg", Mode::InstallPackage, "/tmp/my plugins/a b.pkg"},
        {"/i  x.pkg", Mode::InstallPackage, " x.pkg"},
        {"/i", Mode::Normal, ""},
        {"/ix.pkg", Mode::Normal, ""},
        {"/I x.pkg", Mode::Normal, ""},
        {"/g /tmp/set.pgg", Mode::InstallGroup, "/tmp/set.pgg"},
        {"/r /tmp/new version.pkg", Mode::Reinstall, "/tmp/new version.pkg"},
        {"/r", Mode::Normal, ""},
        {"--help", Mode::Normal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine parsed = CommandLine::parse(QString::fromUtf8(c.line));
        EXPECT_EQ(parsed.mode, c.mode);
        EXPECT_EQ(parsed.path, QString::fromUtf8(c.path));
    }
    // join puts the parts back together with single blanks.
    EXPECT_EQ(
        CommandLine::join({QStringLiteral("/i"), QStringLiteral("/a"), QStringLiteral("b.pkg")}),
        QStringLiteral("/i /a b.pkg"));
}

TEST(HostRegistry, ValuesByKeyPathWithNumbersAndMissingValues) {
    platform::HostRegistry reg;
    // A missing value gives an invalid QVariant, which reads as an empty string.
    EXPECT_FALSE(reg.get(QStringLiteral("\\Ardovan"), QStringLiteral("Nothing here")).isValid());
    EXPECT_EQ(
        reg.get(QStringLiteral("\\Ardovan"), QStringLiteral("Nothing here")).toString().trimmed(),
        QString());
    ASSERT_TRUE(reg.set(QStringLiteral("\\Ardovan"), QStringLiteral("Check connection interval"),
                        25, platform::HostRegistry::Number));
    // The key and the name are given here in other letter cases and still find the stored number.
    EXPECT_EQ(reg.get(QStringLiteral("\\ardovan"), QStringLiteral("CHECK connection interval")),
              QVariant(25));
    ASSERT_TRUE(reg.set(QStringLiteral("\\Ardovan"), QStringLiteral("MenuCommentTip"),
                        QStringLiteral(" 12 "), platform::HostRegistry::Text));
    EXPECT_EQ(reg.get(QStringLiteral("\\Ardovan"), QStringLiteral("MenuCommentTip"),
                      platform::HostRegistry::Text),
              QVariant(QStringLiteral(" 12 ")));
}
