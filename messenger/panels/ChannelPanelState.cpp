#include "messenger/panels/ChannelPanelState.h"

namespace telvora {

namespace {

const QChar Sep = QLatin1Char('|');
const QChar FieldSep = QChar(5);

} // namespace

QStringList ChannelPanelState::names(const QString& list) {
    QStringList result;
    for (const QString& piece : list.split(Sep)) {
        if (piece.isEmpty())
            break;
        result << piece;
    }
    return result;
}

bool ChannelPanelState::listHas(const QString& list, const QString& name) {
    return names(list).contains(name, Qt::CaseInsensitive);
}

QString ChannelPanelState::withName(const QString& list, const QString& name) {
    QStringList entries = names(list);
    if (storable(name) && !entries.contains(name, Qt::CaseInsensitive))
        entries << name;
    return joined(entries);
}

QString ChannelPanelState::withoutName(const QString& list, const QString& name) {
    QStringList kept;
    for (const QString& entry : names(list)) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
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
    for (const QString& name : names(currentList))
        result << Row{name, QString(), true};
    for (const QString& record : records) {
        if (record.isEmpty())
            break;
        // The topic keeps any further separators.
        const QString name = record.section(FieldSep, 0, 0);
        const QString topic = record.section(FieldSep, 2);
        if (name.compare(sysChannel, Qt::CaseInsensitive) == 0)
            continue;
        bool matched = false;
        for (Row& row : result) {
            if (row.name.compare(name, Qt::CaseInsensitive) == 0) {
                row.name = name;
                row.topic = topic;
                matched = true;
            }
        }
        if (!matched)
            result << Row{name, topic, false};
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
            result.lines << QStringLiteral("NAMES ") + channel;
            kept << channel;
        } else {
            result.lines << QStringLiteral("PART ") + channel;
            result.parted << channel;
        }
    }
    for (const QString& channel : names(newList)) {
        const QString key = keyOf ? keyOf(channel) : QString();
        result.lines << QStringLiteral("JOIN ") + channel +
                            (key.isEmpty() ? QString() : QLatin1Char(' ') + key);
    }
    result.kept = joined(kept);
    return result;
}

} // namespace telvora
