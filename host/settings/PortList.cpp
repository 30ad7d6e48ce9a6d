#include "host/settings/PortList.h"

#include <QFile>
#include <QSaveFile>

namespace ardovan {

QStringList PortList::parse(const QString& text) {
    QStringList entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        QString entry = line;
        entry.replace(QStringLiteral(" = "), QStringLiteral("\t"));
        entries << entry;
    }
    return entries;
}

QString PortList::serialize(const QStringList& entries) {
    QString text;
    for (const QString& entry : entries) {
        QString line = entry;
        line.replace(QLatin1Char('\t'), QStringLiteral(" = "));
        // A Tab beside an "=" of the text would run into its neighbours ("80 =\t= x" written
        // "80 = = = x" reads back as "80\t=\tx"): such an entry keeps its Tabs, which read back
        // as they are.
        if (parse(line) != QStringList{entry})
            line = entry;
        text += line + QStringLiteral("\r\n");
    }
    return text;
}

QStringList PortList::read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return parse(QString::fromUtf8(f.readAll()));
}

bool PortList::write(const QString& path, const QStringList& entries) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(serialize(entries).toUtf8());
    return f.commit();
}

void PortList::split(const QString& entry, QString* port, QString* description) {
    const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
    *port = tab < 0 ? entry : entry.left(tab);
    *description = tab < 0 ? QString() : entry.mid(tab + 1);
}

} // namespace ardovan
