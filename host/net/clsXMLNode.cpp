#include "host/net/clsXMLNode.h"

#include "host/net/nodecheckModule1.h"

#include <algorithm>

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
    setName(tagText, nullptr);
}

void clsXMLNode::setName(QStringView tagText, TextTable* table) {
    m_attributes.clear();
    const qsizetype blank = tagText.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        m_name = shared(tagText.endsWith(QLatin1Char('/')) ? tagText.chopped(1) : tagText, table);
        return;
    }
    m_name = shared(tagText.left(blank), table);
    QStringView rest = tagText.mid(blank + 1);
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    rest = trimTrailingBlanks(rest);

    while (rest.contains(QLatin1Char('='))) {
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        const QString name = shared(trimLeadingBlanks(rest.left(eq)), table);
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
        if (m_attributes.contains(name)) {
            ReportError(457,
                        QStringLiteral("This key is already associated with an element of "
                                       "this collection"),
                        QStringLiteral("clsXMLNode.Name(%1)").arg(tagText), 0);
            return;
        }
        auto attribute = std::make_unique<clsXMLAttribute>();
        attribute->Name = name;
        attribute->Value = unescaped(value, table);
        m_attributes.add(std::move(attribute), name);
        if (last)
            break;
    }
}

void clsXMLNode::setValue(const QString& content) {
    TextTable table;
    parseContent(content, 0, &table);
}

void clsXMLNode::parseContent(QStringView content, int depth, TextTable* table) {
    m_nodes.clear();
    bool tooDeep = false;
    const qsizetype left = parseElements(content, m_nodes, depth + 1, tooDeep, table);
    if (tooDeep) {
        ReportError(28, QStringLiteral("Out of stack space"),
                    QStringLiteral("clsXMLNode.Value(%1)").arg(m_name), 0);
        return;
    }
    if (left < content.size())
        m_value = unescaped(content.mid(left), table);
}

QString clsXMLNode::shared(QStringView text, TextTable* table, bool isName) {
    if (!table || text.size() > TextTable::MaxShared)
        return text.toString();
    return table->get(text, isName);
}

QString clsXMLNode::unescaped(QStringView text, TextTable* table) {
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0 || text.indexOf(QLatin1Char(';'), amp + 1) < 0)
        return shared(text, table, false);
    return XMLUnescape(text.toString());
}

namespace {

// Where "</" + name + ">" first stands in `text` from `from` on; -1 when nowhere.
qsizetype findClosingTag(QStringView text, QStringView name, qsizetype from) {
    const qsizetype last = text.size() - name.size() - 3;
    while (from <= last) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), from);
        if (open < 0 || open > last)
            return -1;
        if (text[open + 1] == QLatin1Char('/') &&
            text[open + 2 + name.size()] == QLatin1Char('>') &&
            text.mid(open + 2, name.size()) == name)
            return open;
        from = open + 1;
    }
    return -1;
}

} // namespace

qsizetype clsXMLNode::parseElements(QStringView text, XMLCollection<clsXMLNode>& into, int depth,
                                    bool& tooDeep, TextTable* table) {
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        const QStringView tag = text.mid(open + 1, close - open - 1);
        pos = close + 1;
        auto node = std::make_unique<clsXMLNode>();
        node->setName(tag, table);
        if (!tag.endsWith(QLatin1Char('/'))) {
            const qsizetype end = findClosingTag(text, node->m_name, pos);
            if (end < 0)
                break;
            if (depth >= MaxDepth) {
                tooDeep = true;
                return pos;
            }
            node->parseContent(text.mid(pos, end - pos), depth, table);
            pos = end + node->m_name.size() + 3;
        }
        const QString key = node->m_name;
        into.add(std::move(node), key);
    }
    return pos;
}

QString clsXMLNode::TextTable::get(QStringView text, bool isName) {
    if (text.isEmpty())
        return QString();
    QString& recent = m_recent[size_t(text.size() * 31 + text.front().unicode() * 7 +
                                      text.back().unicode()) %
                               m_recent.size()];
    if (recent == text)
        return recent;
    const auto blank = [](QChar c) { return c.isSpace(); };
    if (!isName && m_texts.size() >= MaxEntries && !std::all_of(text.begin(), text.end(), blank))
        return text.toString();
    const auto found = m_texts.constFind(text);
    if (found != m_texts.cend())
        return recent = *found;
    QString copy = text.toString();
    if (m_texts.size() >= MaxEntries)
        return copy;
    // The key views the stored copy's characters, which stay put while the copy is shared.
    m_texts.insert(QStringView(copy), copy);
    return recent = copy;
}

bool clsXMLNode::Exists(const QString& name, quint8 type) const {
    return type != 0 ? m_attributes.contains(name) : m_nodes.contains(name);
}

} // namespace ardovan
