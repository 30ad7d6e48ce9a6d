/*
 * Runs one probe. start sends echo 1 to the backbone. Each unanswered echo triggers the next, up
 * to MaxEchoes. finished then reports whether the last echo was answered. A run that is under way
 * makes start return false.
 */
#include "host/shell/WirelessProbe.h"

#include "host/core/EchoService.h"
#include "host/core/HostContext.h"

#include <QPointer>

namespace ardovan {

WirelessProbe::WirelessProbe(HostContext& host, QObject* parent) : QObject(parent), m_host(host) {}

bool WirelessProbe::start() {
    if (m_running)
        return false;
    m_running = true;
    echo(1);
    return true;
}

void WirelessProbe::echo(int attempt) {
    // If the probe is destroyed before the echo returns, the QPointer turns null and the reply is
    // ignored.
    QPointer<WirelessProbe> self(this);
    m_host.echo().startEcho(
        m_host.backboneAddress(), QByteArrayLiteral("Ardovan"),
        m_host.scaled(EchoService::EchoTimeoutMs), [self, attempt](qint32 status) {
            if (!self)
                return;
            // A status whose text reads as 0 counts as answered; any other text, or text that is
            // not a number, counts as unanswered.
            const bool answered = EchoService::PingStatusText(status).toInt() == 0;
            if (!answered && attempt < MaxEchoes) {
                self->echo(attempt + 1);
                return;
            }
            self->m_running = false;
            Q_EMIT self->finished(answered);
        });
}

} // namespace ardovan
