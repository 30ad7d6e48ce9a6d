/*
 * Tests AccessPointCheck, which goes through a list of access points one at a time, sends three
 * echoes to each usable address and reports each step by signal. FakeEcho takes the place of the
 * echo sender: it answers from a per-address script, either on a later turn of the event loop or
 * only when a test releases the held answers. Log turns each signal into one text line, so a whole
 * run compares as one list. The tests cover the verdict on three results, the order of a full run,
 * stopping, answers that arrive after the check is gone or restarted, and a long run of nodes that
 * need no echo.
 */
#include "host/apcheck/AccessPointCheck.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QTimer>

using ardovan::AccessPoint;
using ardovan::AccessPointCheck;
using Verdict = AccessPointCheck::Verdict;

namespace {

// Echo status codes as the verdict cases use them: 0 is an answer, TimedOut is a time-out, and any
// other value is another failure.
constexpr qint32 Answer = 0;
constexpr qint32 TimedOut = 11010;
constexpr qint32 NetUnreachable = 11002;

// One scripted result: the status and the reported time in ms.
struct Echo {
    qint32 status;
    quint32 ms;
};

// Echoes answered from a script per address (a missing script answers every echo at 1 ms);
// with `hold` set the answers wait in `held` until the test releases them.
struct FakeEcho {
    // Per address, the results still to give, taken from the front.
    QHash<QString, std::deque<Echo>> script;
    // Every address an echo was sent to, in order, with one entry per echo.
    QStringList sent;
    bool hold = false;
    // Answers kept back while hold is set; calling one delivers it.
    std::vector<std::function<void()>> held;

