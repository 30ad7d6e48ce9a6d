/*
 * Widget-free helpers for the users panel: they split a WHO record into fields, index the nicks
 * present by upper case, build the friend rows and notices from two snapshots, and edit the
 * '@'-separated ignore list.
 */
#include "messenger/panels/UsersPanelLogic.h"

#include "messenger/core/modNickDecode.h"

namespace telvora {

UsersPanelLogic::WhoUser UsersPanelLogic::whoUser(const QString& record) {
    // The record is split at character code 5; a field past the end comes back empty.
    const QStringList f = record.split(QChar(5));
    const auto field = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
    return {field(7), field(2), field(4)};
}

UsersPanelLogic::OnlineNicks::OnlineNicks(const QStringList& nicks) : m_nicks(nicks) {
    m_byUpper.reserve(nicks.size());
    for (const QString& n : nicks) {
        const QString upper = n.toUpper();
        // When nicks differ only in case, the first spelling in the list wins.
        if (!m_byUpper.contains(upper))
            m_byUpper.insert(upper, n);
    }
}

QString UsersPanelLogic::OnlineNicks::find(const QString& nick) const {
    // QHash::value returns a null QString when the nick is absent; friends and ignoreRows test
    // that with isNull.
    return m_byUpper.value(nick.toUpper());
}

UsersPanelLogic::Friends UsersPanelLogic::friends(const QStringList& friendNicks,
                                                  const OnlineNicks& now, const OnlineNicks& before,
                                                  bool notices) {
    Friends out;
    for (const QString& f : friendNicks) {
        if (f.isEmpty())
            continue;
        const QString online = now.find(f);
        const bool isOnline = !online.isNull();
        if (isOnline)
            ++out.online;
        const bool was = before.contains(f);
        // A notice is raised only when the friend's presence differs between the two snapshots.
        if (notices && isOnline != was)
            out.notices.append({f, isOnline});
        out.rows << (isOnline ? online : f + QStringLiteral("[Offline]"));
    }
    return out;
}

QStringList UsersPanelLogic::ignoreEntries(const QString& ignoreList) {
    // Skipping empty parts turns "a@@b@" into just "a" and "b".
    return ignoreList.split(QLatin1Char('@'), Qt::SkipEmptyParts);
}

QStringList UsersPanelLogic::ignoreRows(const QString& ignoreList, const OnlineNicks& now) {
    QStringList rows;
    for (const QString& n : ignoreEntries(ignoreList)) {
        const QString online = now.find(n);
        rows << (online.isNull() ? n + QStringLiteral("[Offline]") : online);
    }
    return rows;
}

QString UsersPanelLogic::ignore(const QString& ignoreList, const QString& nick) {
    const QString n = modNickDecode::TruncNick(nick);
    if (n.isEmpty())
        return ignoreList;
    for (const QString& e : ignoreEntries(ignoreList))
        if (e.compare(n, Qt::CaseInsensitive) == 0)
            return ignoreList;
    // Each entry ends with '@': "a@" with "Bob" becomes "a@Bob@".
    return ignoreList + n + QLatin1Char('@');
}

QString UsersPanelLogic::unignore(const QString& ignoreList, const QString& nick) {
    const QString n = modNickDecode::TruncNick(nick);
    QString out;
    // The list is rebuilt with a trailing '@' after each kept entry, dropping empty parts along
    // the way.
    for (const QString& e : ignoreList.split(QLatin1Char('@'))) {
        if (e.isEmpty() || e.compare(n, Qt::CaseInsensitive) == 0)
            continue;
        out += e + QLatin1Char('@');
    }
    return out;
}

} // namespace telvora
