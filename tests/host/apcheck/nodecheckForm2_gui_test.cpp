/*
 * GUI tests drive the node-list download window through DownloadRig: it writes an old list into a
 * temporary folder, points Download at a route on a loopback HTTP server and waits for
 * downloadEnded. Each case then checks the ErrorRun flag, the bytes of the list, whether a ".part"
 * file is left, the recorded prompts, the window state and the request the server saw. The cases
 * cover a whole download, failures that must leave the folder untouched, failures reported before
 * Download returns, a user cancel and deleting the window mid-transfer.
 */
#include "host/apcheck/nodecheckForm2.h"
#include "host/net/DataConnection.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

using ardovan::nodecheckForm2;
using testsupport::HttpScript;
using testsupport::HttpTestServer;

namespace {

// The old list ends in CRLF and the new one does not, so any mix of the two shows up in a byte
// comparison.
const QByteArray OldList = "<rss><channel><item><name>old</name></item></channel></rss>\r\n";
const QByteArray NewList = "<rss><channel><item><name>new</name></item></channel></rss>";

struct DownloadRig {
    QTemporaryDir dir;
    HttpTestServer server;
    testsupport::PromptRecorder prompts;
    nodecheckForm2 form;
    // Declared after dir, whose path it uses; members are built in declaration order.
    QString target = dir.filePath(QStringLiteral("servers.xml"));

