#include "host/net/clsXMLNode.h"

#include "host/net/nodecheckModule1.h"

namespace ardovan {

using nodecheckModule1::ReportError;
using nodecheckModule1::XMLUnescape;

namespace {

QStringView trimLeadingBlanks(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QStringView trimTrailingBlanks(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace

void clsXMLNode::setName(const QString& tagText) {
    m_attributes.clear();
    const qsizetype blank = tagText.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        m_name = tagText.endsWith(QLatin1Char('/')) ? tagText.chopped(1) : tagText;
        return;
    }
    m_name = tagText.left(blank);
    QStringView rest = QStringView(tagText).mid(blank + 1);
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    rest = trimTrailingBlanks(rest);

    while (rest.contains(QLatin1Char('='))) {
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        const QString name = trimLeadingBlanks(rest.left(eq)).toString();
        QStringView after = rest.mid(eq + 1);
        QStringView value;
        bool last = false;
        if (after.startsWith(QLatin1Char('"'))) {
            const qsizetype close = after.indexOf(QLatin1Char('"'), 1);
            if (close < 0) {
                ReportError(5, QStringLiteral("Invalid procedure call or argument"),
                            QStringLiteral("clsXMLNode.Name(%1)").arg(tagText), 0);
                return;
            }
            value = after.mid(1, close - 1);
            // Behind the quote comes one separator, then the next attribute.
            rest = after.mid(qMin(close + 2, after.size()));
        } else {
            const qsizetype space = after.indexOf(QLatin1Char(' '));
            if (space < 0) {
                value = after;
                last = true;
            } else {
                value = after.left(space);
                rest = after.mid(space + 1);
            }
        }
        auto attribute = std::make_unique<clsXMLAttribute>();
        attribute->Name = name;
        attribute->Value = XMLUnescape(value.toString());
        if (m_attributes.contains(name)) {
            ReportError(457,
                        QStringLiteral("This key is already associated with an element of "
                                       "this collection"),
                        QStringLiteral("clsXMLNode.Name(%1)").arg(tagText), 0);
            return;
        }
        m_attributes.add(std::move(attribute), name);
        if (last)
            break;
    }
}

void clsXMLNode::setValue(const QString& content) {
    parseContent(content, 0);
}

void clsXMLNode::parseContent(QStringView content, int depth) {
    m_nodes.clear();
    bool tooDeep = false;
    const qsizetype left = parseElements(content, m_nodes, depth + 1, tooDeep);
    if (tooDeep) {
        ReportError(28, QStringLiteral("Out of stack space"),
                    QStringLiteral("clsXMLNode.Value(%1)").arg(m_name), 0);
        return;
    }
    if (left < content.size())
        m_value = XMLUnescape(content.mid(left).toString());
}

qsizetype clsXMLNode::parseElements(QStringView text, XMLCollection<clsXMLNode>& into, int depth,
                                    bool& tooDeep) {
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        const QString tag = text.mid(open + 1, close - open - 1).toString();
        pos = close + 1;
        auto node = std::make_unique<clsXMLNode>();
        node->setName(tag);
        if (!tag.endsWith(QLatin1Char('/'))) {
            const QString closing = QLatin1String("</") + node->m_name + QLatin1Char('>');
            const qsizetype end = text.indexOf(closing, pos);
            if (end < 0)
                break;
            if (depth >= MaxDepth) {
                tooDeep = true;
                return pos;
            }
            node->parseContent(text.mid(pos, end - pos), depth);
            pos = end + closing.size();
        }
        const QString key = node->m_name;
        into.add(std::move(node), key);
    }
    return pos;
}

bool clsXMLNode::Exists(const QString& name, quint8 type) const {
    return type != 0 ? m_attributes.contains(name) : m_nodes.contains(name);
}

} // namespace ardovan
