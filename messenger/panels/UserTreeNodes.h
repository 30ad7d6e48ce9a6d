#pragma once

#include <vector>

#include <QHash>
#include <QSet>
#include <QString>

namespace telvora {

class modNickDecode;

// The nodes of the users tree, apart from the widget that shows them. Two roots, "Registered
// Users" (node 1) and "Unknown users" (node 2); users whose IRC real name is "UL:" with a dotted
// location path ("UL:north.city@ap5") sit under the first along the levels of their path, all
// others flat under the second. Nodes are numbered from 1 in order of creation and only go all
// together (Clear).
//
// A leaf's key is Path ":..:" host ":..:" nick: the only data a leaf carries. Groups are found
// by (parent, upper-cased text) in a table, so a rebuild costs one look-up per level and not a
// walk over every node. A user whose nick is also the name of a group at his leaf's place still
// gets his own leaf; the same user listed twice gets one.
class UserTreeNodes {
public:
    // Pictures of the tree's image list, 1-based; 1 to 7 are the state icons.
    enum Image {
        SubGroupImage = 8,
        GroupImage = 9,
        UnknownRootImage = 10,
        RegisteredRootImage = 11
    };
    static constexpr int ImageCount = 11;
    static constexpr int RegisteredRoot = 1;
    static constexpr int UnknownRoot = 2;

    struct Node {
        int parent = 0; // 0 for a root
        int row = 0;    // the place among its parent's children, from 0
        QString text;
        QString key; // empty except for leaves
        int image = 0;
        bool expanded = false;
        std::vector<int> children; // in order of creation
    };

    // Told of every node as it is made, and of every Clear (before the roots are made again).
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void nodeAdded(int index) = 0;
        virtual void nodesCleared() = 0;
    };

    explicit UserTreeNodes(const modNickDecode& states, Listener* listener = nullptr);

    // Removes every node, makes the two expanded roots again, sets OnlineCount to 0.
    void Clear();
    void AddUser(const QString& RealName, const QString& Host, const QString& Nick);
    // Files a leaf `Nick` under ParentIndex along the dotted Path (the last level is the leaf).
    void UserAddEx(const QString& Path, const QString& IP, int Icon, int ParentIndex, bool Expand,
                   int GroupImage, int SubGroupImage, const QString& Status, const QString& Nick);

    // AddUser calls since the last Clear whose state icon was the "Online" one.
    qint32 OnlineCount = 0;

    int count() const { return int(m_nodes.size()) - 1; }
    // Node 1 to count(); node 0 stands above the roots (its children are the roots).
    const Node& node(int index) const { return m_nodes[size_t(index)]; }

    static QString NodeKey(const QString& Path, const QString& IP, const QString& Nick);
    struct KeyFields {
        QString nick, path, ip;
    };
    // A leaf's key split at ":..:" into at most three parts (the rest is the nick).
    static KeyFields SplitKey(const QString& key);

private:
    int addNode(int parent, const QString& text, const QString& key, int image, bool expand);

    const modNickDecode& m_states;
    Listener* m_listener;
    std::vector<Node> m_nodes; // [0] unused, so indexes are the node numbers
    QHash<QPair<int, QString>, int> m_groups;
    QSet<QString> m_keys;
};

} // namespace telvora
