/*
 * Tests clsXMLParser, clsXMLNode, XMLEscape and XMLUnescape. setData supplies the text, Parse
 * builds a tree of nodes held in keyed collections, Value keeps whatever could not be parsed, and
 * Create writes the tree back into Data. Parse errors travel through Qt's message handler, which
 * ErrorLog captures so tests can count them. Behaviour is pinned by table cases, and the faster
 * routines are compared with simple reference forms on texts from a fixed pseudo-random generator.
 * The generator covers block removal, one-pass unescaping, and finding closing tags wherever they
 * fall against the scanner's eight-character steps.
 */
#include "host/net/clsXMLParser.h"
#include "host/net/nodecheckModule1.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>
#include <utility>

using ardovan::clsXMLNode;
using ardovan::clsXMLParser;
using ardovan::XMLCollection;
using namespace ardovan::nodecheckModule1;

namespace {

// Collects what the error hook reports while it lives.
class ErrorLog {
public:
    // The comma operator first points s_current at this log and then installs the handler, keeping
    // the previous handler so it can be restored.
    ErrorLog() { s_current = this, m_previous = qInstallMessageHandler(&ErrorLog::handler); }
    ~ErrorLog() {
        // Restores the previous handler before s_current is cleared. Because s_current is a single
        // static pointer, only the most recently built log receives lines.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines;

private:
    // Every message type is collected, not only errors.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (s_current)
            s_current->lines << text;
    }
    static inline ErrorLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A tree as one line: name, [attributes], (own text), {children}; "~" marks an element that
// carries no key because an earlier sibling of its name has it.
QString dump(const XMLCollection<clsXMLNode>& nodes, bool trimValues = false) {
    QStringList parts;
    for (int i = 0; i < nodes.count(); ++i) {
        const clsXMLNode& n = nodes.at(i);
        // An empty key at position i marks an element that is reachable only by index, which dump
        // prints with "~".
        QString s = (nodes.keyAt(i).isEmpty() ? QStringLiteral("~") : QString()) + n.Name();
        QStringList attributes;
        for (int a = 0; a < n.Attributes().count(); ++a)
            attributes << n.Attributes().at(a).Name + QLatin1Char('=') + n.Attributes().at(a).Value;
        if (!attributes.isEmpty())
            s += QLatin1Char('[') + attributes.join(QLatin1Char(',')) + QLatin1Char(']');
        // Trimming lets a round-trip comparison ignore the line breaks that Create inserts, which
        // come back as whitespace-only own text.
        const QString value = trimValues ? n.Value().trimmed() : n.Value();
        if (!value.isEmpty())
            s += QLatin1Char('(') + value + QLatin1Char(')');
        if (!n.Nodes().isEmpty())
            s += QLatin1Char('{') + dump(n.Nodes(), trimValues) + QLatin1Char('}');
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

TEST(XMLParser, DocumentsBecomeTheseTrees) {
    struct Case {
        const char* name;
        QString document;
        QString tree;
        // Unparsed trailing text, for example "2<c>3</c>" when the last element has no closing
        // tag.
        QString rest; // the parser's Value
        int errors;
    };
    const std::vector<Case> cases = {
        {"two children of one name, only the first keyed",
         QStringLiteral("<a><b>1</b><b>2</b></a>"), QStringLiteral("a{b(1) ~b(2)}"), QString(), 0},
        {"an element inside one of its own name closes early", QStringLiteral("<a><a>x</a></a>"),
         QStringLiteral("a(x)"), QString(), 0},
        {"empty element with a quoted and an unquoted attribute",
         QStringLiteral("<e x=\"1\" y=2/>"), QStringLiteral("e[x=1,y=2]"), QString(), 0},
        {"quoted value with blanks and entities, blank before the slash",
         QStringLiteral("<e t=\"a b &amp; c\" u='v' />"), QStringLiteral("e[t=a b & c,u='v']"),
         QString(), 0},
        {"comment inside content", QStringLiteral("<a>t<!-- <b>no</b> -->ext</a>"),
         QStringLiteral("a(text)"), QString(), 0},
        {"unterminated comment removes the rest", QStringLiteral("<a>1</a><!-- <b>2</b>"),
         QStringLiteral("a(1)"), QString(), 0},
        {"a cut that makes a new comment mark", QStringLiteral("<a>1</a><!<!-- x -->-- <b>2</b>"),
         QStringLiteral("a(1)"), QString(), 0},
        {"processing instructions go too",
         QStringLiteral("<?xml version=\"1.0\"?>\r\n<r><?pi x?><i/></r>\r\n"),
         QStringLiteral("r{i}"), QStringLiteral("\r\n"), 0},
        {"escaped ampersand resolves once, numeric references stay",
         QStringLiteral("<a>&amp;lt; &#65; &lt;&quot;&apos;&gt;</a>"),
         QStringLiteral("a(&lt; &#65; <\"'>)"), QString(), 0},
        {"missing closing tag ends the parse", QStringLiteral("<a>1</a><b>2<c>3</c>"),
         QStringLiteral("a(1)"), QStringLiteral("2<c>3</c>"), 0},
        {"missing > ends the parse", QStringLiteral("<a>1</a>tail <b"), QStringLiteral("a(1)"),
         QStringLiteral("tail <b"), 0},
        {"own text is what follows the last child",
         QStringLiteral("<a>before<b>1</b>mid<c/>after</a>"), QStringLiteral("a(after){b(1) c}"),
         QString(), 0},
        {"a child without its closing tag is dropped, the rest is text",
         QStringLiteral("<a><b>1</b><c>2</a>"), QStringLiteral("a(2){b(1)}"), QString(), 0},
        {"a closing tag that only starts like the name's does not close it",
         QStringLiteral("<a><ab>1</ab></a b></ax>2</a>"), QStringLiteral("a(</ax>2){ab(1)}"),
         QString(), 0},
        {"an element without a name closes at the first </> and carries no key",
         QStringLiteral("<>1</>2"), QStringLiteral("~(1)"), QStringLiteral("2"), 0},
        {"a repeated attribute drops the rest", QStringLiteral("<e a=1 A=2 b=3/>"),
         QStringLiteral("e[a=1]"), QString(), 1},
        {"node list",
         QStringLiteral("<rss>\r\n <channel>\r\n  <item><NAME>n1</NAME><IP>10.0.0.1</IP>"
                        "</item>\r\n  <item><NAME>n2</NAME></item>\r\n </channel>\r\n</rss>"),
         QStringLiteral("rss(\r\n){channel(\r\n ){item{NAME(n1) IP(10.0.0.1)} ~item{NAME(n2)}}}"),
         QString(), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh log and parser for each case keep error counts and state from carrying over.
        ErrorLog errors;
        clsXMLParser p;
        p.setData(k.document);
        p.Parse();
        EXPECT_EQ(dump(p.Nodes()), k.tree);
        EXPECT_EQ(p.Value(), k.rest);
        EXPECT_EQ(errors.lines.size(), k.errors)
            << errors.lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(XMLParser, KeysFindTheFirstElementOfAName) {
    clsXMLParser p;
    p.setData(QStringLiteral("<a><b>1</b><b x=\"y\">2</b></a><z/>"));
    p.Parse();
    // Exists on the parser looks only at top-level keys and ignores case, so "Z" matches and the
    // nested "b" does not.
    EXPECT_TRUE(p.Exists(QStringLiteral("a")));
    EXPECT_TRUE(p.Exists(QStringLiteral("Z")));
    EXPECT_FALSE(p.Exists(QStringLiteral("b")));
    const clsXMLNode* a = p.Nodes().item(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Nodes().item(QStringLiteral("b"))->Value(), QStringLiteral("1"));
    // With 0 the second argument looks among child elements, and with 1 among attributes: "b" is a
    // child of a, and "x" is an attribute of the second b.
    EXPECT_TRUE(a->Exists(QStringLiteral("b"), 0));
    EXPECT_FALSE(a->Exists(QStringLiteral("b"), 1));
    EXPECT_TRUE(a->Nodes().at(1).Exists(QStringLiteral("x"), 1));
    // Clear empties both the tree and the stored text.
    p.Clear();
    EXPECT_EQ(p.Nodes().count(), 0);
    EXPECT_EQ(p.Data(), QString());
}

TEST(XMLParser, ReparsingANodeReplacesItsChildren) {
    clsXMLNode n;
    // setName parses attributes out of the name text, and setValue parses child elements out of
    // the value.
    n.setName(QStringLiteral("n a=1"));
    n.setValue(QStringLiteral("<b>1</b>text"));
    n.setValue(QStringLiteral("<c>2</c>"));
    EXPECT_EQ(n.Nodes().count(), 1);
    EXPECT_EQ(n.Nodes().at(0).Name(), QStringLiteral("c"));
    // "<c>2</c>" leaves no text behind its child, so the own text "text" from the earlier setValue
    // is kept.
    EXPECT_EQ(n.Value(), QStringLiteral("text")); // no leftover: the old text stays
    n.setName(QStringLiteral("n"));
    EXPECT_EQ(n.Attributes().count(), 0);
}

TEST(XMLParser, DeepNestingIsCutOffWithAnError) {
    // 2000 levels is well past MaxDepth, so the cut-off is reached.
    const int depth = 2000;
    QString doc;
    for (int i = 0; i < depth; ++i)
        doc += QStringLiteral("<e%1>").arg(i);
    doc += QStringLiteral("x");
    for (int i = depth - 1; i >= 0; --i)
        doc += QStringLiteral("</e%1>").arg(i);
    ErrorLog errors;
    clsXMLParser p;
    p.setData(doc);
    p.Parse();
    ASSERT_EQ(p.Nodes().count(), 1);
    int levels = 0;
    // Walks down through the first child at each level until an element has no children, counting
    // the levels.
    for (const clsXMLNode* n = &p.Nodes().at(0); n;
         n = n->Nodes().isEmpty() ? nullptr : &n->Nodes().at(0))
        ++levels;
    // The tree stops at exactly MaxDepth levels, and only one error is reported for the whole cut.
    EXPECT_EQ(levels, clsXMLNode::MaxDepth);
    EXPECT_EQ(errors.lines.size(), 1);
}

TEST(XMLParser, CreateWritesTheTreeBackAndReadsTheSame) {
    clsXMLParser p;
    p.setData(QStringLiteral(
        "<list kind=\"a &amp; b\" n=2><item><NAME>x &lt; y</NAME><IP>10.0.0.1</IP>"
        "</item><item><NAME>it's \"q\"</NAME></item><empty/></list><second>2</second>"));
    p.Parse();
    // The writer's line breaks come back as blank own text; the structure is the same.
    const QString tree = dump(p.Nodes(), true);
    p.Create();
    // Every attribute value is quoted (n=2 becomes n="2"), text and attributes are re-escaped
    // including ' and ", an empty element becomes an open and close pair, and a CRLF follows every
    // closing tag.
    EXPECT_EQ(p.Data(),
              QStringLiteral(
                  "<list kind=\"a &amp; b\" n=\"2\"><item><NAME>x &lt; y</NAME>\r\n"
                  "<IP>10.0.0.1</IP>\r\n</item>\r\n<item><NAME>it&apos;s &quot;q&quot;"
                  "</NAME>\r\n</item>\r\n<empty></empty>\r\n</list>\r\n<second>2</second>\r\n"));
    clsXMLParser again;
    again.setData(p.Data());
    again.Parse();
    // Parsing the written text again gives the same structure once own text is trimmed.
    EXPECT_EQ(dump(again.Nodes(), true), tree);

    clsXMLParser empty;
    empty.setData(QStringLiteral("kept"));
    // With no nodes, Create leaves Data as it was.
    empty.Create();
    EXPECT_EQ(empty.Data(), QStringLiteral("kept"));
}

TEST(XMLParser, EscapeAndUnescape) {
    // & is escaped first, so the existing "&lt;" becomes "&amp;lt;" instead of staying an entity.
    EXPECT_EQ(XMLEscape(QStringLiteral("a&b<c>\"d'&lt;")),
              QStringLiteral("a&amp;b&lt;c&gt;&quot;d&apos;&amp;lt;"));
    EXPECT_EQ(XMLUnescape(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
    EXPECT_EQ(XMLUnescape(QStringLiteral("&#65;&lt;")), QStringLiteral("&#65;<"));
    // Without a closing ";", "&amp" is not an entity and stays as written.
    EXPECT_EQ(XMLUnescape(QStringLiteral("a &amp b")), QStringLiteral("a &amp b")); // no ";"
    const QString sample = QStringLiteral("x & <y> \"z\" 'w' &amp;");
    EXPECT_EQ(XMLUnescape(XMLEscape(sample)), sample);
}

TEST(XMLParser, BlockRemovalMatchesRepeatedFirstMatchRemoval) {
    // The obvious quadratic form, as reference.
    const auto reference = [](QString text, const QString& open, const QString& close) {
        for (;;) {
            const qsizetype start = text.indexOf(open);
            if (start < 0)
                return text;
            const qsizetype end = text.indexOf(close, start);
            text = end < 0 ? text.left(start) : text.left(start) + text.mid(end + close.size());
        }
    };
    const QStringList samples = {
        QStringLiteral("a<!--b-->c<!--d-->e"), QStringLiteral("<!-->x"),
        QStringLiteral("<!<!--1-->--2-->3"),   QStringLiteral("<<!--1-->!--2-->3<!--"),
        QStringLiteral("<!-<!--1-->-2-->3"),   QStringLiteral("<?a?><?><?\?>x<?"),
        QStringLiteral("<<?\?>?x?>y"),         QStringLiteral("plain"),
    };
    for (const QString& s : samples) {
        EXPECT_EQ(clsXMLParser::removeBlocks(s, u"<!--", u"-->"),
                  reference(s, QStringLiteral("<!--"), QStringLiteral("-->")))
            << s.toStdString();
        EXPECT_EQ(clsXMLParser::removeBlocks(s, u"<?", u"?>"),
                  reference(s, QStringLiteral("<?"), QStringLiteral("?>")))
            << s.toStdString();
    }
}

// Texts drawn from a few characters, so that the marks and entities looked for, their pieces
// and their overlaps turn up often.
QStringList drawnTexts(const char* alphabet, int count, int longest, quint32 seed) {
    QStringList out;
    const qsizetype letters = qsizetype(std::strlen(alphabet));
    for (int i = 0; i < count; ++i) {
        // A linear congruential step with fixed constants. The bits from 16 up are used because
        // the low bits of this generator repeat with short periods. The same seed always yields
        // the same list.
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 0 to longest inclusive, so empty texts are drawn too.
        const int length = int((seed >> 16) % quint32(longest + 1));
        QString text;
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            text += QLatin1Char(alphabet[(seed >> 16) % quint32(letters)]);
        }
        out << text;
    }
    return out;
}

TEST(XMLParser, BlockRemovalGivesTheSameOnAnOwnAndOnASharedText) {
    const auto reference = [](QString text, const QString& open, const QString& close) {
        for (;;) {
            const qsizetype start = text.indexOf(open);
            if (start < 0)
                return text;
            const qsizetype end = text.indexOf(close, start);
            text = end < 0 ? text.left(start) : text.left(start) + text.mid(end + close.size());
        }
    };
    for (const QString& s : drawnTexts("<!-?>x", 3000, 30, 47)) {
        for (const auto& [open, close] : {std::pair{QStringLiteral("<!--"), QStringLiteral("-->")},
                                          std::pair{QStringLiteral("<?"), QStringLiteral("?>")}}) {
            const QString expected = reference(s, open, close);
            // A text shared with the caller is copied without what goes; the caller's stays.
            const QString shared = s;
            EXPECT_EQ(clsXMLParser::removeBlocks(shared, open, close), expected) << s.toStdString();
            EXPECT_EQ(shared, s);
            // A text of its own is cut down where it stands.
            QString own = s;
            // detach gives own a buffer of its own, so the rvalue call can cut it in place.
            own.detach();
            EXPECT_EQ(clsXMLParser::removeBlocks(std::move(own), open, close), expected)
                << s.toStdString();
        }
    }
}

TEST(XMLParser, UnescapeInOnePassDoesWhatTheFiveReplacementsDo) {
    const auto reference = [](QString text) {
        // &amp; is replaced last, so "&amp;lt;" ends as "&lt;" and not "<"; the one-pass version
        // must give the same result, including on overlapping pieces.
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return text;
    };
    for (const QString& s : drawnTexts("&ltg;ampquos", 5000, 24, 11)) {
        EXPECT_EQ(XMLUnescape(s), reference(s)) << s.toStdString();
        // The QStringView overload must agree with the QString one.
        EXPECT_EQ(XMLUnescape(QStringView(s)), reference(s)) << s.toStdString();
    }
}

// Closing tags are found eight characters at a time: wherever one stands against those steps
// and the end of the text, and whatever nearly matches before it, the element ends there.
// (The near matches inside are read as elements of their own; only the end matters here.)
TEST(XMLParser, ClosingTagsAreFoundWhereverTheyStand) {
    for (int pad = 0; pad < 20; ++pad) {
        for (const QString& name :
             {QStringLiteral("a"), QStringLiteral("item"), QStringLiteral("LOCATION")}) {
            // For "item" the decoys are "</itemx></ite></ item>". For "a", name.left(0) gives the
            // nameless "</>".
            const QString decoys = QStringLiteral("</") + name + QStringLiteral("x></") +
                                   name.left(name.size() - 1) + QStringLiteral("></ ") + name +
                                   QStringLiteral(">");
            // pad from 0 to 19 and tail from 0 to 9 shift the real closing tag across the
            // eight-character steps and toward the end of the text.
            const QString text = QString(pad, QLatin1Char('x')) + decoys;
            for (int tail = 0; tail < 10; ++tail) {
                clsXMLParser p;
                p.setData(QStringLiteral("<") + name + QStringLiteral(">") + text +
                          QStringLiteral("</") + name + QStringLiteral(">") +
                          QString(tail, QLatin1Char('y')));
                p.Parse();
                // What follows the element is what stood behind its real closing tag.
                ASSERT_EQ(p.Nodes().count(), 1) << pad << " " << tail;
                EXPECT_EQ(p.Nodes().at(0).Name(), name);
                EXPECT_EQ(p.Value(), QString(tail, QLatin1Char('y'))) << pad << " " << tail;
            }
        }
    }
}

} // namespace

// Short names and values are shared between nodes up to a limit; past it (and for the same
// short texts met in a different order) every node must still read back exactly what it holds.
TEST(XMLParser, ManyDistinctShortTextsReadBackExactly) {
    QString doc = QStringLiteral("<list>");
    for (int i = 0; i < 2000; ++i) {
        // Names and values of equal length and equal end letters, so the look-up's shortcut
        // slots collide all the time.
        doc += QStringLiteral("<n%1a k%1=\"v%1\">w%1z</n%1a> \r\n").arg(i, 4, 10, QLatin1Char('0'));
    }
    doc += QStringLiteral("</list>");
    clsXMLParser p;
    p.setData(doc);
    p.Parse();
    ASSERT_EQ(p.Nodes().count(), 1);
    const XMLCollection<clsXMLNode>& items = p.Nodes().at(0).Nodes();
    ASSERT_EQ(items.count(), 2000);
    for (int i = 0; i < 2000; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        const clsXMLNode& node = items.at(i);
        ASSERT_EQ(node.Name(), QStringLiteral("n%1a").arg(n));
        ASSERT_EQ(node.Value(), QStringLiteral("w%1z").arg(n));
        ASSERT_EQ(node.Attributes().count(), 1);
        ASSERT_EQ(node.Attributes().at(0).Value, QStringLiteral("v%1").arg(n));
        // Key look-up ignores case, so the upper-case form of each name finds its node.
        ASSERT_TRUE(items.contains(QStringLiteral("N%1A").arg(n)));
    }
    // Own text is whatever follows the last child, here the final " \r\n".
    EXPECT_EQ(p.Nodes().at(0).Value(), QStringLiteral(" \r\n"));
}
