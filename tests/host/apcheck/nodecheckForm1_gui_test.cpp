/*
 * GUI tests drive the access point checker window against a real host context whose echo service
 * is swapped for ScriptedEcho and whose defaults point the node-list download at a loopback HTTP
 * server. Each test builds a CheckerRig, writes or serves a node list made with item and listOf,
 * and scripts echo answers per address. It then opens the window through Form_Load and waits for
 * checkFinished or a prompt. Results are read back through rows, which flattens each tree row into
 * one string, and through the labels, the saved list file and the echo's record of sent addresses.
 */
#include "host/apcheck/nodecheckForm1.h"
#include "host/core/EchoService.h"
#include "host/core/HostContext.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <deque>

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using ardovan::AccessPointCheck;
using ardovan::nodecheckForm1;
using testsupport::HttpScript;
using testsupport::HttpTestServer;

namespace {

// Statuses that PingAddress puts in the reply and returns; the tests show TimedOut as "No respond"
// with the Offline state and NetUnreachable as "Ping error" with the Error state.
constexpr qint32 Answer = 0;
constexpr qint32 TimedOut = 11010;
constexpr qint32 NetUnreachable = 11002;

// Echoes answered from a script per address (unscripted ones answer in 1 ms) through
// PingAddress, which the checker reaches by the service's default reply echo; with `hold` set
// the answers wait until release().
class ScriptedEcho : public ardovan::EchoService {
public:
    // One scripted answer: the reply status and the round-trip time in milliseconds.
    struct Echo {
        qint32 status;
        quint32 ms;
    };
    // Per-address queue of answers, used front first; once an address's queue is empty it falls
    // back to Answer in 1 ms.
    QHash<QString, std::deque<Echo>> script;
    // Every address pinged, in order, one entry per echo, including echoes that are held back.
    QStringList sent;
    QList<QByteArray> payloads;
    bool hold = false;
    // Answers captured while hold is set; each closure already carries its finished reply.
    std::vector<std::function<void()>> held;

    // Both the held path and the base class's reply echo end here, so sent and payloads record
    // every echo however it was started.
    qint32 PingAddress(const QString& address, const QByteArray& payload,
                       platform::net::EchoReply& reply, int) override {
        sent << address;
        payloads << payload;
        Echo e{Answer, 1};
        auto found = script.find(address);
        if (found != script.end() && !found->empty()) {
            e = found->front();
            found->pop_front();
        }
        reply = platform::net::EchoReply{};
        reply.status = e.status;
        reply.roundTripMs = e.ms;
        return e.status;
    }
    // Plain echoes always succeed, and only on the next event-loop turn, so callers never get an
    // answer before startEcho returns.
    void startEcho(const QString&, const QByteArray&, int,
                   std::function<void(qint32)> done) override {
        QTimer::singleShot(0, [done] { done(Answer); });
    }
    void startEchoReply(const QString& address, const QByteArray& payload, int timeoutMs,
                        std::function<void(const platform::net::EchoReply&)> done) override {
        if (!hold) {
            EchoService::startEchoReply(address, payload, timeoutMs, done);
            return;
        }
        platform::net::EchoReply reply;
        // The reply is worked out now, so sent grows at once even though the caller hears nothing
        // until release.
        PingAddress(address, payload, reply, timeoutMs);
        held.push_back([done, reply] { done(reply); });
    }
    void release() {
        // Swapping the list out before calling lets an answer that starts the next echo add to a
        // fresh held list instead of the one being walked.
        auto pending = std::exchange(held, {});
        for (auto& answer : pending)
            answer();
    }
};

// Builds one node entry; owner and location default to "o" and "l", which is where those letters
// in the expected rows come from.
QByteArray item(const QByteArray& name, const QByteArray& ip, const QByteArray& owner = "o",
                const QByteArray& location = "l") {
    return "<item><name>" + name + "</name><owner>" + owner + "</owner><ip>" + ip +
           "</ip><location>" + location + "</location></item>\n";
}

// Wraps items in the RSS 0.91 document shape the checker reads.
QByteArray listOf(const QByteArray& items) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"rss.dtd\">\n<rss version=\"0.91\">"
           "<channel><title>Corvane APs</title>\n" +
           items + "</channel></rss>\n";
}

