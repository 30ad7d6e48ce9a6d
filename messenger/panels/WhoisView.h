#pragma once

#include <QString>
#include <QStringList>

namespace telvora {

// What the user information window shows of a WHOIS result (nick, host, real name, channels,
// server, away text, idle seconds, sign-on time, user type): the location and access point come
// from the "UL:" real-name form ("UL:north.city@ap5"); any other real name is shown after the
// nick. The nick is the one asked about: the result's first field is the user name the server
// gives ("~peer"). Missing fields of a short result show as empty.
struct WhoisView {
    QString nick, location, accessPoint, address, channels, server, idle, signon, type, away;

    static WhoisView fromFields(const QString& nick, const QStringList& info);
};

} // namespace telvora
