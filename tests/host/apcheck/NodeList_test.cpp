/*
 * Tests NodeList, which reads access points from a node list. It removes a document type
 * declaration, takes the root's first child as the list, and reads each item element's name,
 * owner, ip and location children. It also decodes list files and checks dotted addresses. The
 * rows helper flattens points to text, so a whole result compares in one expectation.
 */
#include "host/apcheck/NodeList.h"

#include <gtest/gtest.h>

#include <QStringList>

using ardovan::AccessPoint;
using ardovan::NodeList;

namespace {

// Each access point as "name|owner|ip|location".
QStringList rows(const QList<AccessPoint>& points) {
    QStringList out;
    for (const AccessPoint& p : points)
        out << QStringList{p.name, p.owner, p.ip, p.location}.join(QLatin1Char('|'));
    return out;
}

// shapeOk reports whether a root with a list child was found; a proper shape with no items still
// reads as true.
TEST(NodeList, ListsReadAsTheseAccessPoints) {
    struct Case {
        const char* what;
        QString text;
        QStringList expected;
        bool shapeOk;
    };
    const QList<Case> cases = {
        {"the usual list",
         QStringLiteral("<?xml version=\"1.0\"?><rss><channel><title>APs</title>"
                        "<item><name>Hill</name><owner>ann</owner><ip>10.1.1.1</ip>"
                        "<location>North</location></item>"
                        "<item><name>Port</name><ip>10.1.1.2</ip></item></channel></rss>"),
         {"Hill|ann|10.1.1.1|North", "Port||10.1.1.2|"},
         true},
        // The declaration would otherwise be read as the root; comments vanish; field names
        // compare in any case, "item" only exactly; entities are resolved once.
        {"doctype, comments, letter case and entities",
         QStringLiteral(
             "<!doctype rss PUBLIC \"-//x//EN\" \"x.dtd\">\n<rss><!-- a comment -->"
             "<channel><ITEM><NAME>skipped</NAME></ITEM>"
             "<item><Name>Tom &amp; Jerry&apos;s</Name><OWNER>&lt;b&gt;bob&lt;/b&gt;</OWNER>"
             "<iP>10.0.0.9</iP><LoCaTiOn>A &amp;amp; B</LoCaTiOn><extra>x</extra></item>"
             "</channel></rss>"),
         {"Tom & Jerry's|<b>bob</b>|10.0.0.9|A &amp; B"},
         true},
        {"an item without IP child",
         QStringLiteral("<r><l><item><name>n</name></item></l></r>"),
         {"n|||"},
         true},
        {"an empty IP child still counts as one",
         QStringLiteral("<r><l><item><ip></ip></item></l></r>"),
         {"|||"},
         true},
        {"only the root's first child is the list",
         QStringLiteral("<r><a><item><name>1</name></item></a><b><item><name>2</name></item>"
                        "</b></r>"),
         {"1|||"},
         true},
        {"no root", QStringLiteral("just text"), {}, false},
        {"a root without a list", QStringLiteral("<r>text</r>"), {}, false},
        // An unterminated declaration leaves nothing to read.
        {"unterminated doctype", QStringLiteral("<r><l><item/></l></r><!DOCTYPE x"), {"|||"}, true},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of the expected value, so the check fails unless read writes the
        // flag.
        bool shapeOk = !c.shapeOk;
        const QList<AccessPoint> points = NodeList::read(c.text, &shapeOk);
        EXPECT_EQ(rows(points), c.expected) << c.what;
        EXPECT_EQ(shapeOk, c.shapeOk) << c.what;
    }
}

TEST(NodeList, ItemsWithoutAnIpChildAreMarked) {
    // hasIp tells whether an item had an ip child at all, even an empty one.
    const QList<AccessPoint> points = NodeList::read(
        QStringLiteral("<r><l><item><name>a</name></item><item><ip/></item></l></r>"));
    ASSERT_EQ(points.size(), 2);
    EXPECT_FALSE(points.at(0).hasIp);
    EXPECT_TRUE(points.at(1).hasIp);
}

TEST(NodeList, DoctypeIsCutToItsFirstClosingBracket) {
    // Only the first declaration goes, found in any letter case and cut at its first '>'; a
    // keyword run straight into its name is left alone.
    EXPECT_EQ(NodeList::removeDoctype(QStringLiteral("a<!DocType x>b<!DOCTYPE y>c")),
              QStringLiteral("ab<!DOCTYPE y>c"));
    EXPECT_EQ(NodeList::removeDoctype(QStringLiteral("<!DOCTYPEx>")),
              QStringLiteral("<!DOCTYPEx>"));
    EXPECT_EQ(NodeList::removeDoctype(QStringLiteral("none")), QStringLiteral("none"));
}

TEST(NodeList, FilesDecodeAsUtf8ElseAsTheGreekCodePage) {
    // A UTF-8 byte order mark is dropped and the rest is decoded as UTF-8.
    EXPECT_EQ(NodeList::decode(QByteArray("\xEF\xBB\xBF<a>\xCE\xB1</a>")),
              QStringLiteral("<a>α</a>"));
    // 0xE1 alone is no UTF-8; in Windows-1253 it is alpha.
    EXPECT_EQ(NodeList::decode(QByteArray("<a>\xE1</a>")), QStringLiteral("<a>α</a>"));
    // Empty input gives a null string.
    EXPECT_EQ(NodeList::decode(QByteArray()), QString());
}

TEST(NodeList, DottedAddressCheck) {
    struct Case {
        const char* address;
        bool accepted;
    };
    // As these cases show, an address passes with exactly three dots and no letter or ':'. Blanks,
    // hyphens and values above 255 therefore pass.
    const Case cases[] = {
        {"10.0.0.1", true},   {"1.2.3", false},   // two dots
        {"1.2.3.4.5", false},                     // four dots
        {"10.0.a.1", false},                      // a letter
        {"", false},          {"1.2.3. 4", true}, // a blank passes; the echo refuses it later
        {"1.2.3.-4", true},                       // so does a hyphen
        {"999.0.0.1", true},                      // values are not checked here
        {"10:0.0.1", false},                      // ":" is above "9"
    };
    for (const Case& c : cases)
        EXPECT_EQ(NodeList::isDottedAddress(QString::fromUtf8(c.address)), c.accepted) << c.address;
}

} // namespace
