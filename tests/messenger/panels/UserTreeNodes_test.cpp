/*
 * Checks how UserTreeNodes files users into a tree by the location in their real name, and the
 * order in which it tells its listener about nodes. The Tree fixture owns the state decoder, loads
 * two states into it and builds the tree with itself as listener, so every added node and every
 * clear lands in heard. shown() flattens the nodes into strings that each case compares with an
 * expected list. Every AddUser case starts from a fresh Tree, whose two roots already exist. A
 * last test round-trips a node key through NodeKey and SplitKey.
 */
#include "messenger/panels/UserTreeNodes.h"

#include <gtest/gtest.h>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/modNickDecode.h"
#include "tests/support/QtPrinters.h"

using telvora::UserTreeNodes;

namespace {

// A tree with the known state DND (icon 4) and AWAY (icon 5).
struct Tree : UserTreeNodes::Listener {
    // Declared before states because states takes it in its initializer, and members are built in
    // declaration order.
    telvora::ErrorTrap trap;
    telvora::modNickDecode states{QString(), trap};
    QStringList heard;
    // Declared last so states and heard exist when it is built; construction already reports a
    // clear and the two roots.
    UserTreeNodes tree{states, this};

    // Each entry reads state, label, icon, as the cases bear out: a nick tagged [DND] is shown as
    // "ann (Busy)" with image 4.
    Tree() { states.setPerflixList({QStringLiteral("DND|Busy|4"), QStringLiteral("AWAY|Away|5")}); }

    void nodeAdded(int i) override { heard << QStringLiteral("+%1").arg(i); }
    void nodesCleared() override { heard << QStringLiteral("clear"); }

    // Every node as "parent>text@image" in index order, leaves with "#key".
    QStringList shown() const {
        QStringList out;
        // Node indices run from 1 to count(), not from 0.
        for (int i = 1; i <= tree.count(); ++i) {
            const UserTreeNodes::Node& n = tree.node(i);
            // The first root, for example, comes out as "0>Registered Users@11": no parent, its
            // text, its image.
            QString s = QStringLiteral("%1>%2@%3").arg(n.parent).arg(n.text).arg(n.image);
            // Only leaves carry a key, so roots and groups print without a '#'.
            if (!n.key.isEmpty())
                s += QLatin1Char('#') + n.key;
            out << s;
        }
        return out;
    }
};

// Nodes 1 and 2, present before any user is added.
const QStringList Roots{"0>Registered Users@11", "0>Unknown users@10"};

} // namespace

TEST(UserTreeNodes, UsersAreFiledByTheirLocationPath) {
    struct User {
        const char* realName;
        const char* host;
        const char* nick;
    };
    const struct {
        const char* what;
        std::vector<User> users;
        QStringList nodes; // after the two roots
        int online;
    } cases[] = {
        {"a tagged registered user: groups, then a leaf with its state and icon",
         {{"UL:group.city", "h1", "ann[DND]"}},
         {"1>group@9", "3>city@8", "4>ann (Busy)@4#group.city.ann:..:h1:..:ann"},
         0},
        {"the access point after @ stays out of the path",
         {{"UL:group.city@ap7", "h1", "ann"}},
         {"1>group@9", "3>city@8", "4>ann (Online)@3#group.city.ann:..:h1:..:ann"},
         1},
        {"a location without dot or @, a lower-case prefix and no prefix file under Unknown",
         {{"UL:home", "h1", "a[AWAY]"}, {"ul:x.y", "h2", "b"}, {"Bob Smith", "h3", "c"}},
         {"2>a@5#a:..:h1:..:a", "2>b@3#b:..:h2:..:b", "2>c@3#c:..:h3:..:c"},
         2},
        {"a group is found again ignoring case and keeps its first text",
         {{"UL:group.a", "h1", "x"}, {"UL:GROUP.b", "h2", "y"}},
         {"1>group@9", "3>a@8", "4>x (Online)@3#group.a.x:..:h1:..:x", "3>b@8",
          "6>y (Online)@3#GROUP.b.y:..:h2:..:y"},
         2},
        {"a nick that names an existing group still gets its own leaf",
         {{"UL:north.town", "h1", "x"}, {"UL:north@ap1", "h2", "Town"}},
         {"1>north@9", "3>town@8", "4>x (Online)@3#north.town.x:..:h1:..:x",
          "3>Town (Online)@3#north.Town:..:h2:..:Town"},
         2},
        {"the same user twice gets one leaf but counts twice",
         {{"UL:a.b", "h", "x"}, {"UL:a.b", "h", "x"}},
         {"1>a@9", "3>b@8", "4>x (Online)@3#a.b.x:..:h:..:x"},
         2},
        {"a nick of only a tag adds nothing under Unknown users", {{"", "h", "[DND]"}}, {}, 0},
    };
    // In the first case "UL:group.city" adds group at index 3 under root 1, city at 4 under 3 and
    // the leaf at 5 under 4; the leaf key is path plus nick, host and nick joined by ":..:".
    for (const auto& c : cases) {
        Tree t;
        for (const User& u : c.users)
            t.tree.AddUser(QLatin1String(u.realName), QLatin1String(u.host), QLatin1String(u.nick));
        EXPECT_EQ(t.shown(), Roots + c.nodes) << c.what;
        // A user with a known state does not count: the [DND] case gives 0, the untagged one 1,
        // and in the third case only b and c count, which gives 2.
        EXPECT_EQ(t.tree.OnlineCount, c.online) << c.what;
        // Roots and groups are expanded, leaves are not.
        for (int i = 1; i <= t.tree.count(); ++i)
            EXPECT_EQ(t.tree.node(i).expanded, t.tree.node(i).key.isEmpty()) << c.what << i;
    }
}

TEST(UserTreeNodes, ClearLeavesTheTwoRootsAndTellsTheListenerInOrder) {
    Tree t;
    // Construction reports the clear and the two roots; the AddUser below reports three more
    // nodes: group a, group b and the leaf.
    EXPECT_EQ(t.heard, (QStringList{"clear", "+1", "+2"}));
    t.tree.AddUser(QStringLiteral("UL:a.b"), QStringLiteral("h"), QStringLiteral("x"));
    EXPECT_EQ(t.heard.mid(3), (QStringList{"+3", "+4", "+5"}));
    // Clear keeps both roots and sets OnlineCount back to 0.
    t.tree.Clear();
    EXPECT_EQ(t.shown(), Roots);
    EXPECT_EQ(t.tree.OnlineCount, 0);
    // After a Clear the old groups are gone too.
    t.tree.AddUser(QStringLiteral("UL:a.b"), QStringLiteral("h"), QStringLiteral("x"));
    // 5 is two roots, both groups built anew and the leaf.
    EXPECT_EQ(t.shown().size(), 5);
}

TEST(UserTreeNodes, KeysSplitIntoNickPathAndHost) {
    // The path and host here hold no separator; only the nick does, so it shows where SplitKey
    // stops splitting.
    const UserTreeNodes::KeyFields f =
        UserTreeNodes::SplitKey(UserTreeNodes::NodeKey("a.b.x", "10.0.0.1", "x:..:y"));
    EXPECT_EQ(f.path, "a.b.x");
    EXPECT_EQ(f.ip, "10.0.0.1");
    // The rest after the second separator is the nick, whatever it holds.
    EXPECT_EQ(f.nick, "x:..:y");
}
