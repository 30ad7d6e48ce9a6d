#include "host/devforms/ValuesFile.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ardovan {

namespace {

// Control characters other than tab and line breaks cannot stand in an XML document: a pasted
// one is dropped rather than making a file nobody can read back.
QString xmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            if (c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                out += c;
    return out;
}

} // namespace

QString ValuesFile::Document::child(const QString& name) const {
    for (const auto& field : children)
        if (field.first == name)
            return field.second.isNull() ? QStringLiteral("") : field.second;
    return {};
}

ValuesFile::Document ValuesFile::load(const QString& path) {
    Document doc;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return doc;
    // A hand-edited file is small; a huge one is not ours.
    if (f.size() > 1024 * 1024)
        return doc;
    QXmlStreamReader xml(&f);
    Fields children;
    int depth = 0;
    QString current;
    QString text;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1)
                sawRoot = true;
            else if (depth == 2) {
                current = xml.name().toString();
                text = QStringLiteral("");
            }
        } else if (token == QXmlStreamReader::Characters && depth >= 2) {
            text += xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                children.append({current, text});
            --depth;
        }
    }
    // The whole document must be well-formed, as the DOM loader wants it.
    if (xml.hasError() || !sawRoot)
        return doc;
    doc.hasRoot = true;
    doc.children = children;
    return doc;
}

bool ValuesFile::save(const QString& path, const Fields& fields) {
    QString body;
    QXmlStreamWriter xml(&body);
    xml.writeStartElement(QStringLiteral("Values"));
    for (const auto& field : fields)
        xml.writeTextElement(field.first, xmlText(field.second));
    xml.writeEndElement();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body.toUtf8() +
            QByteArrayLiteral("\r\n"));
    return f.commit();
}

} // namespace ardovan
