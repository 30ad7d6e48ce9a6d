/*
 * Tests the network tool windows: the connection table (frmNetstat) read from kernel-style TCP
 * tables written to a temporary directory, the address table, the network parameters form, the
 * channel converter, the pinger driven by a scripted echo service, and the map page settings.
 * SetUp writes fresh tcp and tcp6 files for each test, and open() builds a shown frmNetstat on
 * them. Each test stores its window in win so that TearDown deletes whatever window is still
 * alive. prompts records message boxes, so a test can check that none or exactly one was asked.
 * The screenshot tests run only when the screenshot directory variable is set.
 */
#include "host/tools/frmConverters.h"
#include "host/tools/frmIPTable.h"
#include "host/tools/frmNetTools.h"
#include "host/tools/frmNetstat.h"
#include "host/tools/MapSettings.h"
#include "host/tools/frmPinger.h"
#include "platform/registry/HostRegistry.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/Wait.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using namespace ardovan;

namespace {

// Put in front of both tables; the expected count of 6 rows from four IPv4 and two IPv6 lines
// shows this line is never read as a row.
const char* const Header =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

// What the kernel writes on this machine: address words as numbers (127.0.0.1 is "0100007F"),
// ports in plain hex. Rows: a listener on all addresses, a loopback connection, a time-wait,
// an established connection to port 443, and two IPv6 rows.
const char* const Ipv4 =
    "   0: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0 0 1\n"
    "   1: 0100007F:1F90 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000 0 2\n"
    "   2: 0A00A8C0:C351 0900007F:01BB 01 00000000:00000000 00:00000000 00000000  1000 0 3\n"
    "   3: 0A00A8C0:C352 0900007F:0050 06 00000000:00000000 03:00000F9F 00000000     0 0 0\n";
// The first test expects these rows to show as "::1" port 631 (listening) and "2001:db8::1" port
// 54321 (established).
const char* const Ipv6 =
    "   0: 00000000000000000000000001000000:0277 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000     0 0 3\n"
    "   1: B80D0120000000000000000001000000:D431 B80D0120000000000000000002000000:0050 01 "
    "00000000:00000000 00:00000000 00000000  1000 0 4\n";

// Answers echoes from a script of (status, time) pairs; the last one repeats.
class ScriptedEcho : public EchoService {
public:
    // The (status, round-trip ms) pairs, used in order; the script must hold at least one pair
    // before the first echo is asked.
    std::vector<std::pair<qint32, quint32>> script;
    // Every address asked, in call order; its size also counts the calls, and that count picks the
    // script entry.
    QStringList targets;
    qint32 PingAddress(const QString& address, const QByteArray&, platform::net::EchoReply& reply,
                       int) override {
        targets << address;
        // Call n takes entry n-1, but never past the last one: with three pairs, calls 1 to 3 take
        // entries 0 to 2, and call 5 takes min(4, 2) = 2, so the last pair repeats.
        const size_t i = std::min(size_t(targets.size() - 1), script.size() - 1);
        // Starts from an empty reply so that only roundTripMs carries a value.
        reply = platform::net::EchoReply{};
        reply.roundTripMs = script[i].second;
        return script[i].first;
    }
    // The callback is never invoked, so every answer the tests see comes from PingAddress.
    void startEcho(const QString&, const QByteArray&, int, std::function<void(qint32)>) override {}
};

class NetTools : public ::testing::Test {
protected:
    // The ASSERT stops the test if the temporary directory could not be made. Both tables are
    // rewritten for every test, so a test that edits or removes one leaves the next test
    // unaffected.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        v4 = dir.filePath("tcp");
        v6 = dir.filePath("tcp6");
        write(v4, QByteArray(Header) + Ipv4);
        write(v6, QByteArray(Header) + Ipv6);
    }
    // data() is null once the window has been deleted elsewhere, and deleting null does nothing.
    void TearDown() override { delete win.data(); }

