#pragma once

#include <QString>

namespace telvora {

// One configured IRC server of the community, with what the login takes from it: the system
// channel and its key, the part of the location path the server adds, and the own nick's prefix
// or a fixed nick.
struct ServerEntry {
    QString Host;
    qint32 Port = 6667;
    QString SysChannel;
    QString SysChannelKey;
    // A dotted location text joined to the member's location path with "."; in front of it when
    // LocationBefore is set, else behind it.
    QString LocationPart;
    bool LocationBefore = false;
    // Put in front of the member's nickname; ignored when FixedNick is given.
    QString NickPrefix;
    // When not empty, the own nick whatever the member's nickname is.
    QString FixedNick;

    // The own nick for the member's nickname setting.
    QString ownNick(const QString& nickname) const;
    // The location sent after "UL:" for the member's location path. An empty part leaves the
    // path as it is (no dangling "."), and so does an empty path leave the part alone.
    QString userLocation(const QString& locationPath) const;

    // How the settings page shows the entry in its list.
    QString displayText() const;

    bool operator==(const ServerEntry& other) const = default;
};

} // namespace telvora
