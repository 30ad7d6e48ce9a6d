#include "host/shell/HostMain.h"

#include "host/shell/CommandLine.h"
#include "host/core/HostContext.h"
#include "host/core/ProgramFolder.h"
#include "host/shell/DefaultHostWindows.h"
#include "host/shell/SystemServices.h"
#include "host/shell/TerminationSignals.h"
#include "host/shell/frmArdovan.h"
#include "platform/core/Paths.h"
#include "platform/ui/WindowPlacement.h"

#include <memory>

#include <QApplication>

namespace ardovan {

int runHost(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Ardovan"));
    app.setQuitOnLastWindowClosed(false);
    // Our windows and the plug-ins' open whole on the screen, clear of the notification area,
    // wherever the window manager would have put them.
    platform::ui::WindowPlacement::placeNewWindows();

    const QString folder = platform::paths::programDir();
    if (!ProgramFolder::prepare(folder))
        qWarning("ardovan: the program folder %s cannot be created", qPrintable(folder));

    HostContext host(folder);
    host.setWindows(std::make_unique<DefaultHostWindows>(host));
    host.setServices(std::make_unique<SystemServices>());
    frmArdovan main(host);
    // A session that ends asks us to close: take the shutdown road like any other close request.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::requested, &main,
                     &frmArdovan::requestClose);
    switch (main.Form_Load(CommandLine::join(app.arguments().mid(1)))) {
    case frmArdovan::StartResult::AlreadyRunning:
        return 0;
    case frmArdovan::StartResult::Ended:
    case frmArdovan::StartResult::Failed:
        return main.exitCode();
    case frmArdovan::StartResult::Running:
        break;
    }
    if (main.hasEnded())
        return main.exitCode();
    return app.exec();
}

} // namespace ardovan
