#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QTimer>

namespace telvora {

// Work too big for one turn of the event loop (a list of 50,000 channels, 20,000 names): each
// job runs as a series of bounded slices, one slice a turn, so input, painting and the socket
// are served between them. Jobs run in the order they were posted. While any job is pending
// the IRC control takes no further line, so the effects of the server's lines keep their order.
//
// A job's owner finishes its pending work at once (finish) before it changes or reads what the
// work builds, and cancels it when it goes away.
class SlicedWork : public QObject {
    Q_OBJECT
public:
    // Does one bounded piece of the job; true once the job is done.
    using Slice = std::function<bool()>;

    SlicedWork();
    ~SlicedWork() override;

    // Queues a job for `owner`; its first slice runs at the next turn of the event loop.
    void post(const void* owner, Slice slice);
    // Runs the owner's pending jobs to their end now.
    void finish(const void* owner);
    // Drops the owner's pending jobs.
    void cancel(const void* owner);
    bool busy() const { return !m_jobs.empty(); }
    bool pending(const void* owner) const;
    // Slices run so far: how often the event loop got a turn inside a job.
    quint64 slicesRun() const { return m_slicesRun; }

signals:
    // The last pending job is done (or cancelled).
    void drained();

private:
    struct Job {
        const void* owner;
        Slice slice;
    };
    void runOne();
    void settle();

    std::vector<Job> m_jobs;
    QTimer m_timer;
    quint64 m_slicesRun = 0;
};

} // namespace telvora
