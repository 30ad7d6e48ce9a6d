/*
 * Fills NetworkParams from three text files. The host name file is required, while resolv.conf and
 * the forwarding switch only add what they hold when they can be read.
 */
#include "platform/net/NetworkParams.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>

namespace platform::net {

namespace {

// Reads at most the first 64 KiB as UTF-8; true even for an empty file, false only when the file
// cannot be opened.
bool readText(const QString& path, QString* text) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Small files; a hostile one may not grow our memory without bound.
    *text = QString::fromUtf8(f.read(64 * 1024));
    return true;
}

} // namespace

quint32 NetworkParams::read(NetworkParams* params, const Paths& paths) {
    *params = NetworkParams();
    QString text;
    if (!readText(paths.hostName, &text))
        return NoData;
    params->hostName = text.trimmed();

    // Blank lines and lines starting with '#' or ';' are skipped. A later "domain" line replaces
    // an earlier one, while only the first "search" line counts, and only its first name.
    if (readText(paths.resolvConf, &text)) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        QString search;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString t = line.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')) || t.startsWith(QLatin1Char(';')))
                continue;
            const QStringList f = t.split(blanks);
            if (f.size() < 2)
                continue;
            if (f.at(0) == QLatin1String("nameserver")) {
                // An IPv6 server may carry its interface ("fe80::1%eth0"); the address is kept.
                const QHostAddress a(f.at(1));
                if (!a.isNull())
                    params->dnsServers << f.at(1);
            } else if (f.at(0) == QLatin1String("domain")) {
                params->domainName = f.at(1);
            } else if (f.at(0) == QLatin1String("search") && search.isEmpty()) {
                search = f.at(1);
            }
        }
        // With no domain line, "search a.example b.example" gives domainName "a.example".
        if (params->domainName.isEmpty())
            params->domainName = search;
    }

    // Forwarding is on only when the switch reads exactly "1" after trimming.
    if (readText(paths.ipForward, &text))
        params->enableRouting = text.trimmed() == QLatin1String("1");
    return Success;
}

} // namespace platform::net
