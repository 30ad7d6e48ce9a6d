#pragma once

// The figures the benchmarks report, measured one way for all of them: resident memory of this
// or another process (from /proc), elapsed time (a monotonic clock), CPU time and page faults
// (getrusage and the scheduler's per-thread counters), the longest stall of the event loop, and
// one run of a program to its end.
//
// /proc figures are read fresh on every call; a process that has gone or a file that cannot
// be read gives the "unknown" value each function names.

#include <chrono>
#include <string>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QTimer>

#include <sys/resource.h>

namespace bench {

// This process's id, the default of the /proc readers.
qint64 self();

// Every "Key: number ..." line of /proc/PID/<file> ("status", "smaps_rollup"), keyed without
// the colon; the number as written (KiB for the memory figures). Empty when unreadable.
QHash<QByteArray, qint64> procFigures(qint64 pid, const char* file);

// The resident set (VmRSS) of a process in MiB; 0 when unknown.
double residentMiB(qint64 pid = self());

// Resident figures of a process in KiB, -1 each when unknown: all its resident pages (Rss of
// smaps_rollup), its proportional share of them (Pss), those it alone holds (Private_Clean +
// Private_Dirty), the highest RSS so far (VmHWM of status), the kernel's running count of its
// resident pages (VmRSS of status) and of those the anonymous ones (RssAnon: heap and stacks,
// no file's page).
struct Resident {
    qint64 rss = -1;
    qint64 vmRss = -1;
    qint64 pss = -1;
    qint64 uss = -1;
    qint64 peak = -1;
    qint64 anon = -1;
};
Resident residentOf(qint64 pid = self());

// The KiB figure as MiB, 0 when unknown.
inline double mib(qint64 kib) {
    return kib < 0 ? 0 : double(kib) / 1024.0;
}

// Wall time since construction or the last restart, on the monotonic clock.
class Stopwatch {
public:
    Stopwatch() : m_start(Clock::now()) {}
    void restart() { m_start = Clock::now(); }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }
    double ms() const { return seconds() * 1e3; }
    double us() const { return seconds() * 1e6; }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_start;
};

// CPU seconds (user and system) used so far by this process (RUSAGE_SELF) or by its finished
// children (RUSAGE_CHILDREN).
double cpuSeconds(int who = RUSAGE_SELF);
// Minor page faults (fresh memory) so far, of the same.
long minorFaults(int who = RUSAGE_SELF);

// CPU time and context switches of every thread of a process so far. The CPU time comes from
// the scheduler's nanosecond counter (schedstat), as /proc/PID/stat counts only whole clock
// ticks of 10 ms.
struct ThreadTimes {
    double cpu = 0;         // user + system seconds
    long long wakeups = 0;  // voluntary context switches
    long long preempts = 0; // involuntary ones: the machine's load, not the program's doing
};
ThreadTimes threadTimes(qint64 pid = self());
ThreadTimes operator-(const ThreadTimes& after, const ThreadTimes& before);

// The longest gap between two turns of the event loop, as a 1 ms timer sees it, from start()
// on. All times in ms since start().
class StallProbe {
public:
    StallProbe();
    void start();
    void stop();
    qint64 elapsedMs() const;
    // The longest gap between two ticks (or start and the first tick).
    qint64 longestMs() const { return m_longest; }
    // When the last tick came (0 before the first): the gap still open is elapsedMs() - this.
    qint64 lastTickMs() const { return m_last; }

private:
    QTimer m_timer;
    Stopwatch m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// A program run to its end with its standard output thrown away: its wall time and peak
// resident memory; seconds -1 when it could not start or did not exit with 0.
struct ProgramRun {
    double seconds = -1;
    double peakMiB = 0;
};
ProgramRun runProgram(const std::vector<std::string>& argv);

} // namespace bench
