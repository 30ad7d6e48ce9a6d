/*
 * Works out how many bytes the server's ":nick!user@host " prefix takes on lines it relays from
 * us. observe() learns the user and host from the welcome 001, from 396 and from any line of ours
 * that comes back with our prefix, and takes the host length from 005 HOSTLEN. A MODE on our own
 * nick forgets the host. bytes() fills whatever is still unknown from the user name we sent, the
 * announced host length, or DefaultHostBytes.
 */
#include "messenger/irc/IRCRelayPrefix.h"

#include "messenger/irc/IRCLine.h"
#include "messenger/irc/IRCTextSplit.h"

#include <algorithm>

#include <QRegularExpression>

namespace telvora {

void IRCRelayPrefix::reset() {
    m_sentUser.clear();
    m_user.clear();
    m_host.clear();
    m_hostLen = 0;
}

// Both parts or nothing: a prefix lacking one keeps what was learnt before.
void IRCRelayPrefix::learn(const QString& user, const QString& host) {
    if (user.isEmpty() || host.isEmpty())
        return;
    m_user = user;
    m_host = host;
}

void IRCRelayPrefix::observe(const IRCLine& line, const QString& ownNick) {
    if (line.Numeric) {
        switch (line.Number) {
        case 1: {
            // "Welcome to the Internet Relay Network nick!user@host"
            const QString mask = line.Tailing.section(QLatin1Char(' '), -1);
            const qsizetype bang = mask.indexOf(QLatin1Char('!'));
            const qsizetype at = mask.indexOf(QLatin1Char('@'), bang + 1);
            if (bang > 0 && at > bang + 1)
                learn(mask.mid(bang + 1, at - bang - 1), mask.mid(at + 1));
            break;
        }
        case 5: {
            // Tokens may hold ":" (CHANLIMIT=#:10), so the whole rest is searched.
            static const QRegularExpression hostLen(QStringLiteral("(?:^| )HOSTLEN=(\\d{1,4})\\b"));
            const auto m = hostLen.match(line.Rest);
            if (m.hasMatch())
                m_hostLen = m.captured(1).toInt();
            break;
        }
        case 396:
            // Our displayed host changed.
            if (!line.param(1).isEmpty())
                m_host = line.param(1);
            break;
        default:
            break;
        }
        return;
    }
    if (!IRCLine::sameNick(line.Nick, ownNick))
        return;
    // With the host cleared, bytes() falls back to HOSTLEN or 63 until the server shows it again.
    if (line.Command == QLatin1String("MODE") && IRCLine::sameNick(line.param(0), ownNick)) {
        m_host.clear();
        return;
    }
    learn(line.User, line.Host);
}

int IRCRelayPrefix::bytes(const QString& nick, const QString& pendingNick,
                          const QString& nextUser) const {
    const int nickBytes =
        std::max(IRCTextSplit::utf8Bytes(nick), IRCTextSplit::utf8Bytes(pendingNick));
    // Without an ident answer the server puts "~" before the user name.
    const int userBytes =
        m_user.isEmpty()
            ? std::max(IRCTextSplit::utf8Bytes(m_sentUser), IRCTextSplit::utf8Bytes(nextUser)) + 1
            : IRCTextSplit::utf8Bytes(m_user);
    int hostBytes = IRCTextSplit::utf8Bytes(m_host);
    if (m_host.isEmpty())
        hostBytes = m_hostLen > 0 ? m_hostLen : DefaultHostBytes;
    // ":" nick "!" user "@" host " "
    return 1 + nickBytes + 1 + userBytes + 1 + hostBytes + 1;
}

} // namespace telvora
