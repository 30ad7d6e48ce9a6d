/*
 * Keeps the users tree's nodes in a flat vector indexed by node number, with no widget involved.
 * Clear resets it to the two roots. AddUser gets the nick's state from modNickDecode, picks the
 * registered or unknown root from the real name, and hands a dotted path to UserAddEx. UserAddEx
 * walks that path, reusing groups found in m_groups and making missing ones through addNode.
 * addNode is the only place a node is made: it sets the row, registers groups and leaf keys, and
 * tells the listener. NodeKey joins path, host and nick with a separator that SplitKey splits
 * again.
 */
#include "messenger/panels/UserTreeNodes.h"

#include "messenger/core/modNickDecode.h"

namespace telvora {

namespace {
const QString KeySeparator = QStringLiteral(":..:");
}

UserTreeNodes::UserTreeNodes(const modNickDecode& states, Listener* listener)
    : m_states(states), m_listener(listener) {
    // Clearing here means a new object already holds the two roots as nodes 1 and 2, and the
    // listener hears of them.
    Clear();
}

void UserTreeNodes::Clear() {
    m_nodes.clear();
    // Placeholder node 0 sits above the roots, so a vector index equals a node number and count()
    // is size minus one.
    m_nodes.emplace_back();
    m_groups.clear();
    m_keys.clear();
    OnlineCount = 0;
    // The listener hears of the clear before the roots are made again, so it receives nodeAdded
    // for nodes 1 and 2 afterwards.
    if (m_listener)
        m_listener->nodesCleared();
    // Order matters: "Registered Users" becomes node 1 and "Unknown users" node 2, matching
    // RegisteredRoot and UnknownRoot.
    addNode(0, QStringLiteral("Registered Users"), QString(), RegisteredRootImage, true);
    addNode(0, QStringLiteral("Unknown users"), QString(), UnknownRootImage, true);
}

int UserTreeNodes::addNode(int parent, const QString& text, const QString& key, int image,
                           bool expand) {
    // The row is taken from the parent's child count before this node is appended, so a parent
    // that already has two children gives row 2.
    Node n;
    n.parent = parent;
    n.text = text;
    n.key = key;
    n.image = image;
    n.expanded = expand;
    // The parent is looked up again after the push: the vector may have moved.
    n.row = int(m_nodes[size_t(parent)].children.size());
    m_nodes.push_back(std::move(n));
    // After the push the new node is the last element, so count() is its number; with only the two
    // roots present, the next node made is 3.
    const int index = count();
    Node& p = m_nodes[size_t(parent)];
    p.children.push_back(index);
    // A node with a parent and a child is a group others may join; the first one made for a
    // name keeps it.
    if (parent > 0 && p.children.size() == 1 && p.key.isEmpty() && p.parent > 0) {
        // Upper-casing makes group look-up case-insensitive: "North" and "NORTH" under one parent
        // share one group.
        const QPair<int, QString> name{p.parent, p.text.toUpper()};
        if (!m_groups.contains(name))
            m_groups.insert(name, parent);
    }
    // m_keys lets UserAddEx skip a leaf already made for the same path, host and nick.
    if (!key.isEmpty())
        m_keys.insert(key);
    if (m_listener)
        m_listener->nodeAdded(index);
    return index;
}

void UserTreeNodes::AddUser(const QString& RealName, const QString& Host, const QString& Nick) {
    QString nick = Nick;
    QString status;
    // The icon starts as the online one; whatever it holds after GetNickDesc becomes the leaf's
    // picture and decides whether OnlineCount grows.
    quint8 icon = modNickDecode::OnlineIcon;
    m_states.GetNickDesc(nick, status, icon);

    const QString rest = RealName.startsWith(QLatin1String("UL:")) ? RealName.mid(3) : QString();
    // A real name counts as registered only if the text after "UL:" holds a dot or an '@'.
    // "UL:north.city@ap5" gives location "north.city" and path "north.city.Bob": groups north and
    // city, then leaf Bob.
    if (RealName.startsWith(QLatin1String("UL:")) &&
        (rest.contains(QLatin1Char('.')) || rest.contains(QLatin1Char('@')))) {
        const QString location = rest.section(QLatin1Char('@'), 0, 0);
        UserAddEx(location + QLatin1Char('.') + nick, Host, icon, RegisteredRoot, true, GroupImage,
                  SubGroupImage, status, nick);
    } else {
        // The path here is the nick alone, so level 0 is also the leaf. That level takes the
        // GroupImage argument, which is the state icon here, not the Icon argument 1.
        UserAddEx(nick, Host, 1, UnknownRoot, true, icon, SubGroupImage, status, nick);
    }
    if (icon == modNickDecode::OnlineIcon)
        ++OnlineCount;
}

void UserTreeNodes::UserAddEx(const QString& Path, const QString& IP, int Icon, int ParentIndex,
                              bool Expand, int GroupImage, int SubGroupImage, const QString& Status,
                              const QString& Nick) {
    // An empty path, or a parent outside 1 to count(), adds nothing.
    if (Path.isEmpty() || ParentIndex < 1 || ParentIndex > count())
        return;
    const QStringList levels = Path.split(QLatin1Char('.'));
    const int leafLevel = int(levels.size()) - 1;
    int parent = ParentIndex;
    for (int i = 0; i <= leafLevel; ++i) {
        const QString& t = levels[i];
        // Level 0 takes GroupImage even when it is also the leaf level.
        const int image = i == 0 ? GroupImage : (i == leafLevel ? Icon : SubGroupImage);
        if (i == leafLevel) {
            const QString key = NodeKey(Path, IP, Nick);
            if (m_keys.contains(key))
                return;
            // The status is appended only below level 0, so a flat leaf never shows it; a nested
            // leaf reads, for example, "Bob (Away)".
            const QString text = (i > 0 && !Status.isEmpty())
                                     ? t + QStringLiteral(" (") + Status + QLatin1Char(')')
                                     : t;
            addNode(parent, text, key, image, false);
            return;
        }
        const auto found = m_groups.constFind({parent, t.toUpper()});
        if (found != m_groups.constEnd())
            parent = found.value();
        else
            parent = addNode(parent, t, QString(), image, Expand);
    }
}

QString UserTreeNodes::NodeKey(const QString& Path, const QString& IP, const QString& Nick) {
    // Path "north.city.Bob", IP "h" and nick "Bob" give "north.city.Bob:..:h:..:Bob".
    return Path + KeySeparator + IP + KeySeparator + Nick;
}

UserTreeNodes::KeyFields UserTreeNodes::SplitKey(const QString& key) {
    KeyFields f;
    // With no separator the whole key is the path; with one, the path and IP; otherwise everything
    // after the second separator is the nick, even if it holds another separator.
    const qsizetype a = key.indexOf(KeySeparator);
    if (a < 0) {
        f.path = key;
        return f;
    }
    f.path = key.left(a);
    const qsizetype b = key.indexOf(KeySeparator, a + KeySeparator.size());
    if (b < 0) {
        f.ip = key.mid(a + KeySeparator.size());
        return f;
    }
    f.ip = key.mid(a + KeySeparator.size(), b - a - KeySeparator.size());
    f.nick = key.mid(b + KeySeparator.size());
    return f;
}

} // namespace telvora
