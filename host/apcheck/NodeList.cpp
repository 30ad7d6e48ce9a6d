/*
 * Turns the raw node-list file into access points. decode picks UTF-8 or Windows-1253 for the
 * bytes, and removeDoctype strips the first document-type declaration. read then parses the text
 * and walks the root's first child, taking each "item" child and its NAME, OWNER, IP and LOCATION
 * fields. isDottedAddress is the checker's quick address test.
 */
#include "host/apcheck/NodeList.h"

#include "host/net/clsXMLParser.h"
#include "platform/ui/Cp1253.h"

#include <QStringDecoder>

namespace ardovan {

QString NodeList::decode(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // The whole buffer is decoded in one call with a stateless decoder, so hasError covers the
    // entire file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    // A single invalid UTF-8 sequence anywhere sends the whole file down the Windows-1253 path,
    // one byte per character.
    if (!utf8.hasError())
        return text;
    QString greek;
    greek.reserve(view.size());
    for (const char byte : view) {
        const QChar c = platform::ui::Cp1253::toUnicode(static_cast<unsigned char>(byte));
        // A byte that the table maps to a null character becomes U+FFFD.
        greek += c.isNull() ? QChar(QChar::ReplacementCharacter) : c;
    }
    return greek;
}

QString NodeList::removeDoctype(const QString& text) {
    const qsizetype start = text.indexOf(QLatin1String("<!DOCTYPE "), 0, Qt::CaseInsensitive);
    if (start < 0)
        return text;
    // The declaration ends at the first ">" after it. For example, "a<!DOCTYPE x>b" becomes "ab".
    const qsizetype end = text.indexOf(QLatin1Char('>'), start);
    // An unterminated declaration leaves nothing worth reading behind it.
    if (end < 0)
        return text.left(start);
    return text.left(start) + text.mid(end + 1);
}

QList<AccessPoint> NodeList::read(const QString& text, bool* shapeOk) {
    QList<AccessPoint> points;
    if (shapeOk)
        *shapeOk = false;
    clsXMLParser parser;
    parser.setData(removeDoctype(text));
    parser.Parse();
    if (parser.Nodes().isEmpty())
        return points;
    const clsXMLNode& root = parser.Nodes().at(0);
    if (root.Nodes().isEmpty())
        return points;
    const clsXMLNode& list = root.Nodes().at(0);
    for (int i = 0; i < list.Nodes().count(); ++i) {
        const clsXMLNode& item = list.Nodes().at(i);
        // Children with any other name are skipped and leave no entry. This comparison is
        // case-sensitive.
        if (item.Name() != QLatin1String("item"))
            continue;
        AccessPoint point;
        for (int c = 0; c < item.Nodes().count(); ++c) {
            const clsXMLNode& field = item.Nodes().at(c);
            // Field names are compared in upper case, so "ip" and "Ip" match too. An unknown field
            // is ignored, and a repeated one keeps its last value.
            const QString name = field.Name().toUpper();
            if (name == QLatin1String("NAME")) {
                point.name = field.Value();
            } else if (name == QLatin1String("OWNER")) {
                point.owner = field.Value();
            } else if (name == QLatin1String("IP")) {
                point.ip = field.Value();
                // hasIp is set even when the IP value is empty; such a point then fails
                // isDottedAddress and is reported as invalid.
                point.hasIp = true;
            } else if (name == QLatin1String("LOCATION")) {
                point.location = field.Value();
            }
        }
        points << point;
    }
    if (shapeOk)
        *shapeOk = true;
    return points;
}

bool NodeList::isDottedAddress(const QString& address) {
    if (address.isEmpty() || address.count(QLatin1Char('.')) != 3)
        return false;
    for (const QChar c : address) {
        if (c != QLatin1Char('.') && c.unicode() > u'9')
            return false;
    }
    return true;
}

} // namespace ardovan
