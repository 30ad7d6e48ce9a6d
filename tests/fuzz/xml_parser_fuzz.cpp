// The host's XML parser (node lists from the network): it reads any text without raising, and
// what Create writes from a parse of elements with proper names reads back to the same nodes:
// names, attributes, nesting and the text of elements without children (parse -> create ->
// parse). Create writes an element's own text before its children, where a read drops it, so
// the text of an element with children is not held to that; nor is a "name" such as "a/" or
// ",", which the string search cannot tell from markup, nor an element inside one of the same
// name.
#include "FuzzCheck.h"
#include "host/net/clsXMLParser.h"

#include <cstddef>
#include <cstdint>

using ardovan::clsXMLParser;

namespace {

bool isXmlName(const QString& name) {
    if (name.isEmpty() || name.at(0).isDigit() || name.at(0) == QLatin1Char('-') ||
        name.at(0) == QLatin1Char('.'))
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.') && c != QLatin1Char(':'))
            return false;
    return true;
}

// Proper names, and no element inside one of the same name: the search for an end tag takes
// the first one it meets.
bool properNames(const ardovan::XMLCollection<ardovan::clsXMLNode>& nodes, QStringList outer = {}) {
    for (int i = 0; i < nodes.count(); ++i) {
        const ardovan::clsXMLNode& node = nodes.at(i);
        if (!isXmlName(node.Name()) || outer.contains(node.Name()) ||
            !properNames(node.Nodes(), outer + QStringList{node.Name()}))
            return false;
        for (int a = 0; a < node.Attributes().count(); ++a)
            if (!isXmlName(node.Attributes().at(a).Name))
                return false;
    }
    return true;
}

// Where two readings differ, or an empty text when they agree.
QString difference(const ardovan::XMLCollection<ardovan::clsXMLNode>& a,
                   const ardovan::XMLCollection<ardovan::clsXMLNode>& b, const QString& at) {
    if (a.count() != b.count())
        return at + QStringLiteral(": %1 elements, then %2").arg(a.count()).arg(b.count());
    for (int i = 0; i < a.count(); ++i) {
        const ardovan::clsXMLNode& x = a.at(i);
        const ardovan::clsXMLNode& y = b.at(i);
        const QString here = at + QLatin1Char('/') + x.Name();
        if (x.Name() != y.Name())
            return here + QStringLiteral(": name became ") + y.Name();
        if (x.Attributes().count() != y.Attributes().count())
            return here + QStringLiteral(": attributes");
        for (int k = 0; k < x.Attributes().count(); ++k)
            if (x.Attributes().at(k).Name != y.Attributes().at(k).Name ||
                x.Attributes().at(k).Value != y.Attributes().at(k).Value)
                return here + QStringLiteral(": attribute ") + x.Attributes().at(k).Name;
        if (x.Nodes().count() == 0 && x.Value() != y.Value())
            return here + QStringLiteral(": text '%1' became '%2'")
                              .arg(fuzz::show(x.Value()), fuzz::show(y.Value()));
        const QString inner = difference(x.Nodes(), y.Nodes(), here);
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    clsXMLParser parser;
    parser.setData(text);
    parser.Parse();
    if (parser.Nodes().count() == 0 || !properNames(parser.Nodes()))
        return 0;
    clsXMLParser again;
    parser.Create();
    again.setData(parser.Data());
    again.Parse();
    const QString differs = difference(parser.Nodes(), again.Nodes(), QString());
    FUZZ_CHECK(differs.isEmpty(),
               "parse -> create -> parse: " + differs + "\n" + fuzz::show(parser.Data()));
    return 0;
}