    void writeOldList() {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OldList);
    }
    QByteArray list() const {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // Runs one download to its end; true when it ended in time.
    bool download(const QString& url) {
        // The spy must exist before Download, since some failures signal inside the call.
        QSignalSpy ended(&form, &nodecheckForm2::downloadEnded);
        form.Download(target, url);
        return testsupport::waitUntil([&] { return !ended.isEmpty(); });
    }
};

// Lets whatever is still queued (late socket signals, deferred deletes) happen.
void drainEvents() {
    // Several rounds, because a deferred delete handled in one round can post further events.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Finds a loopback port that nothing is listening on by opening and closing a listener on it.
quint16 refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST(NodeListDownload, AWholeListReplacesTheOldOne) {
    struct Case {
        const char* what;
        bool withLength;
    };
    // The same new list is served once without and once with a Content-Length, and both count as
    // whole.
    for (const Case c : {Case{"no length announced", false}, Case{"length announced", true}}) {
        DownloadRig rig;
        rig.writeOldList();
        rig.server.route("/aprssdata.php", HttpScript::reply(200, NewList, {}, c.withLength));
        ASSERT_TRUE(rig.download(rig.server.url(QStringLiteral("/aprssdata.php")))) << c.what;
        EXPECT_FALSE(rig.form.ErrorRun) << c.what;
        EXPECT_EQ(rig.list(), NewList) << c.what;
        // No partial copy is left beside the list after success.
        EXPECT_FALSE(QFile::exists(rig.target + QStringLiteral(".part"))) << c.what;
        EXPECT_TRUE(rig.prompts.asked().empty()) << c.what;
        EXPECT_FALSE(rig.form.isVisible()) << c.what;
        EXPECT_EQ(rig.form.Label2->text(), QStringLiteral("Done")) << c.what;
        ASSERT_EQ(rig.server.requests().size(), 1);
        const testsupport::HttpRequest& r = rig.server.requests().at(0);
        // The request line carries the full URL, not only the path.
        EXPECT_EQ(r.target, rig.server.url(QStringLiteral("/aprssdata.php")).toUtf8());
        EXPECT_EQ(r.header("Pragma"), "no-cache");
        // A fresh GET each time: no resume range and no credentials.
        EXPECT_FALSE(r.hasHeader("Range"));
        EXPECT_FALSE(r.hasHeader("Authorization"));
    }
}

TEST(NodeListDownload, AFailedDownloadKeepsTheOldListAndSaysWhy) {
    struct Case {
        const char* what;
        HttpScript script;
        const char* why;
    };
    // Each way of failing is paired with the reason shown in the error box.
    const QList<Case> cases = {
        {"not found", HttpScript::reply(404, "gone"), "HTTP Error!"},
        {"cut short of the announced length",
         HttpScript()
             .send(HttpScript::header(200, {{"Content-Length", "1000"}}) + "<rss><chan")
             .reset(),
         "Connection lost!"},
        {"cut before the reply header ended", HttpScript().send("HTTP/1.0 200 OK\r\n").reset(),
         "Connection lost!"},
        {"no body and no length", HttpScript::reply(200, "", {}, false), "Connection lost!"},
        {"a reply other than 200", HttpScript::reply(206, NewList), "HTTP Error!"},
    };
    for (const Case& c : cases) {
        DownloadRig rig;
        rig.writeOldList();
        const auto before = testsupport::folderSnapshot(rig.dir.path());
        rig.server.route("/aprssdata.php", c.script);
        ASSERT_TRUE(rig.download(rig.server.url(QStringLiteral("/aprssdata.php")))) << c.what;
        EXPECT_TRUE(rig.form.ErrorRun) << c.what;
        // The old list stays byte for byte and no ".part" file is left.
        EXPECT_EQ(testsupport::folderSnapshot(rig.dir.path()), before) << c.what;
        ASSERT_EQ(rig.prompts.asked().size(), 1u) << c.what;
        EXPECT_EQ(rig.prompts.asked()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(rig.prompts.asked()[0].text,
                  QStringLiteral("Unable to download data file from server! The follow error "
                                 "has occured:\n") +
                      QString::fromUtf8(c.why))
            << c.what;
        EXPECT_FALSE(rig.form.isVisible()) << c.what;
    }
}

TEST(NodeListDownload, ARefusedPortOrABadAddressEndsAtOnce) {
    const struct {
        QString url;
        const char* why;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/aprssdata.php").arg(refusedPort()),
         "Cannot connect to server!"},
        {QStringLiteral("http://:80/aprssdata.php"), "Invalid URL!"},
    };
    for (const auto& c : cases) {
        DownloadRig rig;
        rig.writeOldList();
        const auto before = testsupport::folderSnapshot(rig.dir.path());
        QSignalSpy ended(&rig.form, &nodecheckForm2::downloadEnded);
        rig.form.Download(rig.target, c.url);
        // Told before Download returns, and the window never went modal.
        ASSERT_EQ(ended.size(), 1) << c.why;
        // The signal's first argument is true on failure.
        EXPECT_TRUE(ended.at(0).at(0).toBool());
        EXPECT_FALSE(rig.form.isVisible());
        EXPECT_TRUE(rig.form.ErrorRun);
        EXPECT_EQ(testsupport::folderSnapshot(rig.dir.path()), before);
        ASSERT_EQ(rig.prompts.asked().size(), 1u);
        EXPECT_TRUE(rig.prompts.asked()[0].text.endsWith(QString::fromUtf8(c.why)))
            << rig.prompts.asked()[0].text.toStdString();
    }
}

TEST(NodeListDownload, CancelIsReportedOnceAndKeepsTheOldList) {
    DownloadRig rig;
    rig.writeOldList();
    const auto before = testsupport::folderSnapshot(rig.dir.path());
    // 100 of the 400 announced bytes arrive and the server then keeps the connection open.
    rig.server.route(
        "/aprssdata.php",
        HttpScript()
            .send(HttpScript::header(200, {{"Content-Length", "400"}}) + QByteArray(100, 'x'))
            .hold());
    QSignalSpy ended(&rig.form, &nodecheckForm2::downloadEnded);
    rig.form.Download(rig.target, rig.server.url(QStringLiteral("/aprssdata.php")));
    EXPECT_TRUE(rig.form.isVisible());
    EXPECT_EQ(rig.form.windowModality(), Qt::ApplicationModal);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return rig.form.Label3->text() == QStringLiteral("25 %"); }));
    EXPECT_EQ(rig.form.Label2->text(), QStringLiteral("Download in progress..."));
    EXPECT_TRUE(QFile::exists(rig.target + QStringLiteral(".part")));

    rig.form.Command1->click();
    // Cancel ends the download synchronously, inside the click.
    ASSERT_EQ(ended.size(), 1);
    EXPECT_TRUE(rig.form.ErrorRun);
    EXPECT_FALSE(rig.form.isVisible());
    ASSERT_EQ(rig.prompts.asked().size(), 1u);
    EXPECT_TRUE(rig.prompts.asked()[0].text.endsWith(QStringLiteral("Download canceled by user!")));
    // The window keeps no hold on the list or its partial copy.
    drainEvents();
    // Draining late socket events must not bring a second end signal or prompt.
    EXPECT_EQ(ended.size(), 1);
    EXPECT_EQ(rig.prompts.asked().size(), 1u);
    // The partial copy is removed and the old list is untouched.
    EXPECT_EQ(testsupport::folderSnapshot(rig.dir.path()), before);
}

TEST(NodeListDownload, UnloadedMidTransferLeavesNothingBehind) {
    DownloadRig rig;
    rig.writeOldList();
    const auto before = testsupport::folderSnapshot(rig.dir.path());
    rig.server.route("/aprssdata.php",
                     HttpScript().send(HttpScript::header(200) + QByteArray(100, 'x')).hold());
    auto* form = new nodecheckForm2;
    QSignalSpy ended(form, &nodecheckForm2::downloadEnded);
    form->Download(rig.target, rig.server.url(QStringLiteral("/aprssdata.php")));
    ASSERT_NE(form->RemoteFile(), nullptr);
    QSignalSpy received(form->RemoteFile(), &ardovan::DataConnection::BytesReceived);
    // Waiting for the first received bytes makes sure the delete happens mid-transfer with a
    // ".part" file present.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(QFile::exists(rig.target + QStringLiteral(".part")));
    delete form;
    drainEvents();
    // Deleting the window emits no end signal and shows no prompt, yet still removes the partial
    // copy.
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(rig.prompts.asked().empty());
    EXPECT_EQ(testsupport::folderSnapshot(rig.dir.path()), before);
}

} // namespace
