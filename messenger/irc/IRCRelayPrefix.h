#pragma once

#include <QString>

namespace telvora {

struct IRCLine;

// What the server puts before every line it relays from us, ":nick!user@host ", as far as we
// know it, so that outgoing text can be cut to fit the 512 bytes of the relayed line.
//
// The nick is ours. The user name is the one the server showed us, else the one we sent with
// a "~" the server adds when it has no ident answer. The host is the one the server showed us
// (the welcome's "nick!user@host", any line of ours that comes back with our prefix, a
// displayed-host reply 396), else the host length the server announces (005 HOSTLEN), else 63
// bytes, the longest host name most servers keep. What we learnt is forgotten with the
// connection and when our user modes change (a cloak changes the host without telling us).
class IRCRelayPrefix {
public:
    static constexpr int DefaultHostBytes = 63;

    // A new connection: nothing learnt yet.
    void reset();
    // The user name of the USER line sent on this connection.
    void setSentUser(const QString& user) { m_sentUser = user; }
    // Learns from one line the server sent; `ownNick` is our nick when it arrived.
    void observe(const IRCLine& line, const QString& ownNick);

    // Bytes of ":nick!user@host " for the longer of the two nicks (a nick change may be on
    // its way). `nextUser` is the user name a USER line would carry now, which counts while the
    // server has not shown us ours.
    int bytes(const QString& nick, const QString& pendingNick, const QString& nextUser) const;

    QString knownUser() const { return m_user; }
    QString knownHost() const { return m_host; }
    int announcedHostBytes() const { return m_hostLen; }

private:
    void learn(const QString& user, const QString& host);

    QString m_sentUser;
    QString m_user;
    QString m_host;
    int m_hostLen = 0;
};

} // namespace telvora
