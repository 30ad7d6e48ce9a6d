/*
 * Checks NetworkParams::read against hostname, resolv.conf and ip_forward files written to a
 * temporary folder, and once against the default paths.
 */
#include "platform/net/NetworkParams.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using platform::net::NetworkParams;

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

TEST(NetworkParams, ReadsHostNameServersAndForwarding) {
    QTemporaryDir dir;
    NetworkParams::Paths paths;
    paths.hostName = writeFile(dir, "hostname", "node17\n");
    paths.resolvConf = writeFile(dir, "resolv.conf",
                                 "# generated\n"
                                 "search lan example.org\n"
                                 "nameserver not-an-address\n"
                                 "nameserver 127.0.0.53\n"
                                 "  nameserver\t::1\n"
                                 "options edns0\n");
    paths.ipForward = writeFile(dir, "ip_forward", "1\n");
    NetworkParams p;
    // Only valid server addresses are kept, and a line indented with spaces and a tab still
    // counts. The domain is the first search entry, the host name loses its newline, and an
    // ip_forward of "1" turns routing on.
    ASSERT_EQ(NetworkParams::read(&p, paths), NetworkParams::Success);
    EXPECT_EQ(p.hostName, QStringLiteral("node17"));
    EXPECT_EQ(p.dnsServers, QStringList({"127.0.0.53", "::1"}));
    EXPECT_EQ(p.domainName, QStringLiteral("lan"));
    EXPECT_TRUE(p.enableRouting);
    EXPECT_FALSE(p.enableProxy);
    EXPECT_FALSE(p.enableDns);
    EXPECT_TRUE(p.scopeId.isEmpty());
}

TEST(NetworkParams, MissingFilesGiveEmptyValuesOrNoData) {
    QTemporaryDir dir;
    NetworkParams::Paths paths;
    paths.hostName = writeFile(dir, "hostname", "solo");
    paths.resolvConf = dir.filePath("none");
    paths.ipForward = dir.filePath("none");
    NetworkParams p;
    // Missing resolv.conf and ip_forward still give Success, with no servers and routing off.
    ASSERT_EQ(NetworkParams::read(&p, paths), NetworkParams::Success);
    EXPECT_TRUE(p.dnsServers.isEmpty());
    EXPECT_FALSE(p.enableRouting);

    paths.hostName = dir.filePath("none");
    // Without a host name the result is NoData, and hostName is emptied even though p still held
    // "solo" from the read before.
    EXPECT_EQ(NetworkParams::read(&p, paths), NetworkParams::NoData);
    EXPECT_TRUE(p.hostName.isEmpty());
}

TEST(NetworkParams, TheRealParametersHaveAHostName) {
    NetworkParams p;
    // With no Paths given, read uses its default locations.
    ASSERT_EQ(NetworkParams::read(&p), NetworkParams::Success);
    EXPECT_FALSE(p.hostName.isEmpty());
}
