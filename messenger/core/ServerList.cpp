/*
 * Loads and saves the configured server list in the section() settings section, using one key per
 * field and entry, such as "Host_0". When no list was ever saved, the list falls back to the
 * installation's [Server] defaults. load reads Count before the entries and save writes it last.
 * Because of the final ok &&, a save with any failed write leaves the earlier Count in place.
 * selected() picks the entry to connect to and still returns an entry for an empty list or a bad
 * index.
 */
#include "messenger/core/ServerList.h"

#include <cmath>

#include "messenger/core/SettingsStore.h"
#include "messenger/core/modBasicIO.h"

namespace telvora {

namespace {

constexpr qint32 DefaultPort = 6667;
// What reading the count gives while no list was ever saved.
const QString Unsaved = QStringLiteral("-");

// key("Host", 2) gives "Host_2".
QString key(const char* field, int index) {
    return QLatin1String(field) + QLatin1Char('_') + QString::number(index);
}

// A port as stored; anything that is no TCP port gives the IRC default.
qint32 portOf(const QString& text) {
    // Any fraction is dropped, and only 1 to 65535 is kept; 0 or 70000 both give 6667.
    const double number = std::floor(modBasicIO::LeadingNumber(text));
    return number >= 1 && number <= 65535 ? qint32(number) : DefaultPort;
}

bool isBefore(const QString& place) {
    // Only "Before" counts, in any case and with surrounding blanks (" before " is true); anything
    // else, empty text included, means after.
    return place.trimmed().compare(QLatin1String("Before"), Qt::CaseInsensitive) == 0;
}

QString placeText(bool before) {
    // The text isBefore reads back.
    return before ? QStringLiteral("Before") : QStringLiteral("After");
}

} // namespace

// The installation's [Server] values, with fallbacks for the host and system channel. Port has no
// fallback text, so portOf decides it.
ServerEntry ServerList::installationEntry(const SettingsStore& settings) {
    const QString s = QStringLiteral("Server");
    ServerEntry e;
    e.Host = settings.installDefault(s, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    e.Port = portOf(settings.installDefault(s, QStringLiteral("Port")));
    e.SysChannel =
        settings.installDefault(s, QStringLiteral("SysChannel"), QStringLiteral("#corvane"));
    e.SysChannelKey = settings.installDefault(s, QStringLiteral("SysChannelKey"));
    e.LocationPart = settings.installDefault(s, QStringLiteral("LocationPart"));
    e.LocationBefore = isBefore(settings.installDefault(s, QStringLiteral("LocationPlace")));
    e.NickPrefix = settings.installDefault(s, QStringLiteral("NickPrefix"));
    e.FixedNick = settings.installDefault(s, QStringLiteral("FixedNick"));
    return e;
}

ServerList ServerList::load(const SettingsStore& settings) {
    ServerList list;
    const QString count = settings.ReadSetting(section(), QStringLiteral("Count"), Unsaved);
    // The "-" sentinel tells a list that was never saved from one saved with Count 0. A saved
    // empty list loads with no entries, and selected() then still gives the installation entry.
    if (count == Unsaved) {
        list.entries.append(installationEntry(settings));
        return list;
    }
    const double n = std::floor(modBasicIO::LeadingNumber(count));
    // The count is clamped, so a stored -3 reads no entry and a huge count reads at most
    // MaxEntries.
    const int size = n < 0 ? 0 : n > MaxEntries ? MaxEntries : int(n);
    for (int i = 0; i < size; ++i) {
        ServerEntry e;
        e.Host = settings.ReadSetting(section(), key("Host", i), QString());
        e.Port = portOf(settings.ReadSetting(section(), key("Port", i), QString()));
        e.SysChannel = settings.ReadSetting(section(), key("SysChannel", i), QString());
        e.SysChannelKey = settings.ReadSetting(section(), key("SysChannelKey", i), QString());
        e.LocationPart = settings.ReadSetting(section(), key("LocationPart", i), QString());
        e.LocationBefore =
            isBefore(settings.ReadSetting(section(), key("LocationPlace", i), QString()));
        e.NickPrefix = settings.ReadSetting(section(), key("NickPrefix", i), QString());
        e.FixedNick = settings.ReadSetting(section(), key("FixedNick", i), QString());
        list.entries.append(e);
    }
    // The index is not range-checked here; selected() deals with an index outside the list.
    list.selectedIndex =
        int(modBasicIO::LeadingNumber(settings.ReadSetting(section(), "Selected", "0")));
    return list;
}

bool ServerList::save(SettingsStore& settings) const {
    // Only the first MaxEntries entries are written, and the Count written matches them.
    const int size = int(std::min<qsizetype>(entries.size(), MaxEntries));
    bool ok = true;
    for (int i = 0; i < size; ++i) {
        const ServerEntry& e = entries.at(i);
        ok = settings.WriteSetting(section(), key("Host", i), e.Host) && ok;
        ok = settings.WriteSetting(section(), key("Port", i), QString::number(e.Port)) && ok;
        ok = settings.WriteSetting(section(), key("SysChannel", i), e.SysChannel) && ok;
        // Unlike the other fields, the channel key goes through writeProtected.
        ok = settings.writeProtected(section(), key("SysChannelKey", i), e.SysChannelKey) && ok;
        ok = settings.WriteSetting(section(), key("LocationPart", i), e.LocationPart) && ok;
        ok = settings.WriteSetting(section(), key("LocationPlace", i),
                                   placeText(e.LocationBefore)) &&
             ok;
        ok = settings.WriteSetting(section(), key("NickPrefix", i), e.NickPrefix) && ok;
        ok = settings.WriteSetting(section(), key("FixedNick", i), e.FixedNick) && ok;
    }
    ok = settings.WriteSetting(section(), QStringLiteral("Selected"),
                               QString::number(selectedIndex)) &&
         ok;
    // The count last, so no entry is read before its fields were written.
    return ok && settings.WriteSetting(section(), QStringLiteral("Count"), QString::number(size));
}

ServerEntry ServerList::selected(const SettingsStore& settings) const {
    // With an empty list the installation entry is used; with two entries and selectedIndex 5,
    // entries[0] is returned.
    if (entries.isEmpty())
        return installationEntry(settings);
    if (selectedIndex < 0 || selectedIndex >= entries.size())
        return entries.first();
    return entries.at(selectedIndex);
}

} // namespace telvora
