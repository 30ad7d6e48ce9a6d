#pragma once

#include "host/net/XMLCollection.h"
#include "host/net/clsXMLAttribute.h"

#include <QString>
#include <QStringView>

namespace ardovan {

// One element. Assigning Name splits a tag text into the element name and its attributes;
// assigning Value splits content into child elements and the node's own text, which is the
// text behind the last child (text before or between children is dropped).
class clsXMLNode {
public:
    // Deeper nesting than this is not read (it would only exhaust the stack).
    static constexpr int MaxDepth = 512;

    QString Name() const { return m_name; }
    // `tagText` is what stands between "<" and ">": name, attributes, a final "/".
    void setName(const QString& tagText);
    QString Value() const { return m_value; }
    void setValue(const QString& content);
    XMLCollection<clsXMLNode>& Nodes() { return m_nodes; }
    const XMLCollection<clsXMLNode>& Nodes() const { return m_nodes; }
    XMLCollection<clsXMLAttribute>& Attributes() { return m_attributes; }
    const XMLCollection<clsXMLAttribute>& Attributes() const { return m_attributes; }
    // `type` not 0: is there an attribute `name`; 0: is there a child element `name`.
    bool Exists(const QString& name, quint8 type) const;

    // Reads the elements of `text` into `into` by plain string search; returns where the text
    // behind the last element that could be read begins.
    static qsizetype parseElements(QStringView text, XMLCollection<clsXMLNode>& into, int depth,
                                   bool& tooDeep);

private:
    void parseContent(QStringView content, int depth);

    QString m_name;
    QString m_value;
    XMLCollection<clsXMLNode> m_nodes;
    XMLCollection<clsXMLAttribute> m_attributes;
};

} // namespace ardovan
