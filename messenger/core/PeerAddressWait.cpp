#include "messenger/core/PeerAddressWait.h"

#include <QHostAddress>

namespace telvora {

PeerAddressWait::PeerAddressWait(QObject* parent) : QObject(parent) {}

void PeerAddressWait::awaitAddress(const QString& nick) {
    m_nick = nick;
    m_awaiting = true;
}

void PeerAddressWait::endWait() {
    m_awaiting = false;
}

bool PeerAddressWait::awaits(const QString& nick) const {
    return m_awaiting && !m_nick.isEmpty() && nick.compare(m_nick, Qt::CaseInsensitive) == 0;
}

void PeerAddressWait::ResolveIP(const QString& ip) {
    // The answer comes from a peer: only a plain address goes on to be connected to; anything
    // else (a host name, a port, text) is no answer and the wait goes on to its time-out.
    const QString address = ip.trimmed();
    QHostAddress parsed;
    if (address.size() > 45 || !parsed.setAddress(address) || address.contains(QLatin1Char('%')))
        return;
    m_awaiting = false;
    emit addressResolved(parsed.toString());
}

} // namespace telvora
