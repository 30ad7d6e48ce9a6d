/*
 * Drives UserListRows through a fixture whose known states give AWAY icon 5 and DND icon 4, and
 * whose listener logs each insert, change, removal and clear. Rows print as key=text@icon:tag, so
 * one string shows the stripped mode sign, the text and icon taken from the state tag, and the
 * channels, each ended by '|'. Scripted steps cover the add, part and rename rules. A listener log
 * checks what bulk refills and merges report. A long random run compares key look-ups with a
 * linear walk.
 */
#include "messenger/panels/UserListRows.h"

#include <gtest/gtest.h>

#include <functional>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/modNickDecode.h"
#include "tests/support/QtPrinters.h"

using telvora::UserListRows;

namespace {

// A list with the known states AWAY (icon 5) and DND (icon 4), and what its listener heard.
struct Rows : UserListRows::Listener {
    telvora::ErrorTrap trap;
    telvora::modNickDecode states{QString(), trap};
    QStringList heard;
    // Declared after states and heard, so both exist before the list is built with this fixture as
    // its listener.
    UserListRows list{states, this};

    // A tag outside this list, such as XYZ, shows as Online with icon 3.
    Rows() { states.setPerflixList({QStringLiteral("AWAY|Away|5"), QStringLiteral("DND|Busy|4")}); }

    void rowInserted(int i) override { heard << QStringLiteral("+%1").arg(i); }
    void rowChanged(int i) override { heard << QStringLiteral("~%1").arg(i); }
    void rowRemoved(int i) override { heard << QStringLiteral("-%1").arg(i); }
    void rowsCleared() override { heard << QStringLiteral("clear"); }

    // Each row as "key=text@icon:tag".
    QStringList shown() const {
        QStringList out;
        for (const UserListRows::Row& r : list.rows())
            out << QStringLiteral("%1=%2@%3:%4").arg(r.key, r.text).arg(r.icon).arg(r.tag());
        return out;
    }
};

} // namespace

