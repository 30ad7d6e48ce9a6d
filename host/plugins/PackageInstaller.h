#pragma once

#include "host/plugins/PluginHostLinks.h"

#include <functional>

#include <QString>

namespace ardovan {

class PluginPackage;
class PluginTable;

// Installs plug-in packages and package groups into the program folder and hands a removal or
// an upgrade over to the uninstall runner. A package is checked whole before anything is
// written; an install that fails half-way takes back what it wrote and adds no list entry.
class PackageInstaller {
public:
    enum class Result { Installed, Refused, Failed, Cancelled, Upgrading };

    PackageInstaller(PluginTable& table, PluginHostLinks links);

    // Status text of the install window; an empty text closes it.
    std::function<void(const QString& status)> statusChanged;
    // The Extras Manager's list refill.
    std::function<void()> listChanged;

    QString programDir() const { return m_programDir; }
    // An uninstall or upgrade went to the runner: the host is ending and installs nothing more.
    bool handedOver() const { return m_handedOver; }

    Result Install(const QString& packageFilename, bool silent);
    // False (with the reason) when the group file cannot be read; the packages it names are
    // installed in order, each with the same `silent`, until one hands over to the runner.
    bool InstallGroup(const QString& filename, bool silent, QString* error = nullptr);
    // Removes entry `index` and hands its uninstall script to the runner with a restart of the
    // host with `restartArgs`, then ends the host. False (nothing changed) when that cannot be
    // done.
    bool Uninstall(int index, const QString& restartArgs);

private:
    Result refuse(bool silent, const QString& text);
    Result fail(const QString& why);
    bool extract(const PluginPackage& package, QString* error);
    void status(const QString& text);

    PluginTable& m_table;
    PluginHostLinks m_links;
    QString m_programDir;
    bool m_handedOver = false;
};

} // namespace ardovan
