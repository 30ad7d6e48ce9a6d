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
    QString out = text;
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

void ReportError(long Number, const QString& Description, const QString& Source, long Line) {
    qWarning("%s: error %ld: %s (line %ld)", qPrintable(Source), Number, qPrintable(Description),
             Line);
}

} // namespace ardovan::nodecheckModule1
