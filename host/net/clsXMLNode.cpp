#include "host/net/clsXMLNode.h"

#include "host/net/nodecheckModule1.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace ardovan {

using nodecheckModule1::ReportError;
using nodecheckModule1::XMLUnescape;

// The characters looked for stand close together, so a call into a general search for each
// would cost more than the search itself: eight at a time where the processor can, then one by
// one.
qsizetype clsXMLNode::findChar(QStringView text, char16_t c, qsizetype from) {
    const char16_t* const s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const uint mask = uint(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, needle)));
        if (mask)
            return i + qCountTrailingZeroBits(mask) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] == c)
            return i;
    }
    return -1;
}

qsizetype clsXMLNode::findPair(QStringView text, char16_t a, char16_t b, qsizetype from) {
    const char16_t* const s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(a));
    const __m128i second = _mm_set1_epi16(short(b));
    for (; i + 9 <= n; i += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        const uint mask = uint(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(here, first), _mm_cmpeq_epi16(next, second))));
        if (mask)
            return i + qCountTrailingZeroBits(mask) / 2;
    }
#endif
    for (; i + 1 < n; ++i) {
        if (s[i] == a && s[i + 1] == b)
            return i;
    }
    return -1;
}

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

XMLCollection<clsXMLAttribute>& clsXMLNode::Attributes() {
    if (!m_attributes)
        m_attributes = std::make_unique<XMLCollection<clsXMLAttribute>>();
    return *m_attributes;
}

const XMLCollection<clsXMLAttribute>& clsXMLNode::Attributes() const {
    static const XMLCollection<clsXMLAttribute> none;
    return m_attributes ? *m_attributes : none;
}

