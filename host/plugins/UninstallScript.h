#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ardovan {

struct PackageExtra;

// The "<name>.uninst" file written beside an installed plug-in: comment lines, then RMDIR /
// DELETE lines for the package's extras, the unregistration, and the removal of the script and
// the library. Removing or upgrading appends the line that starts the host again.
class UninstallScript {
public:
    struct Line {
        enum class Kind { RmDir, Delete, Run };
        Kind kind = Kind::Delete;
        bool hidden = false; // RUN,HIDEN
        QString argument;    // path, or the command line of RUN
    };

    static QString pathFor(const QString& programDir, const QString& name);
    static QString libraryPath(const QString& programDir, const QString& name);

    // The whole script as the installer writes it, lines ending CR LF.
    static QByteArray installText(const QString& programDir, const QString& name, qint32 version,
                                  const QList<PackageExtra>& extras);
    // "RUN,<exe>.exe <arguments>": starts the host again when the script has run.
    static QString restartLine(const QString& exeName, const QString& arguments);
    // The command of the unregistration line, for `library`.
    static QString unregisterCommand(const QString& library);

    // Appends one line (CR LF added); false with the reason when the file cannot be written.
    static bool append(const QString& scriptPath, const QString& line, QString* error);

    // Command lines of a script; comments and empty lines are skipped, unknown commands are
    // reported in *unknown and left out.
    static QList<Line> parse(const QByteArray& text, QStringList* unknown);
};

} // namespace ardovan
