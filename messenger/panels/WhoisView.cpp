/*
 * Turns a WHOIS result's field list into the texts the information window shows, and splits the
 * "UL:" real-name form into a location and an access point.
 */
#include "messenger/panels/WhoisView.h"

namespace telvora {

WhoisView WhoisView::fromFields(const QString& nick, const QStringList& info) {
    const auto field = [&info](int i) { return i < info.size() ? info.at(i) : QString(); };
    WhoisView v;
    v.address = field(1);
    v.nick = nick;
    // The appended "@" guarantees a second part. So "UL:north.city" gives an empty access point,
    // and "UL:north.city@ap5" gives "ap5".
    const QStringList parts = (field(2) + QLatin1Char('@')).split(QLatin1Char('@'));
    if (parts.at(0).startsWith(QLatin1String("UL:"))) {
        v.location = QString(parts.at(0)).remove(QStringLiteral("UL:"));
        v.accessPoint = parts.value(1);
    } else {
        v.location = v.accessPoint = QStringLiteral("(Unknown)");
        v.nick += QStringLiteral(" (") + field(2) + QLatin1Char(')');
    }
    v.channels = field(3);
    v.server = field(4);
    v.away = field(5);
    v.idle = field(6) + QStringLiteral(" sec");
    v.signon = field(7) + QStringLiteral(" sec");
    v.type = field(8);
    return v;
}

} // namespace telvora