void clsXMLNode::setName(QStringView tagText, TextTable* table) {
    if (m_attributes)
        m_attributes->clear();
    const qsizetype blank = findChar(tagText, u' ', 0);
    if (blank < 0) {
        m_name = shared(tagText.endsWith(QLatin1Char('/')) ? tagText.chopped(1) : tagText, table);
        return;
    }
    m_name = shared(tagText.left(blank), table);
    QStringView rest = tagText.mid(blank + 1);
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    rest = trimTrailingBlanks(rest);

    for (qsizetype eq = findChar(rest, u'=', 0); eq >= 0; eq = findChar(rest, u'=', 0)) {
        const QString name = shared(trimLeadingBlanks(rest.left(eq)), table);
        QStringView after = rest.mid(eq + 1);
        QStringView value;
        bool last = false;
        if (after.startsWith(QLatin1Char('"'))) {
            const qsizetype close = findChar(after, u'"', 1);
            if (close < 0) {
                ReportError(5, QStringLiteral("Invalid procedure call or argument"),
                            QStringLiteral("clsXMLNode.Name(%1)").arg(tagText), 0);
                return;
            }
            value = after.mid(1, close - 1);
            // Behind the quote comes one separator, then the next attribute.
            rest = after.mid(qMin(close + 2, after.size()));
        } else {
            const qsizetype space = findChar(after, u' ', 0);
            if (space < 0) {
                value = after;
                last = true;
            } else {
                value = after.left(space);
                rest = after.mid(space + 1);
            }
        }
        if (Attributes().contains(name)) {
            ReportError(457,
                        QStringLiteral("This key is already associated with an element of "
                                       "this collection"),
                        QStringLiteral("clsXMLNode.Name(%1)").arg(tagText), 0);
            return;
        }
        auto attribute = std::make_unique<clsXMLAttribute>();
        attribute->Name = name;
        attribute->Value = unescaped(value, table);
        m_attributes->add(std::move(attribute), name);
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
    const qsizetype amp = findChar(text, u'&', 0);
    if (amp < 0 || findChar(text, u';', amp + 1) < 0)
        return shared(text, table, false);
    return XMLUnescape(text);
}

namespace {

// Where "</" + name + ">" first stands in `text` from `from` on; -1 when nowhere. The closing
// tag of a long list's outer element lies behind the whole list: the places where "</" starts
// are found eight characters at a time where the processor can.
qsizetype findClosingTag(QStringView text, QStringView name, qsizetype from) {
    const qsizetype last = text.size() - name.size() - 3; // the last place a closing tag can start
    const char16_t* const s = text.utf16();
    const char16_t* const nm = name.utf16();
    for (qsizetype at = from; at <= last; ++at) {
        at = clsXMLNode::findPair(text, u'<', u'/', at);
        if (at < 0 || at > last)
            return -1;
        if (s[at + 2 + name.size()] != u'>')
            continue;
        qsizetype k = 0;
        while (k < name.size() && s[at + 2 + k] == nm[k])
            ++k;
        if (k == name.size())
            return at;
    }
    return -1;
}

} // namespace

qsizetype clsXMLNode::parseElements(QStringView text, XMLCollection<clsXMLNode>& into, int depth,
                                    bool& tooDeep, TextTable* table) {
    qsizetype pos = 0;
    // Siblings in a list mostly hold as many children as the one before: room for that many
    // at once spares growing each sibling's list step by step.
    int siblingChildren = 0;
    for (;;) {
        const qsizetype open = findChar(text, u'<', pos);
        if (open < 0)
            break;
        const qsizetype close = findChar(text, u'>', open + 1);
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
            node->m_nodes.reserve(size_t(qMin(siblingChildren, 64)));
            node->parseContent(text.mid(pos, end - pos), depth, table);
            siblingChildren = node->m_nodes.count();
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
    QString& recent =
        m_recent[size_t(text.size() * 31 + text.front().unicode() * 7 + text.back().unicode()) %
                 m_recent.size()];
    // Compared in place: this runs for nearly every name and value of a document.
    if (recent.size() == text.size() &&
        std::memcmp(recent.constData(), text.data(), size_t(text.size()) * sizeof(QChar)) == 0)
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
    return type != 0 ? Attributes().contains(name) : m_nodes.contains(name);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool PoolNodes = false; // the address sanitizer must see every node come and go
#else
constexpr bool PoolNodes = true;
#endif

// Blocks of node-sized slots with a list of the free ones. Taking and giving back a slot
// touches nothing but the slot; the blocks all go once the last node has gone, so nothing is
// kept after a document is freed. One thread, as the whole host.
class NodePool {
public:
    void* take() {
        ++m_live;
        if (m_free) {
            Slot* slot = m_free;
            m_free = slot->next;
            return slot;
        }
        if (m_blocks.empty() || m_used == SlotsPerBlock) {
            // Slots are written before they are read: no need to clear a new block.
            m_blocks.push_back(std::unique_ptr<Block>(new Block));
            m_used = 0;
        }
        return &m_blocks.back()->cells[m_used++];
    }
    void give(void* node) {
        Slot* slot = static_cast<Slot*>(node);
        slot->next = m_free;
        m_free = slot;
        if (--m_live == 0) {
            m_blocks.clear();
            m_free = nullptr;
        }
    }

private:
    union Slot {
        Slot* next;
        alignas(clsXMLNode) unsigned char bytes[sizeof(clsXMLNode)];
    };
    static constexpr size_t SlotsPerBlock = 65536 / sizeof(Slot);
    struct Block {
        Slot cells[SlotsPerBlock];
    };
    std::vector<std::unique_ptr<Block>> m_blocks;
    size_t m_used = 0;
    size_t m_live = 0;
    Slot* m_free = nullptr;
};

NodePool& nodePool() {
    static NodePool pool;
    return pool;
}

} // namespace

void* clsXMLNode::operator new(size_t size) {
    if (!PoolNodes || size != sizeof(clsXMLNode))
        return ::operator new(size);
    return nodePool().take();
}

void clsXMLNode::operator delete(void* node, size_t size) {
    if (!PoolNodes || size != sizeof(clsXMLNode)) {
        ::operator delete(node);
        return;
    }
    nodePool().give(node);
}

} // namespace ardovan
