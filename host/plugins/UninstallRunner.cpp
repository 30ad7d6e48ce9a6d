/*
 * Carries out an uninstall script in one pass. The whole script is read and parsed first, then the
 * runner waits for the host to end. Each line is checked against a FolderGuard for the script's
 * folder before it acts: deletions and unregistrations happen in script order, folder removals are
 * collected and done at the end, and at most one host restart comes last. problem() both records
 * and prints every refusal or failure, and run() turns the recorded list into its exit code.
 */
#include "host/plugins/UninstallRunner.h"

#include "host/plugins/FolderGuard.h"
#include "host/plugins/UninstallScript.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace ardovan {

namespace {

// Limit for each unregistration; a tool still running after a minute counts as a failed
// unregistration.
const int RegsvrTimeoutMs = 60000;

} // namespace

UninstallRunner::UninstallRunner(Options options) : m_options(std::move(options)) {}

bool UninstallRunner::processAlive(qint64 pid) {
    if (pid <= 0)
        return false;
    // Signal 0 only probes the pid. ESRCH means there is no such process, while other errors such
    // as EPERM fall through to the /proc check.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return false;
    // A process that has ended but was not collected yet is gone for our purpose.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // The state letter follows the command name in parentheses, and that name may itself contain
    // ')', so the last ')' is used: in "42 (host) Z 1" the character two past it is 'Z'. A line
    // too short to hold a state counts as alive.
    const int close = s.lastIndexOf(')');
    return close < 0 || close + 2 >= s.size() || s.at(close + 2) != 'Z';
}

void UninstallRunner::problem(const QString& text) {
    m_problems << text;
    std::fprintf(stderr, "uninstall: %s\n", qPrintable(text));
}

void UninstallRunner::waitForHost() {
    if (!processAlive(m_options.waitPid))
        return;
    std::fprintf(stderr, "uninstall: waiting for process %lld to end\n",
                 static_cast<long long>(m_options.waitPid));
    std::fflush(stderr);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(m_options.pollMs);
    // Checked every pollMs milliseconds. With waitPid 0 or an already ended process, the early
    // return above means the loop never starts.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!processAlive(m_options.waitPid))
            loop.quit();
    });
    poll.start();
    loop.exec();
}

int UninstallRunner::run() {
    QFile f(m_options.scriptPath);
    if (!f.open(QIODevice::ReadOnly)) {
        problem(QStringLiteral("%1: %2").arg(m_options.scriptPath, f.errorString()));
        return 2;
    }
    // Read whole first: the script deletes itself.
    QStringList unknown;
    const QList<UninstallScript::Line> lines = UninstallScript::parse(f.readAll(), &unknown);
    f.close();
    for (const QString& u : std::as_const(unknown))
        problem(QStringLiteral("unknown line refused: %1").arg(u));

    // Placed after the read but before any line is acted on, so nothing is deleted or unregistered
    // while the host still runs.
    waitForHost();

    const FolderGuard guard(QFileInfo(m_options.scriptPath).absolutePath());
    static const QRegularExpression unregister(QStringLiteral("^regsvr32 \"([^\"]+)\" /s /u$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // A restart line must name this executable with ".exe" added. For a hostProgram of
    // "/opt/a/ardovan" only "ardovan.exe" passes, in any letter case.
    const QString hostExe = QFileInfo(m_options.hostProgram).fileName() + QStringLiteral(".exe");

    QStringList folders;
    QStringList restart;
    for (const UninstallScript::Line& l : lines) {
        QString why;
        switch (l.kind) {
        case UninstallScript::Line::Kind::Delete: {
            if (!guard.contains(l.argument, &why)) {
                problem(QStringLiteral("DELETE refused: %1").arg(why));
                break;
            }
            const QFileInfo fi(l.argument);
            // Folders are removed only through RMDIR; a file that is already gone is not an error.
            if (fi.isDir())
                problem(QStringLiteral("DELETE refused: %1 is a folder").arg(l.argument));
            else if (fi.exists() && !QFile::remove(l.argument))
                problem(QStringLiteral("could not delete %1").arg(l.argument));
            break;
        }
        case UninstallScript::Line::Kind::RmDir:
            if (guard.contains(l.argument, &why))
                folders << QDir::cleanPath(l.argument);
            else
                problem(QStringLiteral("RMDIR refused: %1").arg(why));
            break;
        case UninstallScript::Line::Kind::Run: {
            const QRegularExpressionMatch m = unregister.match(l.argument);
            if (m.hasMatch()) {
                const QString library = m.captured(1);
                // A library outside the folder is reported with the guard's reason. One inside
                // that does not end in .dll leaves why empty, so the path itself is reported.
                if (!guard.contains(library, &why) ||
                    !library.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
                    problem(QStringLiteral("RUN refused: %1").arg(why.isEmpty() ? library : why));
                    break;
                }
                QProcess p;
                p.start(m_options.regsvrProgram,
                        {QStringLiteral("/s"), QStringLiteral("/u"), library});
                if (!p.waitForFinished(RegsvrTimeoutMs) || p.exitStatus() != QProcess::NormalExit ||
                    p.exitCode() != 0)
                    problem(QStringLiteral("unregistering %1 failed").arg(library));
                break;
            }
            // Anything but the unregistration form must be a host restart. "ardovan.exe /r
            // /p/x.pkg" splits into the exe and {"/r", "/p/x.pkg"}, and "/u" passes alone; any
            // other argument text leaves argv empty and is refused.
            const int blank = l.argument.indexOf(QLatin1Char(' '));
            const QString exe = blank < 0 ? l.argument : l.argument.left(blank);
            const QString args = blank < 0 ? QString() : l.argument.mid(blank + 1);
            QStringList argv;
            if (args == QLatin1String("/u"))
                argv << args;
            else if (args.startsWith(QLatin1String("/r ")) && args.size() > 3)
                argv << QStringLiteral("/r") << args.mid(3);
            if (m_options.hostProgram.isEmpty() || exe.compare(hostExe, Qt::CaseInsensitive) != 0 ||
                argv.isEmpty()) {
                problem(QStringLiteral("RUN refused: %1").arg(l.argument));
                break;
            }
            // A later valid restart line replaces an earlier one, so at most one restart is
            // started.
            restart = argv;
            break;
        }
        }
    }
    // Folders last, deepest first; a folder something else still uses stays.
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // Sorting by length puts "/p/a/b" before "/p/a", so a child folder is gone before its parent
    // is tried. rmdir fails on a folder that still has entries.
    for (const QString& d : std::as_const(folders)) {
        if (QFileInfo(d).isDir() && !QDir().rmdir(d))
            problem(QStringLiteral("folder %1 was kept (not empty)").arg(d));
    }
    if (!restart.isEmpty() && !QProcess::startDetached(m_options.hostProgram, restart))
        problem(QStringLiteral("could not start %1").arg(m_options.hostProgram));
    return m_problems.isEmpty() ? 0 : 1;
}

} // namespace ardovan
