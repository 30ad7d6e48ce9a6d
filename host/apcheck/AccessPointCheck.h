#pragma once

#include "host/apcheck/NodeList.h"

#include <array>
#include <functional>

#include <QList>
#include <QObject>
#include <QString>

namespace ardovan {

// Pings the access points of a list, one node after the other, three echoes each, and judges
// every node from its three answers.
//
// Nothing here waits in place: every echo is started and its answer comes back from the event
// loop, and the next node starts from the event loop too, so the window that shows the check
// stays responsive and may even go away while an echo is out (a late answer is dropped).
class AccessPointCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int EchoesPerNode = 3;
    // What an echo that timed out counts in the average, whatever the time-out really was.
    static constexpr int TimedOutCountsMs = 500;
    static constexpr qint32 StatusAnswered = 0;
    static constexpr qint32 StatusTimedOut = 11010;

    // Row icons as the list numbers them.
    enum Icon { IconServing = 1, IconNoAnswer = 2, IconError = 3, IconUnderTest = 4 };
    enum class Verdict { Serving, Offline, Error, InvalidAddress, NotPinged };

    struct Result {
        Verdict verdict = Verdict::NotPinged;
        QString status; // the Status column
        QString ping;   // the Ping column
        int icon = IconUnderTest;
    };

    // Starts one echo; `done` gets the echo's status (0 an answer, 11010 a time-out) and, for an
    // answer, the round trip in milliseconds. It must be called from the event loop, not from
    // inside the starter.
    using EchoDone = std::function<void(qint32 status, quint32 roundTripMs)>;
    using EchoStarter = std::function<void(const QString& address, EchoDone done)>;

    explicit AccessPointCheck(EchoStarter echo, QObject* parent = nullptr);
    ~AccessPointCheck() override;

    // The verdict on three echoes: any answer makes the node serving with the rounded average
    // (time-outs count 500 ms, other failures 0); else any time-out makes it off-line; else
    // the echo failed.
    static Result judge(const std::array<qint32, EchoesPerNode>& statuses,
                        const std::array<quint32, EchoesPerNode>& roundTripsMs);
    static Result invalidAddress();
    static QString summary(int serving, int offline);

    // Checks `points` from the first; a check still running is dropped first.
    void start(const QList<AccessPoint>& points);
    // The check ends after the node being pinged now.
    void requestStop() { m_stopRequested = true; }
    bool isChecking() const { return m_checking; }
    bool stopRequested() const { return m_stopRequested; }
    int servingCount() const { return m_serving; }
    int offlineCount() const { return m_offline; }

Q_SIGNALS:
    // A node's turn has come: it is listed as under test.
    void nodeListed(int index, const ardovan::AccessPoint& point);
    // Echo `attempt` (1 to 3) to `address` is about to go out.
    void pinging(int index, const QString& address, int attempt);
    void nodeChecked(int index, const ardovan::AccessPointCheck::Result& result);
    // After the last node, or after the node during which a stop was asked for.
    void finished(int serving, int offline);

private:
    void nextNode();
    void echo(int attempt);
    void echoDone(quint64 run, int attempt, qint32 status, quint32 roundTripMs);
    void nodeDone(const Result& result);
    void finish();

    EchoStarter m_echo;
    QList<AccessPoint> m_points;
    int m_index = -1;
    quint64 m_run = 0; // answers of an earlier run (or node) carry an older number
    bool m_checking = false;
    bool m_stopRequested = false;
    int m_serving = 0;
    int m_offline = 0;
    std::array<qint32, EchoesPerNode> m_statuses{};
    std::array<quint32, EchoesPerNode> m_roundTrips{};
};

} // namespace ardovan
