#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace ardovan {

// What the Extras Manager and the installer need of the rest of the host. Empty functions do
// nothing; the program and runner paths default to the running host and the "uninstrunner"
// beside it.
struct PluginHostLinks {
    std::function<void()> refreshMenus;  // rebuild the tray menu
    std::function<void()> refreshPanel;  // the components panel's RefreshList
    std::function<void()> terminateHost; // end the host through its shutdown
    // Starts a program on its own (the uninstall runner); false when it could not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    QString hostProgram;   // executable the runner starts again
    QString runnerProgram; // the uninstall runner
};

} // namespace ardovan