    // Truncate lets a rewrite make a file shorter. An ASSERT failure only returns from this
    // helper; the test itself goes on.
    static void write(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Each port entry is "port<Tab>description", the form the port list delivers. The window reads
    // v4 and v6 in place of the system tables.
    frmNetstat* open(const QStringList& ports = {}) {
        auto* w = new frmNetstat(ports, v4, v6);
        win = w;
        w->show();
        return w;
    }
    // Reads the display text of column c for every model row, in the order the view shows them, so
    // sorting is visible in the result.
    QStringList column(frmNetstat* w, int c) const {
        QStringList out;
        for (int r = 0; r < w->model()->rowCount(); ++r)
            out << w->model()->index(r, c).data().toString();
        return out;
    }

    QTemporaryDir dir;
    QString v4, v6;
    // A QPointer, so it turns null when a test deletes its window itself before creating another.
    QPointer<QWidget> win;
    // Records each message box's title and text instead of showing it; asked() lists them in
    // order.
    testsupport::PromptRecorder prompts;
};

} // namespace

TEST_F(NetTools, ConnectionsShowTheTableWithKnownServicesAndCount) {
    // 80 is listed twice in portid.lst; the later description is shown.
    frmNetstat* w = open({"80\tHTTP", "443\tHTTPS", "80\tWeb", "22 = plain line"});
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" - Network Connections Status")));
    // The count covers both tables: four IPv4 rows plus two IPv6 rows.
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("Found 6 total connections"));
    ASSERT_EQ(w->model()->rowCount(), 6);
    EXPECT_EQ(w->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Remote IP Address"));
    // IPv4 rows come first, then IPv6 rows, each in file order.
    EXPECT_EQ(column(w, 1), QStringList({"0.0.0.0", "127.0.0.1", "192.168.0.10", "192.168.0.10",
                                         "::1", "2001:db8::1"}));
    EXPECT_EQ(column(w, 2), QStringList({"22", "8080", "50001", "50002", "631", "54321"}));
    EXPECT_EQ(column(w, 4), QStringList({"0", "50000", "443", "80", "0", "80"}));
    EXPECT_EQ(column(w, 6), QStringList({"listening", "established", "established", "time wait",
                                         "listening", "established"}));
    // Descriptions follow the remote port. Port 80 shows "Web", the later of its two entries. "22
    // = plain line" has no Tab, so the listener on 22 has no description.
    EXPECT_EQ(column(w, 7), QStringList({"", "", "HTTPS", "Web", "", "Web"}));
    // The icons match NetstatRows::stateIcon: 3 for listening and 2 for time wait.
    EXPECT_EQ(w->model()->row(0).icon, 3);
    EXPECT_EQ(w->model()->row(3).icon, 2);
    EXPECT_FALSE(w->model()->index(1, 0).data(Qt::DecorationRole).isNull());

    // "Hide local" takes effect at the next refresh; the count follows the shown rows.
    w->chkHideLocal()->click();
    // Clicking only sets the option; the rows stay until the next refresh.
    EXPECT_EQ(w->model()->rowCount(), 6);
    w->Command1()->click();
    EXPECT_EQ(column(w, 1), QStringList({"192.168.0.10", "192.168.0.10", "2001:db8::1"}));
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("Found 3 total connections"));

    // A table that cannot be read leaves the list empty.
    QFile::remove(v4);
    // With the IPv4 file gone the whole list empties, including the IPv6 row that hiding local had
    // kept.
    w->Command1()->click();
    EXPECT_EQ(w->model()->rowCount(), 0);
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("Found 0 total connections"));
}

