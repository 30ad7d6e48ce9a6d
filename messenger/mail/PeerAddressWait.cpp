/*
 * Remembers one nick whose address is awaited. awaits() matches a non-empty nick, ignoring case,
 * only while the wait is on, and ResolveIP() ends the wait before emitting addressResolved.
 */
#include "messenger/mail/PeerAddressWait.h"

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
    m_awaiting = false;
    emit addressResolved(ip);
}

} // namespace telvora
