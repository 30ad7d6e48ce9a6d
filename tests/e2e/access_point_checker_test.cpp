// The access-point checker against real parts: the node list from an HTTP server on loopback,
// real ICMP echoes to 254 loopback addresses, the list file in a real program folder.
#include "host/apcheck/nodecheckForm1.h"
#include "host/core/HostContext.h"
#include "platform/net/IcmpEcho.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>

using ardovan::nodecheckForm1;
using testsupport::HttpScript;

namespace {

QByteArray loopbackNodes() {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss><channel>\n";
    for (int i = 1; i <= 254; ++i) {
        xml += "<item><name>Node " + QByteArray::number(i) + "</name><owner>member" +
               QByteArray::number(i) + "</owner><ip>127.0.0." + QByteArray::number(i) +
               "</ip><location>Loopback</location></item>\n";
    }
    return xml + "</channel></rss>\n";
}

// Truncate replaces the whole file each time, so the last call decides which port the form uses.
void pointAt(const QString& folder, quint16 port) {
    QFile ini(folder + QStringLiteral("/defaults.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Ardovan]\r\nNodeListServer=127.0.0.1:" + QByteArray::number(port) + "\r\n");
}

TEST(AccessPointCheckerEndToEnd, DownloadsTheListAndPingsAll254LoopbackNodes) {
    platform::net::EchoReply probe;
    // Skips the test where neither kind of ICMP socket can be opened, instead of failing it.
    if (platform::net::IcmpEcho::send(QStringLiteral("127.0.0.1"), "x", 500, &probe) ==
        platform::net::EchoGeneralFailure)
        GTEST_SKIP() << "no ICMP socket can be opened here (neither datagram nor raw)";

    QTemporaryDir dir;
    ardovan::HostContext host(dir.path()); // the real echo service
    testsupport::HttpTestServer server;
    testsupport::PromptRecorder prompts;
    const QByteArray nodes = loopbackNodes();
    server.route("/aprssdata.php", HttpScript::reply(200, nodes, {}, false));
    pointAt(dir.path(), server.port());

    auto* form = new nodecheckForm1(host);
    QSignalSpy done(form, &nodecheckForm1::checkFinished);
    form->Form_Load();
    // Pinging 254 addresses may take a while, so the wait is up to 60 s.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !done.isEmpty(); }, 60000));
    EXPECT_EQ(form->Label1->text(),
              QStringLiteral("Completed! Found 254 nodes serving and 0 nodes off-line"));
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 254);
    // Rows keep the list order, so index 253 is the 254th node, 127.0.0.254.
    QTreeWidgetItem* last = form->ListView1->topLevelItem(253);
    EXPECT_EQ(last->text(nodecheckForm1::ColumnIp), QStringLiteral("127.0.0.254"));
    EXPECT_EQ(last->text(nodecheckForm1::ColumnStatus), QStringLiteral("Serving"));
    EXPECT_TRUE(last->text(nodecheckForm1::ColumnPing).endsWith(QStringLiteral(" msec")));
    EXPECT_TRUE(prompts.asked().empty());

    // Failed redownloads leave the good list byte for byte and say why.
    QTcpServer closed;
    // Listening and then closing yields a port with nothing behind it, so connecting there is
    // refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 refused = closed.serverPort();
    closed.close();
    const struct {
        const char* what;
        HttpScript script;
        bool refusedPort;
        const char* why;
    } failures[] = {
        {"not found", HttpScript::reply(404, "gone"), false, "HTTP Error!"},
        {"cut connection",
         HttpScript()
             .send(HttpScript::header(200, {{"Content-Length", "9000"}}) + nodes.left(500))
             .reset(),
         false, "Connection lost!"},
        {"refused port", HttpScript::reply(200, "unused"), true, "Cannot connect to server!"},
    };
    const auto before = testsupport::folderSnapshot(dir.path());
    for (const auto& f : failures) {
        server.route("/aprssdata.php", f.script);
        pointAt(dir.path(), f.refusedPort ? refused : server.port());
        // In the refused case pointAt has just rewritten defaults.ini with the dead port, so the
        // expected folder is taken after that rewrite rather than from before.
        const auto expected = f.refusedPort ? testsupport::folderSnapshot(dir.path()) : before;
        prompts.clear();
        form->Command2->click();
        // Each failure raises two prompts, and the first one ends with the reason.
        ASSERT_TRUE(testsupport::waitUntil([&] { return prompts.asked().size() == 2; })) << f.what;
        EXPECT_TRUE(prompts.asked()[0].text.endsWith(QString::fromUtf8(f.why))) << f.what;
        EXPECT_EQ(testsupport::folderSnapshot(dir.path()), expected) << f.what;
        // Points back at the live server so the next case starts from the usual setup.
        pointAt(dir.path(), server.port());
    }
    QFile list(dir.filePath(QStringLiteral("servers.xml")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // After all three failures servers.xml still holds the first download byte for byte.
    EXPECT_EQ(list.readAll(), nodes);
    delete form;
}

} // namespace
