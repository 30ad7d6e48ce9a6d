#pragma once

#include <QObject>
#include <QString>

namespace ardovan {

class HostContext;

// One probe run: up to three echoes to the backbone, each sent only when the one before went
// unanswered. Echoes are awaited from the event loop, so the host keeps running meanwhile, and
// a run never starts while another is under way.
class WirelessProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxEchoes = 3;

    explicit WirelessProbe(HostContext& host, QObject* parent = nullptr);

    // False when a run is still going on.
    bool start();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void finished(bool online);

private:
    void echo(int attempt);

    HostContext& m_host;
    bool m_running = false;
};

} // namespace ardovan
