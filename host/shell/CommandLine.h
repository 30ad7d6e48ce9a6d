#pragma once

#include <QString>
#include <QStringList>

namespace ardovan {

// What the host was started to do. The line is compared case-sensitively; after a mode's
// three characters the rest is one path, spaces and all.
struct CommandLine {
    enum class Mode {
        Normal,         // anything not below
        InstallPackage, // "/i " path: install silently, then end
        InstallGroup,   // "/g " path: install a group silently, then end
        Uninstalled,    // exactly "/u": normal start, then report the finished uninstall
        Reinstall,      // "/r " path: normal start, then install with messages
    };

    Mode mode = Mode::Normal;
    QString path;

    static CommandLine parse(const QString& line);
    // The program's arguments as one line, the way they were typed.
    static QString join(const QStringList& arguments);
};

} // namespace ardovan
