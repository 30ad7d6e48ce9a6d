#include "host/net/nodecheckModule1.h"

#include <QtGlobal>

namespace ardovan::nodecheckModule1 {

QString XMLEscape(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    out.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return out;
}

QString XMLUnescape(const QString& text) {
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp < 0 || text.indexOf(QLatin1Char(';'), amp + 1) < 0)
        return text;
    return XMLUnescape(QStringView(text));
}

// One pass does what the five replacements in a row do: the entities cannot overlap (each
// runs from its "&" to its ";" and holds neither inside), the characters the first four give
// back cannot form "&amp;", and the "&" the last one gives back is not looked at again.
QString XMLUnescape(QStringView text) {
    static constexpr struct {
        QStringView entity;
        QChar character;
    } Entities[] = {{u"&lt;", QLatin1Char('<')},
                    {u"&gt;", QLatin1Char('>')},
                    {u"&quot;", QLatin1Char('"')},
                    {u"&apos;", QLatin1Char('\'')},
                    {u"&amp;", QLatin1Char('&')}};
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        for (const auto& e : Entities) {
            if (i + e.entity.size() > text.size())
                continue;
            qsizetype k = 1;
            while (k < e.entity.size() && text[i + k] == e.entity[k])
                ++k;
            if (k == e.entity.size()) {
                out += text.mid(copied, i - copied);
                out += e.character;
                i += e.entity.size() - 1;
                copied = i + 1;
                break;
            }
        }
    }
    out += text.mid(copied);
    return out;
}

void ReportError(long Number, const QString& Description, const QString& Source, long Line) {
    qWarning("%s: error %ld: %s (line %ld)", qPrintable(Source), Number, qPrintable(Description),
             Line);
}

} // namespace ardovan::nodecheckModule1
