#pragma once

#include <iterator>
#include <memory>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

namespace telvora {

class modNickDecode;

// The rows of a user list, apart from the widget that shows them: one row per nick with its
// shown text and state icon, and the channels (or pseudo-channels such as "@friend") it was
// added for. Nicks are compared without regard to case, channels without regard to the case of
// A to Z only, as the server compares them; keys stay unique in a list (a rename onto a listed
// nick merges the two rows). The widget follows through a Listener.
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

    private:
        friend class UserListRows;
        // The key upper-cased, as the look-up table holds it.
        QString upperKey;
        // Where the row was last seen; rows only ever move towards the front.
        mutable int hint = 0;
    };

    // The rows in order, read like a vector.
    class Rows {
    public:
        class const_iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Row;
            using difference_type = std::ptrdiff_t;
            using pointer = const Row*;
            using reference = const Row&;
            explicit const_iterator(std::vector<std::unique_ptr<Row>>::const_iterator it)
                : m_it(it) {}
            const Row& operator*() const { return **m_it; }
            const Row* operator->() const { return m_it->get(); }
            const_iterator& operator++() {
                ++m_it;
                return *this;
            }
            bool operator==(const const_iterator& o) const { return m_it == o.m_it; }
            bool operator!=(const const_iterator& o) const { return m_it != o.m_it; }

        private:
            std::vector<std::unique_ptr<Row>>::const_iterator m_it;
        };
        explicit Rows(const std::vector<std::unique_ptr<Row>>& rows) : m_rows(rows) {}
        size_t size() const { return m_rows.size(); }
        bool empty() const { return m_rows.empty(); }
        const Row& operator[](size_t i) const { return *m_rows[i]; }
        const_iterator begin() const { return const_iterator(m_rows.begin()); }
        const_iterator end() const { return const_iterator(m_rows.end()); }

    private:
        const std::vector<std::unique_ptr<Row>>& m_rows;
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
    ~UserListRows();

    Rows rows() const { return Rows(m_rows); }
    int count() const { return int(m_rows.size()); }

    // The row whose key equals the nick ignoring case, or -1. Keys are unique, so the first
    // such row is the only one; it is found by its upper-cased key, not by a walk.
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
    int indexOf(const Row* row) const;
    void setKey(Row& row, const QString& key);
    void renameRow(int index, const QString& NewNick);
    void removeRow(int index);
    void describe(Row& row, const QString& nick) const;

    const modNickDecode& m_states;
    Listener* m_listener;
    std::vector<std::unique_ptr<Row>> m_rows;
    // Upper-cased key -> row: a nick is found without a walk over the rows.
    QHash<QString, Row*> m_byKey;
};

} // namespace telvora