    AccessPointCheck::EchoStarter starter() {
        // The starter captures this, so the FakeEcho must outlive every echo the check can start.
        return [this](const QString& address, AccessPointCheck::EchoDone done) {
            sent << address;
            Echo e{Answer, 1};
            auto found = script.find(address);
            if (found != script.end() && !found->empty()) {
                e = found->front();
                found->pop_front();
            }
            // Copies done and the result, so the answer can run after this call has returned.
            auto answer = [done, e] { done(e.status, e.ms); };
            // A held answer waits for the test; otherwise a zero-time timer delivers it on a later
            // turn of the event loop, never inside the start call.
            if (hold)
                held.push_back(answer);
            else
                QTimer::singleShot(0, answer);
        };
    }
};

AccessPoint point(const QString& name, const QString& ip, bool hasIp = true) {
    AccessPoint p;
    p.name = name;
    p.ip = ip;
    p.hasIp = hasIp;
    return p;
}

// What the check reported, one line per event.
struct Log {
    QStringList lines;
    bool finished = false;
    void attach(AccessPointCheck& check) {
        QObject::connect(&check, &AccessPointCheck::nodeListed,
                         [this](int i, const AccessPoint& p) {
                             lines << QStringLiteral("list %1 %2").arg(i).arg(p.name);
                         });
        QObject::connect(
            &check, &AccessPointCheck::pinging, [this](int i, const QString& address, int attempt) {
                lines << QStringLiteral("ping %1 %2 (%3/3)").arg(i).arg(address).arg(attempt);
            });
        QObject::connect(
            &check, &AccessPointCheck::nodeChecked,
            [this](int i, const AccessPointCheck::Result& r) {
                // Once %1 has taken the index, arg with two strings fills %2 and %3 with status
                // and ping, which leaves %4 for the icon.
                lines
                    << QStringLiteral("done %1 %2|%3|%4").arg(i).arg(r.status, r.ping).arg(r.icon);
            });
        QObject::connect(&check, &AccessPointCheck::finished, [this](int serving, int offline) {
            lines << AccessPointCheck::summary(serving, offline);
            finished = true;
        });
    }
};

// The time of a time-out counts as 500 ms and that of any other failure as 0, averaged over three
// and rounded: 10+500+500 = 1010, and 1010 / 3 = 336.67 gives 337. Any answer means Serving; no
// answer but some time-out means Offline; only other failures mean Error.
TEST(AccessPointCheck, VerdictOnThreeEchoes) {
    struct Case {
        const char* what;
        std::array<qint32, 3> statuses;
        std::array<quint32, 3> ms;
        Verdict verdict;
        const char* status;
        const char* ping;
        int icon;
    };
    const Case cases[] = {
        {"three answers: 61 / 3 rounds to 20",
         {Answer, Answer, Answer},
         {10, 20, 31},
         Verdict::Serving,
         "Serving",
         "20 msec",
         1},
        {"one answer, two time-outs counted as 500: 1010 / 3 rounds to 337",
         {Answer, TimedOut, TimedOut},
         {10, 0, 0},
         Verdict::Serving,
         "Serving",
         "337 msec",
         1},
        {"other failures count 0: 5 / 3 rounds to 2",
         {NetUnreachable, Answer, NetUnreachable},
         {0, 5, 0},
         Verdict::Serving,
         "Serving",
         "2 msec",
         1},
        {"the time of a failed echo is not counted",
         {TimedOut, Answer, NetUnreachable},
         {499, 3, 77},
         Verdict::Serving,
         "Serving",
         "168 msec",
         1},
        {"three time-outs",
         {TimedOut, TimedOut, TimedOut},
         {0, 0, 0},
         Verdict::Offline,
         "Offline",
         "No respond",
         2},
        {"one time-out among failures is still off-line",
         {NetUnreachable, TimedOut, -1},
         {0, 0, 0},
         Verdict::Offline,
         "Offline",
         "No respond",
         2},
        {"three other failures",
         {NetUnreachable, NetUnreachable, NetUnreachable},
         {0, 0, 0},
         Verdict::Error,
         "Error",
         "Ping error",
         3},
    };
    for (const Case& c : cases) {
        const AccessPointCheck::Result r = AccessPointCheck::judge(c.statuses, c.ms);
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        EXPECT_EQ(r.status, QString::fromUtf8(c.status)) << c.what;
        EXPECT_EQ(r.ping, QString::fromUtf8(c.ping)) << c.what;
        EXPECT_EQ(r.icon, c.icon) << c.what;
    }
}

TEST(AccessPointCheck, ChecksEveryNodeInTurnAndSumsUp) {
    FakeEcho echo;
    echo.script[QStringLiteral("10.0.0.1")] = {{Answer, 10}, {Answer, 20}, {Answer, 31}};
    echo.script[QStringLiteral("10.0.0.2")] = {{TimedOut, 0}, {TimedOut, 0}, {TimedOut, 0}};
    echo.script[QStringLiteral("10.0.0.3")] = {
        {NetUnreachable, 0}, {NetUnreachable, 0}, {NetUnreachable, 0}};
    AccessPointCheck check(echo.starter());
    Log log;
    log.attach(check);
    // The second point's address has only two dots and the third has none; both are reported
    // without an echo.
    check.start({point(QStringLiteral("a"), QStringLiteral("10.0.0.1")),
                 point(QStringLiteral("bad"), QStringLiteral("1.2.3")),
                 point(QStringLiteral("none"), QString(), false),
                 point(QStringLiteral("b"), QStringLiteral("10.0.0.2")),
                 point(QStringLiteral("c"), QStringLiteral("10.0.0.3"))});
    // The check counts as running as soon as start returns, before any answer has arrived.
    EXPECT_TRUE(check.isChecking());
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.finished; }));
    EXPECT_FALSE(check.isChecking());
    // Nodes go strictly in turn: each list line is followed by its three pings and its verdict
    // before the next node is listed. The summary counts only Serving and Offline, so the Error
    // node is in neither count.
    EXPECT_EQ(log.lines, (QStringList{
                             "list 0 a",
                             "ping 0 10.0.0.1 (1/3)",
                             "ping 0 10.0.0.1 (2/3)",
                             "ping 0 10.0.0.1 (3/3)",
                             "done 0 Serving|20 msec|1",
                             "list 1 bad",
                             "done 1 Invalid IP!|---|3",
                             "list 2 none",
                             "done 2 ||4",
                             "list 3 b",
                             "ping 3 10.0.0.2 (1/3)",
                             "ping 3 10.0.0.2 (2/3)",
                             "ping 3 10.0.0.2 (3/3)",
                             "done 3 Offline|No respond|2",
                             "list 4 c",
                             "ping 4 10.0.0.3 (1/3)",
                             "ping 4 10.0.0.3 (2/3)",
                             "ping 4 10.0.0.3 (3/3)",
                             "done 4 Error|Ping error|3",
                             "Completed! Found 1 nodes serving and 1 nodes off-line",
                         }));
    // Neither the refused address nor the item without one was pinged.
    EXPECT_EQ(echo.sent.size(), 9);
    EXPECT_FALSE(echo.sent.contains(QStringLiteral("1.2.3")));
}

