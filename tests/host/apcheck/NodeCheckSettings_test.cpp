/*
 * Tests where the node check's two settings come from: a stored registry value first, else the
 * defaults.ini in the given folder, else loopback. It also checks how a node list server address
 * becomes its URL.
 */
#include "host/apcheck/NodeCheckSettings.h"
#include "platform/registry/HostRegistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using ardovan::NodeCheckSettings;

namespace {

// Stored value, else defaults.ini, else loopback: for both settings alike.
TEST(NodeCheckSettings, StoredValueThenInstallationDefaultThenLoopback) {
    QTemporaryDir folder;
    platform::HostRegistry registry;
    // Stored values are removed before and after, so neither an earlier run nor this one leaves
    // them behind.
    registry.remove(QStringLiteral("\\Ardovan"), QStringLiteral("Node List Server"));
    registry.remove(QStringLiteral("\\Ardovan"), QStringLiteral("Web Site"));
    EXPECT_EQ(NodeCheckSettings::nodeListServer(registry, folder.path()),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(NodeCheckSettings::webSiteAddress(registry, folder.path()),
              QStringLiteral("http://127.0.0.1/"));

    QFile ini(folder.filePath(QStringLiteral("defaults.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The ini file's section and keys, with CRLF line ends.
    ini.write("[Ardovan]\r\nNodeListServer=127.0.0.2:8080\r\nWebSite=http://127.0.0.2/\r\n");
    ini.close();
    EXPECT_EQ(NodeCheckSettings::nodeListServer(registry, folder.path()),
              QStringLiteral("127.0.0.2:8080"));
    EXPECT_EQ(NodeCheckSettings::webSiteAddress(registry, folder.path()),
              QStringLiteral("http://127.0.0.2/"));

    // The stored value's surrounding blanks are trimmed when it is read.
    registry.set(QStringLiteral("\\Ardovan"), QStringLiteral("Node List Server"),
                 QStringLiteral(" 127.0.0.3 "), platform::HostRegistry::Text);
    registry.set(QStringLiteral("\\Ardovan"), QStringLiteral("Web Site"),
                 QStringLiteral("http://127.0.0.3/"), platform::HostRegistry::Text);
    EXPECT_EQ(NodeCheckSettings::nodeListServer(registry, folder.path()),
              QStringLiteral("127.0.0.3"));
    EXPECT_EQ(NodeCheckSettings::webSiteAddress(registry, folder.path()),
              QStringLiteral("http://127.0.0.3/"));
    // The server address with its port goes into an http URL with the fixed aprssdata.php path.
    EXPECT_EQ(NodeCheckSettings::nodeListUrl(QStringLiteral("127.0.0.3:81")),
              QStringLiteral("http://127.0.0.3:81/aprssdata.php"));
    registry.remove(QStringLiteral("\\Ardovan"), QStringLiteral("Node List Server"));
    registry.remove(QStringLiteral("\\Ardovan"), QStringLiteral("Web Site"));
}

} // namespace
