// The access-point node list (servers.xml comes from a server anyone may run): any bytes are
// read without harm; a list written with our own escaping reads back as the same access
// points, whatever text their fields hold; and the quick address test passes only dotted
// texts of digits.
#include "FuzzCheck.h"
#include "host/apcheck/NodeList.h"

#include <cstddef>
#include <cstdint>

using ardovan::AccessPoint;
using ardovan::NodeList;

namespace {

QString escaped(const QString& text) {
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return out;
}

// Field text the list can carry: printable, no blank at either end (XML readers trim).
QString fieldText(const QString& raw) {
    QString out;
    for (const QChar c : raw) {
        if (c.isPrint() && !c.isSurrogate() && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
            out += c;
    }
    return out.trimmed();
}

bool samePoint(const AccessPoint& a, const AccessPoint& b) {
    return a.name == b.name && a.owner == b.owner && a.ip == b.ip && a.location == b.location &&
           a.hasIp == b.hasIp;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = NodeList::decode(bytes);
    bool shapeOk = false;
    const QList<AccessPoint> points = NodeList::read(text, &shapeOk);
    if (!shapeOk)
        FUZZ_CHECK(points.isEmpty(), "access points from a list without its shape");
    for (const AccessPoint& p : points) {
        if (!p.hasIp)
            FUZZ_CHECK(p.ip.isEmpty(), "an address on a point without one");
        if (NodeList::isDottedAddress(p.ip)) {
            FUZZ_CHECK(p.ip.count(QLatin1Char('.')) == 3, "a dotted address without three dots");
            for (const QChar c : p.ip)
                FUZZ_CHECK(c == QLatin1Char('.') || c.unicode() <= u'9',
                           "a dotted address with letters");
        }
    }

    // The input's text split into fields of a list we write ourselves.
    const QStringList pieces = QString::fromUtf8(bytes).split(QLatin1Char('|'));
    QList<AccessPoint> written;
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\r\n<servers><list>\r\n");
    for (qsizetype i = 0; i + 3 < pieces.size() && written.size() < 50; i += 4) {
        AccessPoint p;
        p.name = fieldText(pieces.at(i));
        p.owner = fieldText(pieces.at(i + 1));
        p.ip = fieldText(pieces.at(i + 2));
        p.location = fieldText(pieces.at(i + 3));
        p.hasIp = true;
        xml += QStringLiteral("<item><name>%1</name><owner>%2</owner><ip>%3</ip>"
                              "<location>%4</location></item>\r\n")
                   .arg(escaped(p.name), escaped(p.owner), escaped(p.ip), escaped(p.location));
        written << p;
    }
    xml += QStringLiteral("</list></servers>\r\n");
    bool ok = false;
    const QList<AccessPoint> back = NodeList::read(NodeList::decode(xml.toUtf8()), &ok);
    FUZZ_CHECK(ok, "our own list lost its shape");
    FUZZ_CHECK(back.size() == written.size(), "our own list lost or gained access points");
    for (qsizetype i = 0; i < back.size(); ++i)
        FUZZ_CHECK(samePoint(back.at(i), written.at(i)),
                   "an access point read back otherwise: " + fuzz::show(back.at(i).name) + " / " +
                       fuzz::show(written.at(i).name));
    return 0;
}
