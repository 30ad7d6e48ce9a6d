#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace telvora {

// What the main window decides without its widgets: the status texts, the state menu read from
// the known-states file, the global user count and the typed-letters easter egg.
class Form1Logic {
public:
    static constexpr int MaxStates = 50;

    // Connection images of the status line.
    enum ConnectionImage { ImageLoggedIn = 1, ImageDisconnected = 2, ImageSocketConnected = 3 };

    static QString initialStatus() { return QStringLiteral("Disconnected from IRC server"); }
    static QString logingInStatus() { return QStringLiteral("Loging in..."); }
    static QString runningStatus() { return QStringLiteral("Telvora is Up and Running"); }
    static QString disconnectedStatus() { return QStringLiteral("Disconnected from IRC Server"); }
    // While the server refuses our nick the status line says so and why: the server's own text
    // (a missing or malformed nick), or ours for a nick someone holds.
    static QString nickRefusedStatus(const QString& reason) {
        const QString why = reason.trimmed();
        const QString status = QStringLiteral("The server refuses the nick");
        return why.isEmpty() ? status : status + QStringLiteral(": ") + why;
    }
    static QString nickInUseReason(const QString& nick) {
        return QStringLiteral("Nickname %1 is in use").arg(nick);
    }
    static QString initialGlobalUsers() { return QStringLiteral("Global users: ---"); }
    static QString initialMailStatus() { return QStringLiteral("No new messages"); }
    static QString reconnectReason() {
        return QStringLiteral("Changing some settings... rejoining in a while)");
    }

    // One entry of the state menu: its caption and its tag, the icon number, "|" and the state
    // tag ("2|DND").
    struct StateEntry {
        QString caption;
        QString tag;
        bool operator==(const StateEntry&) const = default;
    };
    // The state menu's entries from the lines of System/perflix.lst: the records the settings
    // page shows (three "|"-separated fields, an icon number from 1 to 7), at most MaxStates.
    static QList<StateEntry> stateEntries(const QStringList& lines);

    // First letter of each blank-separated word upper case, the rest lower case ("DND" reads
    // "Dnd").
    static QString properCase(const QString& text);

    // The number in the server's global user count text ("Current global users: 5, Max: 9"):
    // the digits of the first word after the first ":"; nothing when there is none.
    static std::optional<QString> globalUsers(const QString& text);

    // The system channel's JOIN line: the blank before the key is always there.
    static QString sysJoinLine(const QString& channel, const QString& key) {
        return QStringLiteral("JOIN ") + channel + QLatin1Char(' ') + key;
    }

    // One typed character of the easter egg: the letters of "about" collect in `typed`, more
    // than five of them start over. True when `typed` spelled "about" (it is then emptied).
    static bool KeyType(QString& typed, QChar key);
};

} // namespace telvora
