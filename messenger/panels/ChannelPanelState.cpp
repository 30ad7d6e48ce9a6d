#include "messenger/panels/ChannelPanelState.h"

#include <QHash>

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

QString ChannelPanelState::foldKey(const QString& name) {
    // What a comparison without regard to case compares: each character case-folded.
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name.at(i + 1)));
            key += QString::fromUcs4(&folded, 1);
            ++i;
        } else {
            key += QChar(QChar::toCaseFolded(c.unicode()));
        }
    }
    return key;
}

QList<ChannelPanelState::Row> ChannelPanelState::rows(const QString& currentList,
                                                      const QStringList& records,
                                                      const QString& sysChannel) {
    QList<Row> result;
    // The rows drawn so far by name, so each record finds its rows without a walk over all.
    QHash<QString, QList<qsizetype>> byName;
    for (const QString& name : names(currentList)) {
        byName[foldKey(name)] << result.size();
        result << Row{name, QString(), true};
    }
    const QString system = foldKey(sysChannel);
    for (const QString& record : records) {
        if (record.isEmpty())
            break;
        // The topic keeps any further separators.
        const qsizetype first = record.indexOf(FieldSep);
        const QString name = first < 0 ? record : record.left(first);
        const qsizetype second = first < 0 ? -1 : record.indexOf(FieldSep, first + 1);
        const QString topic = second < 0 ? QString() : record.mid(second + 1);
        const QString key = foldKey(name);
        if (key == system)
            continue;
        QList<qsizetype>& matching = byName[key];
        for (const qsizetype at : std::as_const(matching)) {
            result[at].name = name;
            result[at].topic = topic;
        }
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
