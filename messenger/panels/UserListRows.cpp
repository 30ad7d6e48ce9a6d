/*
 * Keeps a user list's rows as a vector of owned rows plus a hash from upper-cased key to row. A
 * nick is found through the hash, and its position through indexOf's short walk back from the
 * row's hint. Each public change edits the rows and the hash first, then calls the listener with
 * indexes that hold at the moment of the call. Adds merge a channel into an existing row, a rename
 * may fold two rows into one, and a row leaves when its last channel parts or it is removed.
 */
#include "messenger/panels/UserListRows.h"

#include "messenger/core/modBasicIO.h"
#include "messenger/core/modNickDecode.h"

#include <algorithm>

namespace telvora {

namespace {

// Channels as the server tells them apart: "#Ελληνικά" and "#ελληνικά" are two.
bool hasChannel(const QStringList& channels, const QString& channel) {
    return std::any_of(channels.begin(), channels.end(), [&channel](const QString& c) {
        return modBasicIO::SameIrcName(c, channel);
    });
}

} // namespace

QString UserListRows::Row::tag() const {
    // Example: channels "#a" and "#b" give "#a|#b|"; a row with no channels gives an empty string.
    QString out;
    for (const QString& channel : channels)
        out += channel + QLatin1Char('|');
    return out;
}

UserListRows::UserListRows(const modNickDecode& states, Listener* listener)
    : m_states(states), m_listener(listener) {}

UserListRows::~UserListRows() = default;

QString UserListRows::withoutModeSign(const QString& nick) {
    static const QString signs = QStringLiteral("~+@.&%");
    // Only the first sign goes: "@+bob" becomes "+bob". An empty nick comes back as it is.
    if (!nick.isEmpty() && signs.contains(nick.at(0)))
        return nick.mid(1);
    return nick;
}

int UserListRows::indexOf(const Row* row) const {
    // Rows move only towards the front (a row before them goes), so the walk from where the
    // row was last seen is short; it compares pointers, nothing more.
    int i = std::min(row->hint, count() - 1);
    // The hint is clamped to the last row, as removals may have left it past the end. If the
    // pointer is never met, the loop ends at -1, which is returned. Example: hint 5, two earlier
    // rows removed, row now at 3: the walk compares 5, 4, 3.
    for (; i >= 0; --i) {
        if (m_rows[size_t(i)].get() == row)
            break;
    }
    // Storing where the row was found keeps the next walk for it short.
    row->hint = i;
    return i;
}

int UserListRows::GetUser(const QString& Nickname) const {
    const Row* row = m_byKey.value(Nickname.toUpper());
    return row ? indexOf(row) : -1;
}

void UserListRows::setKey(Row& row, const QString& key) {
    // The old entry is dropped before the new one goes in, so the hash never holds a row under two
    // keys.
    m_byKey.remove(row.upperKey);
    row.key = key;
    row.upperKey = key.toUpper();
    m_byKey.insert(row.upperKey, &row);
}

void UserListRows::describe(Row& row, const QString& nick) const {
    QString bare = nick;
    QString status;
    // bare, status and icon start as the nick, empty and the Online icon; the row shows whatever
    // GetNickDesc leaves in them.
    quint8 icon = modNickDecode::OnlineIcon;
    m_states.GetNickDesc(bare, status, icon);
    row.text = modBasicIO::ProperCase(bare) + QStringLiteral(" (") + status + QLatin1Char(')');
    row.icon = icon;
}

void UserListRows::Add(const QString& Nickname, const QString& Channel) {
    const QString nick = withoutModeSign(Nickname);
    // An empty name (a NAMES line with a doubled blank) lists nobody.
    if (nick.isEmpty())
        return;
    const int found = GetUser(nick);
    // A nick already listed only gains the channel, and the listener hears of it only when the
    // channel was new. The shown text is not described again.
    if (found >= 0) {
        Row& row = *m_rows[size_t(found)];
        if (!hasChannel(row.channels, Channel)) {
            row.channels.append(Channel);
            if (m_listener)
                m_listener->rowChanged(found);
        }
        return;
    }
    auto row = std::make_unique<Row>();
    setKey(*row, nick);
    describe(*row, nick);
    row->channels = QStringList{Channel};
    // The index the row will have once pushed, as indexOf's starting point.
    row->hint = count();
    m_rows.push_back(std::move(row));
    // Told after the push, so the listener already sees the new count.
    if (m_listener)
        m_listener->rowInserted(count() - 1);
}

void UserListRows::ListNames(const QStringList& Names, const QString& Channel) {
    Clear();
    MergeNames(Names, Channel);
}

void UserListRows::MergeNames(const QStringList& Names, const QString& Channel) {
    for (const QString& name : Names)
        Add(name, Channel);
}

void UserListRows::removeRow(int index) {
    // The hash entry, the row and then the listener go, in that order. Rows after index move one
    // forward, which their hints allow for.
    m_byKey.remove(m_rows[size_t(index)]->upperKey);
    m_rows.erase(m_rows.begin() + index);
    if (m_listener)
        m_listener->rowRemoved(index);
}

void UserListRows::renameRow(int index, const QString& NewNick) {
    Row& row = *m_rows[size_t(index)];
    // Keys stay unique: a row already listed under the new nick gives its channels to the
    // renamed row and goes.
    const int other = GetUser(NewNick);
    // Renaming to the row's own nick in another case finds the row itself and merges nothing.
    const Row* otherRow = other >= 0 && other != index ? m_rows[size_t(other)].get() : nullptr;
    QStringList merged;
    if (otherRow) {
        merged = otherRow->channels;
        // setKey below removes only the renamed row's old entry, so the other row's entry is
        // dropped here.
        m_byKey.remove(otherRow->upperKey);
    }
    // The key becomes the new nick upper-cased, while describe gets the nick as given.
    setKey(row, NewNick.toUpper());
    describe(row, NewNick);
    for (const QString& channel : merged) {
        if (!hasChannel(row.channels, channel))
            row.channels.append(channel);
    }
    // Told while index still names the renamed row. If the other row lay before it, the erase
    // below moves it one forward, which rowRemoved(other) then conveys.
    if (m_listener)
        m_listener->rowChanged(index);
    if (otherRow) {
        m_rows.erase(m_rows.begin() + other);
        if (m_listener)
            m_listener->rowRemoved(other);
    }
}

void UserListRows::Rename(const QString& OldNick, const QString& NewNick) {
    const int found = GetUser(OldNick);
    if (found >= 0)
        renameRow(found, NewNick);
}

bool UserListRows::MatchRename(const QString& OldNick, const QString& NewNick) {
    // Both sides are cut by TruncNick and compared upper-cased. The first matching row is renamed
    // and the walk stops, so false means no row matched.
    const QString wanted = modNickDecode::TruncNick(OldNick).toUpper();
    for (int i = 0; i < count(); ++i) {
        if (modNickDecode::TruncNick(m_rows[size_t(i)]->upperKey) == wanted) {
            renameRow(i, NewNick);
            return true;
        }
    }
    return false;
}

void UserListRows::Remove(const QString& Nickname) {
    const int found = GetUser(Nickname);
    if (found >= 0)
        removeRow(found);
}

void UserListRows::Part(const QString& Nickname, const QString& Channel) {
    const int found = GetUser(Nickname);
    if (found < 0)
        return;
    Row& row = *m_rows[size_t(found)];
    // The server may spell the channel otherwise than the join did.
    const qsizetype removed = row.channels.removeIf(
        [&Channel](const QString& c) { return modBasicIO::SameIrcName(c, Channel); });
    // A row left with no channel goes. Otherwise the listener hears rowChanged only when a channel
    // was actually removed.
    if (row.channels.isEmpty())
        removeRow(found);
    else if (removed > 0 && m_listener)
        m_listener->rowChanged(found);
}

void UserListRows::Clear() {
    // Rows and hash are emptied before the single rowsCleared call.
    m_rows.clear();
    m_byKey.clear();
    if (m_listener)
        m_listener->rowsCleared();
}

} // namespace telvora