// A host of its own with a scripted echo and a node-list server on loopback.
struct CheckerRig {
    // Declared before host because the host is built from dir.path(); member order is construction
    // order.
    QTemporaryDir dir;
    ardovan::HostContext host{dir.path()};
    // Borrowed pointer; the host owns the echo after setEcho.
    ScriptedEcho* echo = nullptr;
    HttpTestServer server;
    testsupport::PromptRecorder prompts;
    // A QPointer so a test can see the window delete itself; deleting a null pointer in the
    // destructor is then harmless.
    QPointer<nodecheckForm1> form;

    CheckerRig() {
        auto fake = std::make_unique<ScriptedEcho>();
        echo = fake.get();
        host.setEcho(std::move(fake));
        // The defaults file sends the node-list download to this rig's own server port and fixes
        // the web address that Label2 quotes.
        QFile ini(dir.filePath(QStringLiteral("defaults.ini")));
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write("[Ardovan]\r\nNodeListServer=127.0.0.1:" + QByteArray::number(server.port()) +
                      "\r\nWebSite=http://127.0.0.1/corvane/\r\n");
        }
        form = new nodecheckForm1(host);
    }
    ~CheckerRig() { delete form.data(); }

    QString listPath() const { return dir.filePath(QStringLiteral("servers.xml")); }
    void writeList(const QByteArray& content) const {
        QFile f(listPath());
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
    QByteArray list() const {
        QFile f(listPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    void serve(const HttpScript& script) { server.route("/aprssdata.php", script); }
    // Opens the window as the tray command does and waits for the check to end.
    bool openAndCheck() {
        // The spy is made before Form_Load so a finish signalled during the call is still caught.
        QSignalSpy done(form.data(), &nodecheckForm1::checkFinished);
        form->Form_Load();
        return testsupport::waitUntil([&] { return !done.isEmpty(); });
    }
    // Each row as "icon|name|status|owner|ip|location|ping".
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = form->ListView1->topLevelItem(i);
            // Column 0 holds only an icon, so its number stands in for text.
            QStringList cells{QString::number(form->rowIconNumber(row))};
            for (int c = 1; c < form->ListView1->columnCount(); ++c)
                cells << row->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST(AccessPointChecker, OpeningWithoutAListDownloadsListsAndPingsEveryNode) {
    CheckerRig rig;
    // Five entries: three valid nodes, one malformed address and one with no address at all.
    const QByteArray served = listOf(
        item("Hill", "10.0.0.1", "ann", "North") + item("Port", "10.0.0.2") +
        item("Mill", "10.0.0.3") + item("Typo", "1.2.3") + "<item><name>NoAddress</name></item>\n");
    rig.serve(HttpScript::reply(200, served, {}, false));
    // Three answers per node because the checker pings each node three times; 10, 20 and 31 ms
    // come out as "20 msec".
    rig.echo->script[QStringLiteral("10.0.0.1")] = {{Answer, 10}, {Answer, 20}, {Answer, 31}};
    rig.echo->script[QStringLiteral("10.0.0.2")] = {{TimedOut, 0}, {TimedOut, 0}, {TimedOut, 0}};
    rig.echo->script[QStringLiteral("10.0.0.3")] = {
        {NetUnreachable, 0}, {NetUnreachable, 0}, {NetUnreachable, 0}};
    ASSERT_TRUE(rig.openAndCheck());

    EXPECT_EQ(rig.list(), served);
    EXPECT_EQ(rig.rows(), (QStringList{
                              "1|Hill|Serving|ann|10.0.0.1|North|20 msec",
                              "2|Port|Offline|o|10.0.0.2|l|No respond",
                              "3|Mill|Error|o|10.0.0.3|l|Ping error",
                              "3|Typo|Invalid IP!|o|1.2.3|l|---",
                              "4|NoAddress|||||",
                          }));
    // Mill's ping error counts neither as serving nor as off-line, hence 1 and 1.
    EXPECT_EQ(rig.form->Label1->text(),
              QStringLiteral("Completed! Found 1 nodes serving and 1 nodes off-line"));
    // Nine echoes: three for each of the three valid addresses; "1.2.3" and the entry without an
    // address are never pinged.
    EXPECT_EQ(rig.echo->sent.size(), 9);
    EXPECT_EQ(rig.echo->payloads.value(0), QByteArray("LIVE"));
    EXPECT_EQ(rig.form->windowTitle(), QStringLiteral("Ardovan ") +
                                           ardovan::HostContext::shortVersion() +
                                           QStringLiteral(" - Wireless Access Point Status"));
    EXPECT_TRUE(rig.form->Label2->text().endsWith(
        QStringLiteral("please go to http://127.0.0.1/corvane/ for more information")));
    // A full run raises no prompt at all.
    EXPECT_TRUE(rig.prompts.asked().empty());
}

TEST(AccessPointChecker, AnExistingListIsCheckedWithoutDownloading) {
    CheckerRig rig;
    rig.writeList(listOf(item("Hill", "10.0.0.1")));
    ASSERT_TRUE(rig.openAndCheck());
    // With the list file already present the server sees no connection.
    EXPECT_EQ(rig.server.connectionCount(), 0);
    // An unscripted address answers in 1 ms, so the row shows "1 msec".
    EXPECT_EQ(rig.rows(), QStringList{"1|Hill|Serving|o|10.0.0.1|l|1 msec"});
}

TEST(AccessPointChecker, AFailedFirstDownloadLeavesTheListEmpty) {
    CheckerRig rig;
    rig.serve(HttpScript::reply(404, "no"));
    QSignalSpy done(rig.form.data(), &nodecheckForm1::checkFinished);
    rig.form->Form_Load();
    // No checkFinished comes after a failed first download, so the test waits for the error prompt
    // instead.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rig.prompts.asked().empty(); }));
    EXPECT_TRUE(rig.prompts.asked()[0].text.endsWith(QStringLiteral("HTTP Error!")));
    EXPECT_EQ(rig.form->ListView1->topLevelItemCount(), 0);
    // The status line stays at the download step and no echo is sent.
    EXPECT_EQ(rig.form->Label1->text(), QStringLiteral("Downloading data file..."));
    EXPECT_FALSE(QFile::exists(rig.listPath()));
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(rig.echo->sent.isEmpty());
}

TEST(AccessPointChecker, RefreshDuringACheckStopsAfterTheCurrentNode) {
    CheckerRig rig;
    rig.writeList(listOf(item("A", "10.0.0.1") + item("B", "10.0.0.2") + item("C", "10.0.0.3")));
    rig.echo->hold = true;
    QSignalSpy done(rig.form.data(), &nodecheckForm1::checkFinished);
    rig.form->Form_Load();
    // The first echo is held, so the check is parked on node A.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.echo->held.size() == 1; }));
    // The window shows what the check reports a moment later, not for every step.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return rig.form->Label1->text() == QStringLiteral("Pinging to 10.0.0.1 (1/3)"); }));
    // While A is pinged its row already exists with icon 4 and empty status and ping cells.
    EXPECT_EQ(rig.rows(), QStringList{"4|A||o|10.0.0.1|l|"});
    // Clicking Refresh mid-check only asks the check to stop.
    rig.form->Command1->click();
    EXPECT_TRUE(rig.form->stopRequested());
    // Clearing hold first lets A's two remaining pings go through the normal path once the first
    // answer is released.
    rig.echo->hold = false;
    rig.echo->release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !done.isEmpty(); }));
    EXPECT_EQ(rig.rows(), QStringList{"1|A|Serving|o|10.0.0.1|l|1 msec"});
    // The current node still gets all three of its pings; B and C are never pinged or listed.
    EXPECT_EQ(rig.echo->sent, QStringList(3, QStringLiteral("10.0.0.1")));
    EXPECT_EQ(rig.form->Label1->text(),
              QStringLiteral("Completed! Found 1 nodes serving and 0 nodes off-line"));

    // Idle, Refresh lists the whole file again.
    rig.form->Command1->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(rig.rows().size(), 3);
}

