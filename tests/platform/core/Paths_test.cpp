#include "platform/core/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace paths = platform::paths;

TEST(Paths, MachineDataFoldersFollowTheBaseDirectoryRules) {
    const QByteArray saved = qgetenv("XDG_DATA_DIRS");
    const QStringList defaults{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    const struct {
        const char* value; // nullptr: unset
        QStringList expected;
    } cases[] = {
        {nullptr, defaults},
        {"", defaults},
        // relative entries are invalid and dropped; repeats and trailing slashes fold
        {"/opt/a/:share:/opt/b::/opt/a", {QStringLiteral("/opt/a"), QStringLiteral("/opt/b")}},
        // nothing usable left: the defaults, as when unset
        {"share:./x", defaults},
    };
    for (const auto& c : cases) {
        if (c.value)
            qputenv("XDG_DATA_DIRS", c.value);
        else
            qunsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(paths::systemDataDirs(), c.expected) << (c.value ? c.value : "(unset)");
    }
    qputenv("XDG_DATA_DIRS", saved);
}

TEST(Paths, TheInstalledProgramIsNamedByItsInstalledFolder) {
    // This test program runs from the build's bin folder, beside the host.
    const QString here = paths::executableDir();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString link = other.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QFile::link(here, link));

    const struct {
        QString binDir;
        QString name;
        QString expected;
    } cases[] = {
        {here, QStringLiteral("ardovan"), here + QStringLiteral("/ardovan")},
        // reached through a link, the link's path is kept
        {link, QStringLiteral("ardovan"), link + QStringLiteral("/ardovan")},
        // another folder: this process is not the program installed there
        {other.path(), QStringLiteral("ardovan"), QString()},
        // the right folder, but no such program
        {here, QStringLiteral("no-such-program"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths::installedProgram(c.name, c.binDir), c.expected) << c.binDir.toStdString();
}