TEST_F(NetTools, LiveRefreshChangesRowsInPlaceAndPausesWhileTheMouseIsHeld) {
    frmNetstat* w = open({"443\tHTTPS"});
    // Live refresh is on as soon as the window opens, ticking every second.
    EXPECT_TRUE(w->Check1()->isChecked());
    EXPECT_TRUE(w->Timer1()->isActive());
    EXPECT_EQ(w->Timer1()->interval(), 1000);

    // A refresh keeps the rows that stayed: no reset, the view's place is kept.
    QPersistentModelIndex kept = w->model()->index(4, 1);
    int resets = 0;
    QObject::connect(w->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // The added IPv4 row takes index 4, ahead of the IPv6 rows, and shows as "close wait".
    write(v4, QByteArray(Header) + Ipv4 +
                  "   4: 0A00A8C0:C353 0900007F:01BB 08 00000000:00000000 00:00000000 0 0 0 5\n");
    // Calls the timer slot directly instead of waiting a second for it.
    w->Timer1_Timer();
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(kept.isValid());
    EXPECT_EQ(w->model()->rowCount(), 7);
    EXPECT_EQ(w->model()->index(4, 6).data().toString(), QStringLiteral("close wait"));

    // Holding the button on a row stops the refresh and copies the row's columns.
    QApplication::clipboard()->clear();
    QTreeView* list = w->ListView1();
    const QRect rect = list->visualRect(w->model()->index(2, 1));
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(w->Timer1()->isActive());
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("192.168.0.10\t50001\t127.0.0.9\t443\t5\testablished\tHTTPS"));
    // The release restarts the timer only because Live is checked.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_TRUE(w->Timer1()->isActive());

    // Without "Live" the release leaves the timer off.
    w->Check1()->click();
    EXPECT_FALSE(w->Timer1()->isActive());
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_FALSE(w->Timer1()->isActive());
}

TEST_F(NetTools, AHeaderClickSortsByTextFlippingTheOrder) {
    frmNetstat* w = open();
    // Emitting the header signal directly has the same effect as a click on the local port column.
    w->ListView1()->header()->sectionClicked(2); // the first click sorts descending
    // The order compares text, not numbers, so "8080" sorts above "631" and "54321".
    EXPECT_EQ(column(w, 2), QStringList({"8080", "631", "54321", "50002", "50001", "22"}));
    w->ListView1()->header()->sectionClicked(2);
    EXPECT_EQ(column(w, 2), QStringList({"22", "50001", "50002", "54321", "631", "8080"}));
    // A refresh keeps the order asked for.
    w->Command1_Click();
    EXPECT_EQ(column(w, 2).first(), QStringLiteral("22"));
}

// The row source fills the list and returns true for success; the window shows what it delivers.
TEST_F(NetTools, IpTableShowsTheAddressTable) {
    auto source = [](QList<platform::net::AddressRow>* rows) {
        platform::net::AddressRow r;
        inet_pton(AF_INET, "127.0.0.1", &r.address);
        inet_pton(AF_INET, "255.0.0.0", &r.mask);
        r.index = 1;
        r.reassemblySize = 65535;
        *rows = {r};
        return true;
    };
    auto* w = new frmIPTable(source);
    win = w;
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" - Active routes")));
    EXPECT_FALSE(w->Check1()->isChecked());
    EXPECT_FALSE(w->Timer1()->isActive());
    ASSERT_EQ(w->ListView1()->topLevelItemCount(), 1);
    EXPECT_EQ(w->ListView1()->topLevelItem(0)->text(0), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(w->ListView1()->headerItem()->text(3), QStringLiteral("Broadcast Addr"));
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("Found 1 active routes"));
    w->Check1()->click();
    EXPECT_TRUE(w->Timer1()->isActive());

    // The real table holds at least the loopback address; a failing one shows nothing.
    delete w;
    // The default constructor reads the machine's real address table.
    w = new frmIPTable;
    win = w;
    EXPECT_GE(w->ListView1()->topLevelItemCount(), 1);
    delete w;
    // A source that returns false leaves the list empty and the count at 0.
    w = new frmIPTable([](QList<platform::net::AddressRow>*) { return false; });
    win = w;
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("Found 0 active routes"));
}

