#pragma once

#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

namespace telvora {

class modNickDecode;

// The rows of a user list, apart from the widget that shows them: one row per nick with its
// shown text and state icon, and the channels (or pseudo-channels such as "@friend") it was
// added for. Nicks and channels are compared without regard to case; keys stay unique in a list
// (a rename onto a listed nick merges the two rows). The widget follows through a Listener.
class UserListRows {
public:
    struct Row {
        // The nick as it was added (one mode sign dropped), or the new nick in upper case
        // after a rename: what events report.
        QString key;
        // The nick without state tag in proper case, then " (", its state, ")".
        QString text;
        // The state icon, 1 to 7 (3 "Online").
        quint8 icon = 3;
        // The channels in the order they were added.
        QStringList channels;
        // The channels as the row's tag: each followed by "|".
        QString tag() const;
    };

    // Told of every change, in the order the changes happen; indexes are 0-based.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void rowInserted(int index) = 0;
        virtual void rowChanged(int index) = 0;
        virtual void rowRemoved(int index) = 0;
        virtual void rowsCleared() = 0;
    };

    explicit UserListRows(const modNickDecode& states, Listener* listener = nullptr);

    const std::vector<Row>& rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    // The first row whose key equals the nick ignoring case, or -1.
    int GetUser(const QString& Nickname) const;

    void Add(const QString& Nickname, const QString& Channel);
    void ListNames(const QStringList& Names, const QString& Channel);
    void MergeNames(const QStringList& Names, const QString& Channel);
    void Rename(const QString& OldNick, const QString& NewNick);
    bool MatchRename(const QString& OldNick, const QString& NewNick);
    void Remove(const QString& Nickname);
    void Part(const QString& Nickname, const QString& Channel);
    void Clear();

    // The nick without its one leading mode sign ("~", "+", "@", ".", "&" or "%").
    static QString withoutModeSign(const QString& nick);

private:
    void renameRow(int index, const QString& NewNick);
    void removeRow(int index);
    void describe(Row& row, const QString& nick) const;

    const modNickDecode& m_states;
    Listener* m_listener;
    std::vector<Row> m_rows;
    // The upper-cased keys, so a nick that is not listed is known without a walk.
    QSet<QString> m_keys;
};

} // namespace telvora
