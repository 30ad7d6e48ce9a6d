/*
 * Texts derived from one server entry: the own nick, the location sent at login and the settings
 * list's label.
 */
#include "messenger/core/ServerEntry.h"

namespace telvora {

QString ServerEntry::ownNick(const QString& nickname) const {
    // A NickPrefix of "x_" with the nickname "anna" gives "x_anna"; a non-empty FixedNick replaces
    // both.
    return FixedNick.isEmpty() ? NickPrefix + nickname : FixedNick;
}

QString ServerEntry::userLocation(const QString& locationPath) const {
    if (LocationPart.isEmpty())
        return locationPath;
    if (locationPath.isEmpty())
        return LocationPart;
    // With LocationPart "eu" and path "north.city", this gives "eu.north.city" when the part goes
    // before and "north.city.eu" when it goes after.
    return LocationBefore ? LocationPart + QLatin1Char('.') + locationPath
                          : locationPath + QLatin1Char('.') + LocationPart;
}

QString ServerEntry::displayText() const {
    return Host + QLatin1Char(':') + QString::number(Port) + QLatin1String(" (") + SysChannel +
           QLatin1Char(')');
}

} // namespace telvora
