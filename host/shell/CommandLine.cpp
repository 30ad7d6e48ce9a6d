/*
 * Turns the host's command line into a mode plus an optional path, and joins argument lists back
 * into one line.
 */
#include "host/shell/CommandLine.h"

namespace ardovan {

CommandLine CommandLine::parse(const QString& line) {
    CommandLine c;
    // This is computed before any check, and a line shorter than three characters gives an empty
    // string.
    const QString rest = line.mid(3);
    if (line.startsWith(QLatin1String("/i "))) {
        c.mode = Mode::InstallPackage;
        c.path = rest;
    } else if (line.startsWith(QLatin1String("/g "))) {
        c.mode = Mode::InstallGroup;
        c.path = rest;
    } else if (line == QLatin1String("/u")) {
        c.mode = Mode::Uninstalled;
    } else if (line.startsWith(QLatin1String("/r "))) {
        c.mode = Mode::Reinstall;
        c.path = rest;
    }
    return c;
}

QString CommandLine::join(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

} // namespace ardovan