TEST(AccessPointCheck, StopEndsTheCheckAfterTheCurrentNode) {
    FakeEcho echo;
    echo.hold = true;
    AccessPointCheck check(echo.starter());
    Log log;
    log.attach(check);
    check.start({point(QStringLiteral("a"), QStringLiteral("10.0.0.1")),
                 point(QStringLiteral("b"), QStringLiteral("10.0.0.2"))});
    // start sends the first echo at once, and with hold set its answer waits here.
    ASSERT_EQ(echo.held.size(), 1u);
    check.requestStop();
    // The node being pinged gets all three echoes and its verdict.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(echo.held.size(), 1u);
        // Taking the held list leaves it empty, so the single answer of the next echo can be
        // checked alone.
        auto answer = std::exchange(echo.held, {});
        answer.front()();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.finished; }));
    // The stop takes effect only after node a's verdict, so node b is never listed.
    EXPECT_EQ(log.lines.filter(QStringLiteral("list ")), QStringList{"list 0 a"});
    EXPECT_EQ(log.lines.last(),
              QStringLiteral("Completed! Found 1 nodes serving and 0 nodes off-line"));
    EXPECT_EQ(echo.sent, QStringList(3, QStringLiteral("10.0.0.1")));
}

TEST(AccessPointCheck, LateAnswersOfAGoneOrRestartedCheckAreDropped) {
    FakeEcho echo;
    echo.hold = true;
    {
        auto check = std::make_unique<AccessPointCheck>(echo.starter());
        check->start({point(QStringLiteral("a"), QStringLiteral("10.0.0.1"))});
        ASSERT_EQ(echo.held.size(), 1u);
    }
    // Calling an answer whose check is gone must do nothing.
    echo.held.front()(); // the check is gone: nothing happens
    echo.held.clear();

    AccessPointCheck check(echo.starter());
    Log log;
    log.attach(check);
    check.start({point(QStringLiteral("old"), QStringLiteral("10.0.0.1"))});
    auto stale = std::exchange(echo.held, {});
    // Starting again while the first run's echo is still out; that echo's answer must then be
    // ignored.
    check.start({point(QStringLiteral("new"), QStringLiteral("10.0.0.2"))});
    stale.front()(); // belongs to the first run
    // The stale answer gave no verdict to either run.
    EXPECT_EQ(log.lines.filter(QStringLiteral("done")), QStringList());
    // From here on the new run's later echoes answer by timer; only its first, already held, needs
    // releasing by hand.
    echo.hold = false;
    auto current = std::exchange(echo.held, {});
    current.front()();
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.finished; }));
    // Three default answers of 1 ms average to 1 msec, and the index is the new run's 0.
    EXPECT_EQ(log.lines.filter(QStringLiteral("done")), QStringList{"done 0 Serving|1 msec|1"});
}

TEST(AccessPointCheck, ALongRunOfUnpingedNodesNeitherRecursesNorBlocks) {
    FakeEcho echo;
    AccessPointCheck check(echo.starter());
    QList<AccessPoint> points;
    // "x" fails the dotted address check, so no node is ever pinged.
    for (int i = 0; i < 20000; ++i)
        points << point(QString::number(i), QStringLiteral("x"));
    bool finished = false;
    int checked = 0;
    QObject::connect(&check, &AccessPointCheck::nodeChecked, [&] { ++checked; });
    QObject::connect(&check, &AccessPointCheck::finished, [&] { finished = true; });
    check.start(points);
    // One node per turn of the event loop.
    EXPECT_EQ(checked, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }, 20000));
    EXPECT_EQ(checked, 20000);
    EXPECT_TRUE(echo.sent.isEmpty());
}

} // namespace
