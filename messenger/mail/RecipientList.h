#pragma once

#include <QList>
#include <QString>

namespace telvora {

class modNickDecode;

// The rows of the recipient picker: friends ("@F", listed "[Offline]" until found connected)
// and connected users ("@U"). A connected friend is one row that takes the connected nick and
// its state, keyed by that nick in upper case, as the users' lists rename a row.
class RecipientList {
public:
    struct Row {
        QString key;
        QString text; // "Bob (Away)"
        int icon = 3;
        QString group;
    };

    explicit RecipientList(const modNickDecode& states) : m_states(states) {}

    void clear() { m_rows.clear(); }
    // A new row for the nick, unless a row with the same key (without regard to case) exists.
    void add(const QString& nick, const QString& group);
    // The row whose key without state tag equals `oldNick` without its tag (ignoring case)
    // takes `newNick` (upper-cased as key) and its state; false when no row matched.
    bool matchRename(const QString& oldNick, const QString& newNick);
    const QList<Row>& rows() const { return m_rows; }

    // Fills the list: the friends first, then every connected user who is no friend.
    void fill(const QStringList& friends, const QString& whoList);

private:
    Row rowFor(const QString& key, const QString& group) const;

    const modNickDecode& m_states;
    QList<Row> m_rows;
};

} // namespace telvora