TEST_F(NetTools, RefreshDetailsFillsTheHomeRowsFromTheParameters) {
    // Points the host name, resolver and IP forwarding reads at temporary files.
    platform::net::NetworkParamsPaths paths;
    paths.hostName = dir.filePath("hostname");
    paths.resolvConf = dir.filePath("resolv.conf");
    paths.ipForward = dir.filePath("ip_forward");
    write(paths.hostName, "node17\n");
    write(paths.resolvConf, "nameserver 127.0.0.53\nnameserver 127.0.0.54\n");
    write(paths.ipForward, "0\n");
    QStringList rows;
    // The callback receives each home page row with its value; the test records the two strings
    // joined together.
    frmNetTools tools([&](const QString& row, const QString& value) { rows << row + value; },
                      nullptr, paths);
    // Only the first name server reaches the home rows, and a forwarding value of "0" shows as
    // "Disabled".
    EXPECT_EQ(rows, QStringList({"Host name:node17", "NetBIOS scope ID:", "IP Routing:Disabled",
                                 "WINS proxy:Disabled", "NetBIOS Resolution:Disabled",
                                 "DNS Server:127.0.0.53"}));
    // Building the form shows nothing, neither the form nor a message box.
    EXPECT_FALSE(tools.isVisible());
    EXPECT_TRUE(prompts.asked().empty());
    // "Get DNS Servers" fills the hidden form's own labels, with every DNS server.
    EXPECT_EQ(tools.value("DNS Server:")->text(), QStringLiteral("-"));
    QTest::mouseClick(tools.button("Command1"), Qt::LeftButton);
    EXPECT_EQ(tools.value("Host name:")->text(), QStringLiteral("node17"));
    EXPECT_EQ(tools.value("IP Routing:")->text(), QStringLiteral("Disabled"));
    // Here every name server is listed, one per line.
    EXPECT_EQ(tools.value("DNS Server:")->text(), QStringLiteral("127.0.0.53\n127.0.0.54"));
    EXPECT_EQ(rows.size(), 6); // the home page heard nothing more

    // Unreadable parameters: the one box, and nothing filled.
    rows.clear();
    // A missing host name file makes the parameter read fail: exactly one message box, and no home
    // rows.
    paths.hostName = dir.filePath("missing");
    frmNetTools failing([&](const QString& row, const QString&) { rows << row; }, nullptr, paths);
    EXPECT_TRUE(rows.isEmpty());
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("GetNetworkParams sizing failed with error 232"));
}

TEST_F(NetTools, ConverterConvertsBothWays) {
    auto* w = new frmConverters;
    win = w;
    w->show();
    EXPECT_TRUE(w->InfoLabel()->text().isEmpty());
    // Index 5 holds channel "6", as the trailing note says.
    w->channels()->setCurrentIndex(5); // "6"
    EXPECT_EQ(w->InfoLabel()->text(), QStringLiteral("Channel: 6 <> Frequency: 2437 Mhz"));
    // Typing into the channel box also updates the info line.
    w->channels()->setEditText(QStringLiteral("14"));
    EXPECT_EQ(w->InfoLabel()->text(), QStringLiteral("Channel: 14 <> Frequency: 2484 Mhz"));
    EXPECT_TRUE(w->frequency()->text().isEmpty()); // the frequency box is not changed

    // Return in the frequency box converts, just as the toChannel button does.
    w->frequency()->setText(QStringLiteral("2440"));
    QTest::keyClick(w->frequency(), Qt::Key_Return);
    // A frequency between two channels gives a fractional channel, 6.6 for 2440.
    EXPECT_EQ(w->channels()->currentText(), QStringLiteral("6.6"));
    EXPECT_EQ(w->InfoLabel()->text(), QStringLiteral("Channel: 6.6 <> Frequency: 2440 Mhz"));
    EXPECT_TRUE(w->InfoLabel2()->text().isEmpty());

    w->frequency()->setText(QStringLiteral("2484"));
    w->toChannel()->click();
    EXPECT_EQ(w->channels()->currentText(), QStringLiteral("14"));
    // 2484 maps to channel 14 but lies above the legal upper edge, so the warning appears.
    EXPECT_EQ(w->InfoLabel2()->text(), QStringLiteral("Out of legal range"));
}

