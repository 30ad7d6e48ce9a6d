#pragma once

#include "host/net/XMLCollection.h"
#include "host/net/clsXMLNode.h"

#include <QString>

namespace ardovan {

// Reads a document's top-level elements into Nodes by string search, without a grammar:
// comments and processing instructions are cut out first; a missing ">" or closing tag ends
// the reading there, and the rest becomes Value. Never raises: errors go to ReportError and
// the parse keeps what it built. Create writes Nodes back as text.
class clsXMLParser {
public:
    QString Data() const { return m_data; }
    void setData(const QString& data) { m_data = data; }
    // The text left behind the last top-level element read.
    QString Value() const { return m_value; }
    XMLCollection<clsXMLNode>& Nodes() { return m_nodes; }
    const XMLCollection<clsXMLNode>& Nodes() const { return m_nodes; }

    void Clear();
    bool Exists(const QString& name) const { return m_nodes.contains(name); }
    void Parse();
    // Data := the elements of Nodes as text, one top-level element a line (CR LF); a node's
    // own text is written before its children. Nothing happens when Nodes is empty.
    void Create();

    // Cuts every block from `open` to `close` out of `text` as repeated first-match removal
    // would (an unterminated block takes the rest), in one pass.
    static QString removeBlocks(QString text, QStringView open, QStringView close);

private:
    static void IndexNode(const clsXMLNode& node, QString& out);

    QString m_data;
    QString m_value;
    XMLCollection<clsXMLNode> m_nodes;
};

} // namespace ardovan
