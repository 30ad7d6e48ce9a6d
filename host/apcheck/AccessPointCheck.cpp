/*
 * Runs a check over a list of access points, driven entirely by the event loop. start resets the
 * totals and bumps the run number, then nextNode moves to each node in turn. A node with no IP or
 * a bad address is judged at once; otherwise the echoes go out one after another, each answer
 * coming back through echoDone, until judge gives the verdict. nodeDone then emits that verdict
 * and schedules the next node with a zero timer. The run number m_run grows on every start and
 * finish, so any callback or timer holding an older number does nothing.
 */
#include "host/apcheck/AccessPointCheck.h"

#include <cmath>

#include <QPointer>
#include <QTimer>

namespace ardovan {

AccessPointCheck::AccessPointCheck(EchoStarter echo, QObject* parent)
    : QObject(parent), m_echo(std::move(echo)) {}

AccessPointCheck::~AccessPointCheck() = default;

// Every answer and every time-out adds to the sum, but the divisor is always three. For example,
// answers of 20 and 30 ms with one time-out give (20 + 500 + 30) / 3 = 183.3, shown as "183 msec".
AccessPointCheck::Result
AccessPointCheck::judge(const std::array<qint32, EchoesPerNode>& statuses,
                        const std::array<quint32, EchoesPerNode>& roundTripsMs) {
    bool answered = false;
    bool timedOut = false;
    qint64 sum = 0;
    for (int i = 0; i < EchoesPerNode; ++i) {
        if (statuses[size_t(i)] == StatusAnswered) {
            answered = true;
            sum += roundTripsMs[size_t(i)];
        } else if (statuses[size_t(i)] == StatusTimedOut) {
            timedOut = true;
            sum += TimedOutCountsMs;
        }
    }
    Result r;
    if (answered) {
        r.verdict = Verdict::Serving;
        r.status = QStringLiteral("Serving");
        r.ping =
            QString::number(std::llround(double(sum) / EchoesPerNode)) + QStringLiteral(" msec");
        r.icon = IconServing;
    } else if (timedOut) {
        r.verdict = Verdict::Offline;
        r.status = QStringLiteral("Offline");
        r.ping = QStringLiteral("No respond");
        r.icon = IconNoAnswer;
    } else {
        r.verdict = Verdict::Error;
        r.status = QStringLiteral("Error");
        r.ping = QStringLiteral("Ping error");
        r.icon = IconError;
    }
    return r;
}

AccessPointCheck::Result AccessPointCheck::invalidAddress() {
    Result r;
    r.verdict = Verdict::InvalidAddress;
    r.status = QStringLiteral("Invalid IP!");
    r.ping = QStringLiteral("---");
    r.icon = IconError;
    return r;
}

QString AccessPointCheck::summary(int serving, int offline) {
    return QStringLiteral("Completed! Found %1 nodes serving and %2 nodes off-line")
        .arg(serving)
        .arg(offline);
}

void AccessPointCheck::start(const QList<AccessPoint>& points) {
    ++m_run;
    m_points = points;
    m_index = -1;
    m_checking = true;
    m_stopRequested = false;
    m_serving = 0;
    m_offline = 0;
    nextNode();
}

void AccessPointCheck::nextNode() {
    if (!m_checking)
        return;
    ++m_index;
    // A stop is only looked at here, so it takes effect once the current node's echoes are all in.
    if (m_stopRequested || m_index >= m_points.size()) {
        finish();
        return;
    }
    const AccessPoint& point = m_points.at(m_index);
    const quint64 run = m_run;
    // A slot connected to a signal may delete this object or call start again; the QPointer and
    // the run number show afterwards whether this node's work still belongs to a live run.
    const QPointer<AccessPointCheck> self(this);
    Q_EMIT nodeListed(m_index, point);
    if (!self || run != m_run)
        return;
    if (!point.hasIp) {
        // A default Result is NotPinged with the under-test icon, and it counts as neither serving
        // nor off-line.
        nodeDone(Result{});
        return;
    }
    if (!NodeList::isDottedAddress(point.ip)) {
        nodeDone(invalidAddress());
        return;
    }
    m_statuses.fill(0);
    m_roundTrips.fill(0);
    echo(1);
}

void AccessPointCheck::echo(int attempt) {
    const int index = m_index;
    const quint64 run = m_run;
    const QPointer<AccessPointCheck> self(this);
    Q_EMIT pinging(index, m_points.at(index).ip, attempt);
    if (!self || run != m_run)
        return;
    // The callback holds a QPointer and the run number rather than a bare this, so an answer that
    // arrives after deletion or a restart is dropped.
    m_echo(m_points.at(index).ip, [self, run, attempt](qint32 status, quint32 roundTripMs) {
        if (self)
            self->echoDone(run, attempt, status, roundTripMs);
    });
}

void AccessPointCheck::echoDone(quint64 run, int attempt, qint32 status, quint32 roundTripMs) {
    // This drops answers from an earlier run, and answers that arrive after finish has ended the
    // check.
    if (run != m_run || !m_checking)
        return;
    // Attempts 1 to 3 fill slots 0 to 2. A round trip is kept only for an answer.
    m_statuses[size_t(attempt - 1)] = status;
    m_roundTrips[size_t(attempt - 1)] = status == StatusAnswered ? roundTripMs : 0;
    if (attempt < EchoesPerNode) {
        echo(attempt + 1);
        return;
    }
    const Result r = judge(m_statuses, m_roundTrips);
    // Error verdicts go into neither total.
    if (r.verdict == Verdict::Serving)
        ++m_serving;
    else if (r.verdict == Verdict::Offline)
        ++m_offline;
    nodeDone(r);
}

void AccessPointCheck::nodeDone(const Result& result) {
    const quint64 run = m_run;
    const QPointer<AccessPointCheck> self(this);
    Q_EMIT nodeChecked(m_index, result);
    if (!self || run != m_run)
        return;
    // The next node starts from the event loop, so a long run of nodes that need no echo
    // neither deepens the stack nor holds the window.
    QTimer::singleShot(0, this, [this, run] {
        // The timer is parented to this object, so it never fires after deletion. The run test
        // skips it if a restart or finish happened in between.
        if (run == m_run)
            nextNode();
    });
}

void AccessPointCheck::finish() {
    // Bumping the run number here makes any echo still out, or any queued timer, a no-op.
    m_checking = false;
    ++m_run;
    Q_EMIT finished(m_serving, m_offline);
}

} // namespace ardovan