TEST(UserListRows, AddingRenamingAndRemovingFollowTheListsRules) {
    using Step = std::function<void(UserListRows&)>;
    // Each helper copies its C strings into a Step, so a case is plain data replayed on a fresh
    // list.
    const auto add = [](const char* nick, const char* chan) {
        return Step(
            [=](UserListRows& l) { l.Add(QString::fromUtf8(nick), QString::fromUtf8(chan)); });
    };
    const auto part = [](const char* nick, const char* chan) {
        return Step(
            [=](UserListRows& l) { l.Part(QString::fromUtf8(nick), QString::fromUtf8(chan)); });
    };
    const auto rename = [](const char* from, const char* to) {
        return Step([=](UserListRows& l) { l.Rename(QLatin1String(from), QLatin1String(to)); });
    };
    // From the expectations: one leading mode sign goes (@+bob keeps +bob, which is not
    // proper-cased); channels match ignoring case of A to Z only; a rename stores the new nick
    // upper-cased; renaming onto a listed nick keeps the renamed row's place, puts the other row's
    // channels after its own, and drops the other row.
    const struct {
        const char* what;
        std::vector<Step> steps;
        QStringList rows;
    } cases[] = {
        {"a mode sign goes and a second channel joins the row",
         {add("@bob", "#a"), add("bob", "#b")},
         {"bob=Bob (Online)@3:#a|#b|"}},
        {"the channel test ignores case",
         {add("bob", "#A"), add("BOB", "#a")},
         {"bob=Bob (Online)@3:#A|"}},
        {"only one sign goes", {add("@+bob", "#a")}, {"+bob=+bob (Online)@3:#a|"}},
        {"a half-operator's % goes like the other signs",
         {add("%hal", "#a")},
         {"hal=Hal (Online)@3:#a|"}},
        {"a known state tag gives its text and icon",
         {add("bob[away]", "#a")},
         {"bob[away]=Bob (Away)@5:#a|"}},
        {"an unknown tag reads as online",
         {add("bob[XYZ]", "#a")},
         {"bob[XYZ]=Bob (Online)@3:#a|"}},
        {"proper case for every word", {add("dj mike", "#a")}, {"dj mike=Dj Mike (Online)@3:#a|"}},
        {"an empty name lists nobody", {add("", "#a"), add("@", "#a")}, {}},
        {"part in the case the server chose still leaves the row",
         {add("bob", "#A"), part("bob", "#a")},
         {}},
        {"part of one channel keeps the others",
         {add("bob", "#a"), add("bob", "#b"), part("BOB", "#a")},
         {"bob=Bob (Online)@3:#b|"}},
        {"channels differing only outside A to Z are two, as on the server",
         {add("bob", "#Ελληνικά"), add("bob", "#ελληνικά"), part("bob", "#Ελληνικά")},
         {"bob=Bob (Online)@3:#ελληνικά|"}},
        {"part of a nick not listed changes nothing",
         {add("bob", "#a"), part("eve", "#a")},
         {"bob=Bob (Online)@3:#a|"}},
        {"a channel whose name holds another's stays apart",
         {add("bob", "#x#a"), part("bob", "#a")},
         {"bob=Bob (Online)@3:#x#a|"}},
        {"a channel name holding the separator stays one channel",
         {add("bob", "#a|#b"), part("bob", "#b"), part("bob", "#a")},
         {"bob=Bob (Online)@3:#a|#b|"}},
        {"a rename takes the new nick in upper case and keeps the channels",
         {add("bob", "#a"), rename("BOB", "robert[dnd]"), add("Robert[DND]", "#b")},
         {"ROBERT[DND]=Robert (Busy)@4:#a|#b|"}},
        {"a rename onto a listed nick merges the rows",
         {add("bob", "#a"), add("eve", "#b"), add("rob", "#a"), rename("bob", "Rob")},
         {"ROB=Rob (Online)@3:#a|", "eve=Eve (Online)@3:#b|"}},
        {"a merge keeps the channels of both rows",
         {add("rob", "#b"), add("bob", "#a"), rename("bob", "ROB")},
         {"ROB=Rob (Online)@3:#a|#b|"}},
        {"a rename of a nick not listed changes nothing",
         {add("bob", "#a"), rename("x", "y")},
         {"bob=Bob (Online)@3:#a|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture per case, so rows never carry over.
        Rows r;
        for (const Step& step : c.steps)
            step(r.list);
        EXPECT_EQ(r.shown(), c.rows);
    }
}

TEST(UserListRows, MatchRenameComparesNicksWithoutTheirStateTags) {
    Rows r;
    // With no rows nothing matches.
    EXPECT_FALSE(r.list.MatchRename(QStringLiteral("bob[AWAY]"), QStringLiteral("bob")));
    r.list.Add(QStringLiteral("eve"), QStringLiteral("@friend"));
    r.list.Add(QStringLiteral("bob[DND]"), QStringLiteral("@friend"));
    // bob[DND] matches bob[AWAY] once both tags are set aside; the row takes the new nick
    // upper-cased, so its state is gone and it reads Online.
    EXPECT_TRUE(r.list.MatchRename(QStringLiteral("bob[AWAY]"), QStringLiteral("bob")));
    EXPECT_EQ(r.shown(),
              (QStringList{"eve=Eve (Online)@3:@friend|", "BOB=Bob (Online)@3:@friend|"}));
    // The look-up ignores case.
    EXPECT_EQ(r.list.GetUser(QStringLiteral("Bob")), 1);
}

TEST(UserListRows, NamesRefillTheListAndTheListenerHearsEveryChange) {
    Rows r;
    r.list.ListNames({QStringLiteral("@op"), QStringLiteral("bob"), QStringLiteral("+eve")},
                     QStringLiteral("#a"));
    EXPECT_EQ(r.list.count(), 3);
    r.list.ListNames({}, QStringLiteral("#a"));
    EXPECT_EQ(r.list.count(), 0);
    r.list.MergeNames({QStringLiteral("bob")}, QStringLiteral("#a"));
    r.list.MergeNames({}, QStringLiteral("#b"));
    r.list.Add(QStringLiteral("rob"), QStringLiteral("#b"));
    r.list.Add(QStringLiteral("bob"), QStringLiteral("#b"));
    r.list.Rename(QStringLiteral("rob"), QStringLiteral("bob"));
    r.list.Remove(QStringLiteral("BOB"));
    r.list.Remove(QStringLiteral("nobody"));
    // Trace: the refill clears then inserts three; an empty refill still clears; merging bob
    // inserts row 0 and an empty merge reports nothing; rob goes in at 1; bob joining #b changes
    // row 0; renaming rob onto bob changes row 1 and removes row 0; removing BOB removes the new
    // row 0; an unknown nick reports nothing.
    EXPECT_EQ(r.heard, (QStringList{"clear", "+0", "+1", "+2", "clear", "+0", "+1", "~0", "~1",
                                    "-0", "-0"}));
    EXPECT_EQ(r.list.count(), 0);
}

// Rows found by key stay right while thousands come and go: every look-up, change and removal
// is compared with a plain list walked from its first row, as the rules describe the search.
TEST(UserListRows, LookupsByKeyAgreeWithAWalkWhileRowsComeAndGo) {
    Rows r;
    QStringList model; // the keys in order
    const auto walk = [&](const QString& nick) {
        for (int i = 0; i < model.size(); ++i)
            if (model.at(i).compare(nick, Qt::CaseInsensitive) == 0) // the nicks are ASCII
                return i;
        return -1;
    };
    // A fixed seed replays the same 20000 steps each run; the shift keeps the high bits, since the
    // low bits of this kind of generator repeat quickly.
    quint32 seed = 7;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int step = 0; step < 20000; ++step) {
        // 3000 names over 20000 steps means operations often hit a nick already listed.
        const QString nick = QStringLiteral("Nick%1").arg(next() % 3000);
        switch (next() % 4) {
        case 0:
        case 1:
            r.list.Add(nick, QStringLiteral("#a"));
            if (walk(nick) < 0)
                model << nick;
            break;
        case 2: {
            const int at = walk(nick);
            // Removing by the lower-case nick checks that removal ignores case.
            r.list.Remove(nick.toLower());
            if (at >= 0)
                model.removeAt(at);
            break;
        }
        default: {
            const int at = walk(nick);
            const QString renamed = QStringLiteral("Other%1").arg(next() % 3000);
            r.list.Rename(nick, renamed);
            if (at >= 0) {
                const int other = walk(renamed);
                // The renamed row keeps its place under the upper-cased key; writing it before
                // removing the other row keeps at valid even when other comes first.
                model[at] = renamed.toUpper();
                if (other >= 0 && other != at)
                    model.removeAt(other);
            }
            break;
        }
        }
        // Checked every step, so the first disagreement is reported with its step number.
        ASSERT_EQ(r.list.GetUser(nick), walk(nick)) << step;
    }
    ASSERT_EQ(r.list.count(), model.size());
    for (int i = 0; i < model.size(); ++i) {
        // At the end the key order must match too, and each key must be found by its lower-case
        // form.
        ASSERT_EQ(r.list.rows()[size_t(i)].key, model.at(i));
        ASSERT_EQ(r.list.GetUser(model.at(i).toLower()), i);
    }
}
