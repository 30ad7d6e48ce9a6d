#include "host/net/clsXMLParser.h"

#include "host/net/nodecheckModule1.h"

#include <cstring>

namespace ardovan {

using nodecheckModule1::ReportError;
using nodecheckModule1::XMLEscape;

void clsXMLParser::Clear() {
    m_data.clear();
    m_value.clear();
    m_nodes.clear();
}

namespace {

// Where `mark` first stands in `text` from `from` on; -1 when nowhere. Looking for its first
// two characters and comparing the rest beats building a general matcher for every search:
// the marks cut out ("<!--", "<?", "-->", "?>") are rare pairs in a document.
qsizetype findMark(QStringView text, QStringView mark, qsizetype from) {
    const qsizetype last = text.size() - mark.size();
    while (from <= last) {
        const qsizetype at =
            mark.size() == 1
                ? clsXMLNode::findChar(text, mark.front().unicode(), from)
                : clsXMLNode::findPair(text, mark[0].unicode(), mark[1].unicode(), from);
        if (at < 0 || at > last)
            return -1;
        qsizetype k = 2;
        while (k < mark.size() && text[at + k] == mark[k])
            ++k;
        if (k >= mark.size())
            return at;
        from = at + 1;
    }
    return -1;
}

} // namespace

QString clsXMLParser::removeBlocks(QString text, QStringView open, QStringView close) {
    // The text at any moment is out = dst[base...base + w) (already free of `open`) followed
    // by the input from i on. A text of our own is cut down where it stands, as nothing is
    // ever written ahead of what was read, and while nothing is kept yet the kept part simply
    // starts later (a block at the very start, such as the XML declaration, costs no move of
    // the rest); a shared text is copied once, piece by piece, without what goes. A cut can
    // join a tail of `out` and the input into a new `open`, which repeated first-match removal
    // would find next, so that case is looked for before searching the input.
    if (findMark(text, open, 0) < 0)
        return text;
    const bool inPlace = text.isDetached();
    QString copy;
    if (!inPlace)
        copy = QString(text.size(), Qt::Uninitialized);
    QChar* const dst = inPlace ? text.data() : copy.data();
    const QStringView in(inPlace ? dst : text.constData(), text.size());
    qsizetype base = 0;
    qsizetype w = 0;
    const auto keep = [&](qsizetype from, qsizetype count) {
        if (count <= 0)
            return;
        if (!inPlace)
            std::memcpy(dst + w, in.data() + from, size_t(count) * sizeof(QChar));
        else if (w == 0)
            base = from;
        else if (base + w != from)
            std::memmove(dst + base + w, dst + from, size_t(count) * sizeof(QChar));
        w += count;
    };
    const auto result = [&] {
        QString& out = inPlace ? text : copy;
        out.truncate(base + w);
        out.remove(0, base); // dropping a front costs no move
        return out;
    };
    qsizetype i = 0;
    for (;;) {
        const QStringView out(dst + base, w);
        qsizetype k = 0; // characters of the mark that stand at the end of `out`
        for (qsizetype n = qMin(open.size() - 1, w); n > 0 && k == 0; --n) {
            if (out.endsWith(open.left(n)) && in.mid(i).startsWith(open.mid(n)))
                k = n;
        }
        if (k == 0) {
            const qsizetype start = findMark(in, open, i);
            if (start < 0) {
                keep(i, in.size() - i);
                return result();
            }
            keep(i, start - i);
            i = start;
        }
        // The mark runs from out[w - k] on; its remaining characters begin at in[i]. The
        // closing mark is searched from the mark's own start, so it may overlap it.
        const qsizetype markRest = open.size() - k;
        qsizetype end = -1;
        // The mark itself followed by the input behind it, character by character (-1 past the
        // end of the text).
        const auto window = [&](qsizetype j) -> int {
            if (j < open.size())
                return open[j].unicode();
            const qsizetype x = i + markRest + (j - open.size());
            return x < in.size() ? int(in[x].unicode()) : -1;
        };
        for (qsizetype p = 0; p < open.size() && end < 0; ++p) {
            if (p + close.size() <= k)
                continue;
            qsizetype c = 0;
            while (c < close.size() && window(p + c) == close[c].unicode())
                ++c;
            if (c == close.size())
                end = i + (p + close.size() - k);
        }
        if (end < 0) {
            const qsizetype found = findMark(in, close, i + markRest);
            end = found < 0 ? -1 : found + close.size();
        }
        w -= k;
        if (end < 0)
            return result();
        i = end;
    }
}

void clsXMLParser::Parse() {
    m_nodes.clear();
    m_value.clear();
    // The second pass cuts the first one's copy down where it stands.
    QString text = removeBlocks(removeBlocks(m_data, u"<!--", u"-->"), u"<?", u"?>");
    bool tooDeep = false;
    clsXMLNode::TextTable table;
    const qsizetype left = clsXMLNode::parseElements(text, m_nodes, 0, tooDeep, &table);
    if (tooDeep)
        ReportError(28, QStringLiteral("Out of stack space"),
                    QStringLiteral("clsXMLParser.Parse()"), 0);
    m_value = text.mid(left);
}

void clsXMLParser::IndexNode(const clsXMLNode& node, QString& out) {
    out += QLatin1Char('<') + node.Name();
    const auto& attributes = node.Attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const clsXMLAttribute& a = attributes.at(i);
        out += QLatin1Char(' ') + a.Name + QLatin1String("=\"") + XMLEscape(a.Value) +
               QLatin1Char('"');
    }
    out += QLatin1Char('>') + XMLEscape(node.Value());
    const auto& children = node.Nodes();
    for (int i = 0; i < children.count(); ++i)
        IndexNode(children.at(i), out);
    out += QLatin1String("</") + node.Name() + QLatin1String(">\r\n");
}

void clsXMLParser::Create() {
    if (m_nodes.isEmpty())
        return;
    // Built in memory: there is no need for a scratch file to assemble a string.
    QString out;
    for (int i = 0; i < m_nodes.count(); ++i)
        IndexNode(m_nodes.at(i), out);
    m_data = out;
}

} // namespace ardovan
