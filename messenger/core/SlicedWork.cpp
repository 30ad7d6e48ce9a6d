/*
 * Runs queued jobs one slice per event-loop turn. A timer calls runOne, which runs the front job's
 * slice and drops the job once it reports done. finish runs one owner's jobs to their end at once,
 * and cancel removes them. Each path ends in settle, which stops the timer and emits drained once
 * the queue is empty.
 */
#include "messenger/core/SlicedWork.h"

#include <algorithm>

namespace telvora {

SlicedWork::SlicedWork() {
    // Zero interval: one slice per turn of the event loop.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SlicedWork::runOne);
}

SlicedWork::~SlicedWork() = default;

void SlicedWork::post(const void* owner, Slice slice) {
    m_jobs.push_back(Job{owner, std::move(slice)});
    if (!m_timer.isActive())
        m_timer.start();
}

bool SlicedWork::pending(const void* owner) const {
    return std::any_of(m_jobs.begin(), m_jobs.end(),
                       [owner](const Job& j) { return j.owner == owner; });
}

void SlicedWork::runOne() {
    if (m_jobs.empty()) {
        settle();
        return;
    }
    ++m_slicesRun;
    // The slice may post, finish or cancel jobs: it runs on its own copy.
    const Job job = m_jobs.front();
    const bool done = job.slice();
    // The front is erased only while it still belongs to the same owner, since the slice may have
    // cancelled its own job.
    if (done && !m_jobs.empty() && m_jobs.front().owner == job.owner)
        m_jobs.erase(m_jobs.begin());
    settle();
}

void SlicedWork::finish(const void* owner) {
    if (!pending(owner))
        return;
    // Slices of the owner's jobs run in order until none is left; other owners' jobs wait.
    for (;;) {
        const auto it = std::find_if(m_jobs.begin(), m_jobs.end(),
                                     [owner](const Job& j) { return j.owner == owner; });
        if (it == m_jobs.end())
            break;
        const Slice slice = it->slice;
        // Calls the copied slice until it reports done, without returning to the event loop.
        while (!slice()) {
        }
        const auto again = std::find_if(m_jobs.begin(), m_jobs.end(),
                                        [owner](const Job& j) { return j.owner == owner; });
        if (again != m_jobs.end())
            m_jobs.erase(again);
    }
    settle();
}

void SlicedWork::cancel(const void* owner) {
    const auto before = m_jobs.size();
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(),
                                [owner](const Job& j) { return j.owner == owner; }),
                 m_jobs.end());
    if (m_jobs.size() != before)
        settle();
}

void SlicedWork::settle() {
    if (!m_jobs.empty())
        return;
    m_timer.stop();
    emit drained();
}

} // namespace telvora