TEST_F(NetTools, ConnectionsScreenshot) {
    // A screenshot run, not a check: without the directory it is skipped. The wait lets layout and
    // painting finish before the grab.
    const QString shots = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    frmNetstat* w = open({"80\tHTTP", "443\tHTTPS", "631\tIPP"});
    QTest::qWait(200);
    EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/connections.png")));
}

TEST_F(NetTools, ConverterScreenshot) {
    const QString shots = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    auto* w = new frmConverters;
    win = w;
    w->show();
    w->frequency()->setText(QStringLiteral("2484"));
    w->toChannel_Click();
    QTest::qWait(200);
    EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/channel-converter.png")));
}

// The hidden network tools form as it would look if it were ever shown: its labels filled by
// "Get DNS Servers" and the developers' button row.
TEST_F(NetTools, NetToolsFormScreenshot) {
    const QString shots = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    // An empty callback: no home page rows are received. Command1_Click fills the labels before
    // the form is shown.
    auto* w = new frmNetTools({});
    win = w;
    w->Command1_Click();
    w->show();
    QTest::qWait(200);
    EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/net-tools-form.png")));
}

TEST_F(NetTools, PingerTakesOnlyDottedLookingAddresses) {
    struct Case {
        const char* text;
        bool enabled;
    };
    // From the cases: a leading blank and an empty last part are accepted, while three parts, five
    // parts, letters or a trailing letter turn the button off.
    const Case cases[] = {{"127.0.0.1", true},  {" 127.0.0.1", true}, {"1.2.3.", true},
                          {" ", false},         {"", false},          {"1.2.3", false},
                          {"1.2.3.4.5", false}, {"a.b.c.d", false},   {"127.0.0.1x", false}};
    ScriptedEcho echo;
    auto* w = new frmPinger(echo);
    win = w;
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" - Connection Quality")));
    // Disabled from construction, before any text has been set.
    EXPECT_FALSE(w->Command1()->isEnabled()); // the design text is a single blank
    for (const Case& c : cases) {
        w->Text1()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(w->Command1()->isEnabled(), c.enabled) << c.text;
    }
}

TEST_F(NetTools, PingerShowsRunningValuesAndStopsOnRequest) {
    ScriptedEcho echo;
    echo.script = {{0, 40}, {0, 60}, {0, 70}};
    auto* w = new frmPinger(echo);
    win = w;
    w->Text1()->setText(QStringLiteral("127.0.0.1"));
    // The slider sets the number of echoes, which is 50 in the time-out test. Here only three
    // ticks run before the stop.
    w->Slider1()->setValue(50);
    w->Command1()->click();
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(w->Command1()->isDefault());
    EXPECT_TRUE(w->Timer1()->isActive());
    // Each direct call to the timer slot sends one echo. The window is not shown, so no real tick
    // interferes.
    for (int i = 0; i < 3; ++i)
        w->Timer1_Timer();
    EXPECT_EQ(w->Label9()->text(), QStringLiteral("40 msec"));
    EXPECT_EQ(w->Label10()->text(), QStringLiteral("70 msec"));
    // (40 + 60 + 70) / 3 = 56.666…, shown to seven significant digits.
    EXPECT_EQ(w->Label11()->text(), QStringLiteral("56.66667 msec"));
    EXPECT_EQ(echo.targets, QStringList({"127.0.0.1", "127.0.0.1", "127.0.0.1"}));
    w->Command1()->click();
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("Check"));
    EXPECT_TRUE(w->Command1()->isDefault());
    EXPECT_FALSE(w->Timer1()->isActive());
    // No rating, because the check was stopped before all echoes were in.
    EXPECT_EQ(w->Label12()->text(), QStringLiteral("---")); // no rating for a stopped check
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(NetTools, PingerRatesFiftyTimeOutsBad) {
    ScriptedEcho echo;
    // The single pair repeats, so every echo times out.
    echo.script = {{platform::net::EchoTimedOut, 0}};
    auto* w = new frmPinger(echo);
    win = w;
    w->show();
    w->Text1()->setText(QStringLiteral("127.0.0.1"));
    w->Slider1()->setValue(50);
    w->Command1()->click();
    // Runs the event loop until the real timer stops after the last echo.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w->Timer1()->isActive(); }));
    EXPECT_EQ(echo.targets.size(), 50);
    // Each time-out counts as 500 ms.
    EXPECT_EQ(w->Label9()->text(), QStringLiteral("500 msec"));
    EXPECT_EQ(w->Label10()->text(), QStringLiteral("500 msec"));
    EXPECT_EQ(w->Label11()->text(), QStringLiteral("500 msec"));
    EXPECT_EQ(w->Label12()->text(), QStringLiteral("Bad"));
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("Check"));
    // All of the gradient is covered.
    EXPECT_EQ(w->Label2()->geometry(), QRect(QPoint(0, 0), w->Picture1()->size()));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].text,
              QStringLiteral("Check completed, Result: Bad connection quality"));
}

