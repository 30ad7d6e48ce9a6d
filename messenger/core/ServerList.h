#pragma once

#include <QList>

#include "messenger/core/ServerEntry.h"

namespace telvora {

class SettingsStore;

// The configured IRC servers and the one the messenger connects to. Kept in the settings under
// the section "Servers" ("Count", "Selected" and one key per field and entry, "Host_0",
// "Port_0", ...; the system channel keys sealed like the other keys). Until the member saves a
// list, the installation's server (System/defaults.ini, section [Server]) is the only entry.
class ServerList {
public:
    static constexpr int MaxEntries = 64;

    QList<ServerEntry> entries;
    // Index of the selected entry in `entries`.
    int selectedIndex = 0;

    // The stored list, or the installation's one when none was saved.
    static ServerList load(const SettingsStore& settings);
    // The installation's server entry.
    static ServerEntry installationEntry(const SettingsStore& settings);
    // Writes the whole list and the selection; false when a value could not be written.
    bool save(SettingsStore& settings) const;

    // The selected entry; the first one when the selection is out of range, the installation's
    // when the list is empty.
    ServerEntry selected(const SettingsStore& settings) const;

    static QString section() { return QStringLiteral("Servers"); }
};

} // namespace telvora
