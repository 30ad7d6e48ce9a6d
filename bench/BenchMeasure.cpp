/*
 * Reads the benchmarks' figures from /proc files, getrusage and a forked child. The /proc readers
 * parse "Key: value" lines into a table that residentMiB and residentOf pick from, with absent
 * keys becoming -1. threadTimes sums per-thread counters, and subtracting two samples gives the
 * cost of what ran between them. StallProbe needs a running event loop between start() and stop()
 * for its timer to tick.
 */
#include "BenchMeasure.h"

#include <cstdio>

#include <QDir>
#include <QFile>

#include <sys/wait.h>
#include <unistd.h>

namespace bench {

qint64 self() {
    return ::getpid();
}

QHash<QByteArray, qint64> procFigures(qint64 pid, const char* file) {
    QHash<QByteArray, qint64> figures;
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return figures;
    // A line whose colon is missing or first is skipped. From "VmRSS:    2048 kB" the first word
    // after the colon gives VmRSS = 2048, and a non-numeric first word drops the line.
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        bool number = false;
        const qint64 value = line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong(&number);
        if (number)
            figures.insert(line.left(colon), value);
    }
    return figures;
}

double residentMiB(qint64 pid) {
    return mib(procFigures(pid, "status").value("VmRSS", -1));
}

Resident residentOf(qint64 pid) {
    Resident r;
    const QHash<QByteArray, qint64> status = procFigures(pid, "status");
    r.peak = status.value("VmHWM", -1);
    r.vmRss = status.value("VmRSS", -1);
    r.anon = status.value("RssAnon", -1);
    const QHash<QByteArray, qint64> rollup = procFigures(pid, "smaps_rollup");
    if (rollup.isEmpty())
        return r;
    r.rss = rollup.value("Rss", -1);
    r.pss = rollup.value("Pss", -1);
    // Missing private fields count as 0 here, so uss is a sum even when only one of the two is
    // present.
    r.uss = rollup.value("Private_Clean", 0) + rollup.value("Private_Dirty", 0);
    return r;
}

double cpuSeconds(int who) {
    rusage r{};
    ::getrusage(who, &r);
    // Seconds and microseconds are summed apart. For example, 1 s 600000 us of user time plus 0 s
    // 500000 us of system time gives 1 + 1.1 = 2.1.
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

long minorFaults(int who) {
    rusage r{};
    ::getrusage(who, &r);
    return r.ru_minflt;
}

ThreadTimes threadTimes(qint64 pid) {
    ThreadTimes t;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            t.cpu += double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e9;
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& l : status.readAll().split('\n')) {
            const long long n = l.mid(l.indexOf(':') + 1).trimmed().toLongLong();
            if (l.startsWith("voluntary_ctxt_switches:"))
                t.wakeups += n;
            else if (l.startsWith("nonvoluntary_ctxt_switches:"))
                t.preempts += n;
        }
    }
    return t;
}

ThreadTimes operator-(const ThreadTimes& after, const ThreadTimes& before) {
    return {after.cpu - before.cpu, after.wakeups - before.wakeups,
            after.preempts - before.preempts};
}

StallProbe::StallProbe() {
    m_timer.setInterval(1);
    // Each tick measures the gap since the previous one, so ticks at 1, 2 and 120 ms leave
    // m_longest at 118.
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = elapsedMs();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    });
}

void StallProbe::start() {
    m_last = m_longest = 0;
    m_clock.restart();
    m_timer.start();
}

void StallProbe::stop() {
    m_timer.stop();
}

qint64 StallProbe::elapsedMs() const {
    return qint64(m_clock.ms());
}

ProgramRun runProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const Stopwatch clock;
    std::fflush(stdout); // or the child's stdout would write it again
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives this child's own resource use, and ru_maxrss is in KiB on Linux, hence the
    // division to MiB. Any failure returns the default, with seconds -1.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    return {clock.seconds(), double(usage.ru_maxrss) / 1024.0};
}

} // namespace bench
