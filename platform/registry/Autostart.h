#pragma once

#include <QString>

namespace platform {

// Starting a program with the desktop session: an XDG autostart desktop entry
// ($XDG_CONFIG_HOME/autostart/<name>.desktop) whose Exec runs the program by its absolute path.
class Autostart {
public:
    // Writes (enable) or removes the entry. False with *error when the file cannot be written.
    static bool set(const QString& name, const QString& programPath, bool enable,
                    QString* error = nullptr);
    static bool isSet(const QString& name);
    static QString entryPath(const QString& name);
    // The Exec value that runs `programPath` with no arguments, quoted and escaped as desktop
    // entries require, so blanks, quotes, "$", "%" and backslashes in the path survive.
    static QString execValue(const QString& programPath);
    // The inverse, for checking what an entry runs: the program path of an Exec value.
    static QString programOf(const QString& execValue);
};

} // namespace platform
