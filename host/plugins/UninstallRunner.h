#pragma once

#include <QString>
#include <QStringList>

namespace ardovan {

// Carries out an uninstall script once the host that wrote it has ended. It does only what the
// installer writes: DELETE of files and RMDIR of empty folders inside the script's folder (the
// program folder; folders last, deepest first), the unregistration of a library there through
// the registration tool, and one restart of the host with "/u" or "/r <package>". Commands run
// from argument lists, never through a shell. Anything else is refused and reported.
class UninstallRunner {
public:
    struct Options {
        QString scriptPath;
        QString hostProgram;   // the host executable a restart line may start
        QString regsvrProgram; // the registration tool
        qint64 waitPid = 0;    // the host process that has to end first (0: none)
        int pollMs = 50;
    };

    explicit UninstallRunner(Options options);

    // Waits for the old host, runs the script, starts the host again when the script says so.
    // 0 when every line was carried out, 1 when some were refused or failed, 2 when the script
    // could not be read.
    int run();

    const QStringList& problems() const { return m_problems; }

    static bool processAlive(qint64 pid);

private:
    void waitForHost();
    void problem(const QString& text);

    Options m_options;
    QStringList m_problems;
};

} // namespace ardovan