TEST_F(NetTools, APingFailureEndsTheCheckWithTheErrorBox) {
    ScriptedEcho echo;
    // The first echo answers in 30 ms; the second and every later one reports the host
    // unreachable.
    echo.script = {{0, 30}, {platform::net::EchoDestHostUnreachable, 0}};
    auto* w = new frmPinger(echo);
    win = w;
    w->show();
    w->Text1()->setText(QStringLiteral("127.0.0.1"));
    w->Command1()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w->Timer1()->isActive(); }));
    // The check ends on the failing echo, after two pings.
    EXPECT_EQ(echo.targets.size(), 2);
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("Check"));
    EXPECT_EQ(w->Label11()->text(), QStringLiteral("30 msec")); // the values before the failure
    EXPECT_EQ(w->Label12()->text(), QStringLiteral("---"));
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(prompts.asked()[0].text, QStringLiteral("Unable to detect destination!\n11003"));
}

TEST_F(NetTools, MapPageAddressComesFromTheConfiguredServer) {
    // Only "host:port" is accepted; a path, query, user part, fragment, blank or empty input gives
    // an empty address.
    EXPECT_EQ(MapSettings::routerStatsAddress(QStringLiteral("127.0.0.5:8080")),
              QStringLiteral("http://127.0.0.5:8080/routerstat/"));
    for (const char* bad : {"", "evil.example/x?y", "user@127.0.0.1", "127.0.0.1#x", "a b"})
        EXPECT_EQ(MapSettings::routerStatsAddress(QString::fromLatin1(bad)), QString()) << bad;

    // Stored value first, then the installation default, then the loopback address.
    platform::HostRegistry registry;
    registry.remove(QStringLiteral("\\Ardovan"), QStringLiteral("Web Server"));
    // With no stored value and no defaults file, the loopback address is used.
    EXPECT_EQ(MapSettings::webServer(registry, dir.path()), QStringLiteral("127.0.0.1"));
    write(dir.filePath("defaults.ini"), "[Ardovan]\nWebServer=127.0.0.7\n");
    EXPECT_EQ(MapSettings::webServer(registry, dir.path()), QStringLiteral("127.0.0.7"));
    // A stored value wins over the installation default.
    registry.set(QStringLiteral("\\Ardovan"), QStringLiteral("Web Server"),
                 QStringLiteral("127.0.0.8"), platform::HostRegistry::Text);
    EXPECT_EQ(MapSettings::webServer(registry, dir.path()), QStringLiteral("127.0.0.8"));
    registry.remove(QStringLiteral("\\Ardovan"), QStringLiteral("Web Server"));
}

TEST_F(NetTools, PingerScreenshot) {
    const QString shots = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    ScriptedEcho echo;
    for (int i = 0; i < 50; ++i)
        echo.script.push_back({0, quint32(20 + (i * 37) % 90)});
    auto* w = new frmPinger(echo);
    win = w;
    w->show();
    w->Text1()->setText(QStringLiteral("127.0.0.1"));
    w->Slider1()->setValue(50);
    w->Command1()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !w->Timer1()->isActive(); }));
    QTest::qWait(200);
    EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/link-quality.png")));
}
