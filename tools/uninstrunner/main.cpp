// Runs an uninstall script once the host that started it has ended.
//   uninstrunner [--wait-pid PID] [--host PROGRAM] <script>
// The host to start again defaults to "ardovan" beside this program; the registration tool is
// the "regsvr" beside it.
#include "host/plugins/UninstallRunner.h"

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    ardovan::UninstallRunner::Options o;
    o.hostProgram = here + QStringLiteral("/ardovan");
    o.regsvrProgram = here + QStringLiteral("/regsvr");
    const QStringList args = app.arguments().mid(1);
    QStringList scripts;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--wait-pid") && i + 1 < args.size())
            o.waitPid = args.at(++i).toLongLong();
        else if (a == QLatin1String("--host") && i + 1 < args.size())
            o.hostProgram = args.at(++i);
        else
            scripts << a;
    }
    if (scripts.size() != 1) {
        std::fprintf(stderr, "usage: uninstrunner [--wait-pid PID] [--host PROGRAM] <script>\n");
        return 2;
    }
    o.scriptPath = scripts.first();
    return ardovan::UninstallRunner(o).run();
}