TEST(AccessPointChecker, ColumnsSortAsTextFirstDescending) {
    CheckerRig rig;
    // Times of 20, 100 and 3 ms order differently as numbers and as text.
    rig.writeList(listOf(item("a", "10.0.0.1") + item("b", "10.0.0.2") + item("c", "10.0.0.3")));
    rig.echo->script[QStringLiteral("10.0.0.1")] = {{Answer, 20}, {Answer, 20}, {Answer, 20}};
    rig.echo->script[QStringLiteral("10.0.0.2")] = {{Answer, 100}, {Answer, 100}, {Answer, 100}};
    rig.echo->script[QStringLiteral("10.0.0.3")] = {{Answer, 3}, {Answer, 3}, {Answer, 3}};
    ASSERT_TRUE(rig.openAndCheck());
    const auto pings = [&] {
        QStringList out;
        for (int i = 0; i < rig.form->ListView1->topLevelItemCount(); ++i)
            out << rig.form->ListView1->topLevelItem(i)->text(nodecheckForm1::ColumnPing);
        return out;
    };
    QHeaderView* header = rig.form->ListView1->header();
    // A point ten pixels into the ping column's header section, halfway down, to hit that section.
    const QPoint ping(header->sectionViewportPosition(nodecheckForm1::ColumnPing) + 10,
                      header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, ping);
    // The first click sorts the text descending: "3" > "20" > "100" as strings.
    EXPECT_EQ(pings(), (QStringList{"3 msec", "20 msec", "100 msec"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, ping);
    // The second click reverses to ascending text, which puts "100 msec" first.
    EXPECT_EQ(pings(), (QStringList{"100 msec", "20 msec", "3 msec"}));
}

TEST(AccessPointChecker, RedownloadReplacesTheListOnlyWhenWholeAndDoesNotRetest) {
    CheckerRig rig;
    const QByteArray old = listOf(item("Old", "10.0.0.1"));
    rig.writeList(old);
    ASSERT_TRUE(rig.openAndCheck());
    // Remember how many echoes the first check used, to show a later download pings nothing.
    const int echoes = int(rig.echo->sent.size());

    // A cut connection: the error box, then the warning; the old list stays as it was.
    const auto before = testsupport::folderSnapshot(rig.dir.path());
    // The header promises 500 bytes, a fragment is sent, then the connection is reset.
    rig.serve(HttpScript()
                  .send(HttpScript::header(200, {{"Content-Length", "500"}}) + "<rss><chan")
                  .reset());
    rig.form->Command2->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.prompts.asked().size() == 2; }));
    EXPECT_TRUE(rig.prompts.asked()[0].text.endsWith(QStringLiteral("Connection lost!")));
    EXPECT_EQ(rig.prompts.asked()[1].title, QStringLiteral("Error"));
    EXPECT_EQ(rig.prompts.asked()[1].text,
              QStringLiteral("The follow error occured!\nData file does not exist and download "
                             "procedure failed!"));
    // The failed download leaves the folder exactly as it was, old list included.
    EXPECT_EQ(testsupport::folderSnapshot(rig.dir.path()), before);

    const QByteArray fresh = listOf(item("New", "10.0.0.9"));
    rig.serve(HttpScript::reply(200, fresh));
    rig.prompts.clear();
    rig.form->Command2->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.list() == fresh; }));
    // The list can be written before the download window reports it has finished, so both are
    // awaited.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !rig.form->downloadWindow()->isDownloading(); }));
    EXPECT_TRUE(rig.prompts.asked().empty());
    // A successful redownload keeps the rows as they were and starts no new check.
    EXPECT_EQ(rig.rows(), QStringList{"1|Old|Serving|o|10.0.0.1|l|1 msec"});
    EXPECT_EQ(rig.echo->sent.size(), echoes);
}

