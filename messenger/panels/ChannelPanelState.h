#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

namespace telvora {

// What the "Channels" page decides, without widgets: the channel name lists it keeps ("#a|#b|":
// every name followed by "|"), the rows it draws from the joined channels and the server's
// channel list, and the lines a new wanted list sends.
//
// Names in the lists are compared whole and, as the server compares them, without regard to the
// case of A to Z only: servers echo a JOIN in the case the joiner typed and a PART in the case
// the channel was made with, and hold "#Ελληνικά" and "#ελληνικά" as two channels. A name
// holding "|" never enters a list, which could not keep it apart.
class ChannelPanelState {
public:
    // The names of a list in order, up to its first empty piece.
    static QStringList names(const QString& list);
    static bool listHas(const QString& list, const QString& name);
    // The list with `name` added at the end, unless it is there already or cannot be kept.
    static QString withName(const QString& list, const QString& name);
    // The list without any entry of `name`.
    static QString withoutName(const QString& list, const QString& name);
    static QString joined(const QStringList& names);
    // A name the lists can keep: not empty, without "|".
    static bool storable(const QString& name) { return !name.isEmpty() && !name.contains('|'); }

    struct Row {
        QString name;
        QString topic;
        bool checked = false;
        bool operator==(const Row&) const = default;
    };
    // The rows of the channel list: the joined channels first, checked, in the order of
    // `currentList`; then every record of the server's list (name, code 5, user count, code 5,
    // topic) up to the first empty one. A listed name that matches a row already drawn gives that
    // row the server's spelling and the topic; any other listed name adds an unchecked row. The
    // system channel never gets a row.
    static QList<Row> rows(const QString& currentList, const QStringList& records,
                           const QString& sysChannel);

    // What changing the wanted channels from `currentList` to `newList` does.
    struct Plan {
        // In order: NAMES for every joined channel that stays, PART for every other, then one
        // JOIN (with the stored key, when there is one) for every wanted channel.
        QStringList lines;
        // The channels left, whose windows close.
        QStringList parted;
        // The joined channels that stay wanted: the joined list until new confirmations come.
        QString kept;
    };
    static Plan plan(const QString& currentList, const QString& newList,
                     const std::function<QString(const QString&)>& keyOf);

    // The JOIN lines (with the stored key, when there is one) that join again, after a new
    // login, the channels of `lostList` (joined when the connection was lost) that `savedList`
    // does not join anyway.
    static QStringList rejoin(const QString& lostList, const QString& savedList,
                              const std::function<QString(const QString&)>& keyOf);

    // The channels a raw line we send leaves: those of a PART ("PART #a,#b :bye"), none for any
    // other line.
    static QStringList partedBy(const QString& line);

private:
    static QString joinLine(const QString& channel,
                            const std::function<QString(const QString&)>& keyOf);
};

} // namespace telvora
