/*
 * Pure string work behind the Channels page, with no state kept between calls. Stored lists are
 * "|"-ended names, read by names and written by joined, and every comparison goes through
 * modBasicIO::IrcNameKey. rows merges the joined list with the server's records into the drawn
 * table, plan and rejoin turn lists into IRC lines, and partedBy reads which channels a sent PART
 * leaves.
 */
#include "messenger/panels/ChannelPanelState.h"

#include <algorithm>

#include <QHash>

#include "messenger/core/modBasicIO.h"
#include "messenger/irc/IRCLine.h"

namespace telvora {

namespace {

const QChar Sep = QLatin1Char('|');
const QChar FieldSep = QChar(5);

} // namespace

QStringList ChannelPanelState::names(const QString& list) {
    QStringList result;
    // Stopping at the first empty piece drops the one after the last "|", and everything after a
    // doubled "|": "#a||#b|" gives only "#a".
    for (const QString& piece : list.split(Sep)) {
        if (piece.isEmpty())
            break;
        result << piece;
    }
    return result;
}

bool ChannelPanelState::listHas(const QString& list, const QString& name) {
    const QString key = modBasicIO::IrcNameKey(name);
    const QStringList entries = names(list);
    return std::any_of(entries.begin(), entries.end(), [&key](const QString& entry) {
        return modBasicIO::IrcNameKey(entry) == key;
    });
}

QString ChannelPanelState::withName(const QString& list, const QString& name) {
    QStringList entries = names(list);
    // An unstorable name leaves the names unchanged, though joined still rewrites the list without
    // any unstorable entries.
    if (storable(name) && !listHas(list, name))
        entries << name;
    return joined(entries);
}

QString ChannelPanelState::withoutName(const QString& list, const QString& name) {
    const QString key = modBasicIO::IrcNameKey(name);
    QStringList kept;
    for (const QString& entry : names(list)) {
        if (modBasicIO::IrcNameKey(entry) != key)
            kept << entry;
    }
    return joined(kept);
}

QString ChannelPanelState::joined(const QStringList& names) {
    QString list;
    for (const QString& name : names) {
        if (storable(name))
            list += name + Sep;
    }
    return list;
}

QList<ChannelPanelState::Row> ChannelPanelState::rows(const QString& currentList,
                                                      const QStringList& records,
                                                      const QString& sysChannel) {
    QList<Row> result;
    // The rows drawn so far by name, so each record finds its rows without a walk over all.
    QHash<QString, QList<qsizetype>> byName;
    for (const QString& name : names(currentList)) {
        // A key can hold several rows when the joined list names a channel twice in different
        // case; a matching record then updates all of them.
        byName[modBasicIO::IrcNameKey(name)] << result.size();
        result << Row{name, QString(), true};
    }
    const QString system = modBasicIO::IrcNameKey(sysChannel);
    for (const QString& record : records) {
        if (record.isEmpty())
            break;
        // The topic keeps any further separators.
        const qsizetype first = record.indexOf(FieldSep);
        // A record without separators is all name, and one with a single separator has an empty
        // topic.
        const QString name = first < 0 ? record : record.left(first);
        const qsizetype second = first < 0 ? -1 : record.indexOf(FieldSep, first + 1);
        const QString topic = second < 0 ? QString() : record.mid(second + 1);
        const QString key = modBasicIO::IrcNameKey(name);
        if (key == system)
            continue;
        QList<qsizetype>& matching = byName[key];
        for (const qsizetype at : std::as_const(matching)) {
            result[at].name = name;
            result[at].topic = topic;
        }
        // The lookup above created an empty entry for an unseen name; storing the new row's index
        // there makes a repeated record update that row instead of adding another.
        if (matching.isEmpty()) {
            matching << result.size();
            result << Row{name, topic, false};
        }
    }
    return result;
}

ChannelPanelState::Plan
ChannelPanelState::plan(const QString& currentList, const QString& newList,
                        const std::function<QString(const QString&)>& keyOf) {
    Plan result;
    QStringList kept;
    for (const QString& channel : names(currentList)) {
        if (listHas(newList, channel)) {
            // From "#a|#b|" to "#b|#c|" gives PART #a, NAMES #b, JOIN #b, JOIN #c, with #a parted
            // and "#b|" kept.
            result.lines << QStringLiteral("NAMES ") + channel;
            kept << channel;
        } else {
            result.lines << QStringLiteral("PART ") + channel;
            result.parted << channel;
        }
    }
    for (const QString& channel : names(newList))
        result.lines << joinLine(channel, keyOf);
    result.kept = joined(kept);
    return result;
}

QStringList ChannelPanelState::rejoin(const QString& lostList, const QString& savedList,
                                      const std::function<QString(const QString&)>& keyOf) {
    QStringList lines;
    for (const QString& channel : names(lostList)) {
        // Lost "#a|#x|" with saved "#a|" gives only "JOIN #x", because the saved list's own joins
        // cover #a.
        if (!listHas(savedList, channel))
            lines << joinLine(channel, keyOf);
    }
    return lines;
}

QStringList ChannelPanelState::partedBy(const QString& line) {
    const IRCLine parsed = IRCLine::parse(line);
    if (parsed.Command != QLatin1String("PART"))
        return {};
    // A target given only after the colon ("PART :#a") is read from the trailing part; empty
    // pieces such as those in "#a,,#b" are skipped.
    const QString targets = parsed.param(0).isEmpty() ? parsed.Tailing : parsed.param(0);
    return targets.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString ChannelPanelState::joinLine(const QString& channel,
                                    const std::function<QString(const QString&)>& keyOf) {
    // With no function or an empty key the line is "JOIN #a"; otherwise it is "JOIN #a key".
    const QString key = keyOf ? keyOf(channel) : QString();
    return QStringLiteral("JOIN ") + channel + (key.isEmpty() ? QString() : QLatin1Char(' ') + key);
}

} // namespace telvora