TEST(AccessPointChecker, ClosingDuringACheckStopsItAndTheWindowGoesAfterwards) {
    CheckerRig rig;
    rig.writeList(listOf(item("A", "10.0.0.1") + item("B", "10.0.0.2")));
    rig.echo->hold = true;
    rig.form->Form_Load();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.echo->held.size() == 1; }));
    rig.form->close();
    // Flushes any pending deferred delete so the next checks prove the window was not deleted yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(rig.form.isNull());
    EXPECT_FALSE(rig.form->isVisible());
    // Closing hides the window and asks the check to stop, but the window stays alive while an
    // echo is out.
    EXPECT_TRUE(rig.form->isClosing());
    EXPECT_TRUE(rig.form->stopRequested());
    rig.echo->hold = false;
    rig.echo->release();
    // Once the held echo is answered and the node is done, the window deletes itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rig.form.isNull(); }));
    EXPECT_EQ(rig.echo->sent, QStringList(3, QStringLiteral("10.0.0.1")));
}

TEST(AccessPointChecker, DownloadedTextIsShownAsItStands) {
    CheckerRig rig;
    // Escaped markup in the list is decoded once and must not be rendered.
    rig.writeList(
        listOf(item("&lt;b&gt;Bold&lt;/b&gt;", "10.0.0.1", "<i>x</i>", "&lt;img src=x&gt;")));
    ASSERT_TRUE(rig.openAndCheck());
    ASSERT_EQ(rig.rows().size(), 1);
    QTreeWidgetItem* row = rig.form->ListView1->topLevelItem(0);
    EXPECT_EQ(row->text(nodecheckForm1::ColumnName), QStringLiteral("<b>Bold</b>"));
    EXPECT_EQ(row->text(nodecheckForm1::ColumnLocation), QStringLiteral("<img src=x>"));
    // Both labels show plain text, so quoted node data cannot turn into rich text.
    EXPECT_EQ(rig.form->Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(rig.form->Label2->textFormat(), Qt::PlainText);
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture.
TEST(AccessPointChecker, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    CheckerRig rig;
    QByteArray items;
    // Twelve made-up nodes feed a screenshot of a full window.
    const char* names[] = {"Acropolis-North", "Harbour Tower", "Kastro",          "Lighthouse",
                           "Market Hall",     "Old Mill",      "Pine Hill",       "Railway Depot",
                           "Riverside",       "St. Nikolas",   "University Roof", "Windmill Ridge"};
    const char* owners[] = {"ntheo",  "marina", "kostas", "elena", "giorgos",    "anna",
                            "petros", "sofia",  "nikos",  "maria", "campus-ops", "dimitris"};
    for (int i = 0; i < 12; ++i) {
        // Node 7 gets a three-part address, so it shows as an invalid IP.
        const QByteArray ip =
            i == 7 ? QByteArray("10.20.7") : "10.20." + QByteArray::number(i) + ".1";
        items +=
            item(names[i], ip, owners[i], "Lindevar / sector " + QByteArray::number(i % 4 + 1));
        // Nodes 3 and 8 (i % 5 == 3) time out on all three pings.
        if (i % 5 == 3) {
            rig.echo->script[QString::fromLatin1(ip)] = {
                {TimedOut, 0}, {TimedOut, 0}, {TimedOut, 0}};
        } else {
            // Node i answers in 3 + 11·i ms, plus 4 and plus 2 on later pings; node 0 answers 3, 7
            // and 5.
            const quint32 ms = quint32(3 + i * 11);
            rig.echo->script[QString::fromLatin1(ip)] = {
                {Answer, ms}, {Answer, ms + 4}, {Answer, ms + 2}};
        }
    }
    rig.writeList(listOf(items));
    ASSERT_TRUE(rig.openAndCheck());
    rig.form->ListView1->setCurrentItem(rig.form->ListView1->topLevelItem(2));
    // Gives the window time to paint the selection and the delayed status before it is grabbed.
    QTest::qWait(200);
    EXPECT_TRUE(rig.form->grab().save(dir + QStringLiteral("/access-point-checker.png")));
}

} // namespace
