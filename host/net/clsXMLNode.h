#pragma once

#include "host/net/XMLCollection.h"
#include "host/net/clsXMLAttribute.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>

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
    XMLCollection<clsXMLAttribute>& Attributes();
    const XMLCollection<clsXMLAttribute>& Attributes() const;
    // `type` not 0: is there an attribute `name`; 0: is there a child element `name`.
    bool Exists(const QString& name, quint8 type) const;

    // Texts met again and again in one document (element and attribute names, short values
    // such as the line break between elements) are kept once and shared by every node.
    // Only the first texts met are taken in: the names and separators come early and repeat,
    // while a long list's own values (owners, addresses) are each met once and would only make
    // the table grow and rehash. Once it is full, only blank values are still looked up.
    class TextTable {
    public:
        static constexpr qsizetype MaxShared = 16;
        static constexpr qsizetype MaxEntries = 512;
        QString get(QStringView text, bool isName);

    private:
        QHash<QStringView, QString> m_texts;
        // The texts last found, by length and end letters: a tag name is nearly always here,
        // which spares hashing it again.
        std::array<QString, 64> m_recent;
    };

    // Reads the elements of `text` into `into` by plain string search; returns where the text
    // behind the last element that could be read begins.
    static qsizetype parseElements(QStringView text, XMLCollection<clsXMLNode>& into, int depth,
                                   bool& tooDeep, TextTable* table);
    // Where `c` first stands in `text` from `from` on; -1 when nowhere.
    static qsizetype findChar(QStringView text, char16_t c, qsizetype from);
    // Where `a` followed by `b` first stands in `text` from `from` on; -1 when nowhere.
    static qsizetype findPair(QStringView text, char16_t a, char16_t b, qsizetype from);

private:
    void setName(QStringView tagText, TextTable* table);
    void parseContent(QStringView content, int depth, TextTable* table);
    static QString shared(QStringView text, TextTable* table, bool isName = true);
    static QString unescaped(QStringView text, TextTable* table);

    QString m_name;
    QString m_value;
    XMLCollection<clsXMLNode> m_nodes;
    // Made when the first attribute comes (or when asked for): most elements carry none.
    std::unique_ptr<XMLCollection<clsXMLAttribute>> m_attributes;

public:
    // A long list is hundreds of thousands of nodes made and freed together: they come from
    // blocks of their own instead of one allocation each (see clsXMLNode.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* node, size_t size);
};

} // namespace ardovan
