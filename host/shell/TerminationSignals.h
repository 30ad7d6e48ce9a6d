#pragma once

#include <QObject>

class QSocketNotifier;

namespace ardovan {

// The desktop's way of asking a program to close (the session ending sends SIGTERM, a terminal
// SIGINT or SIGHUP), turned into a signal from the event loop so the host can take its one
// shutdown road instead of dying on the spot. One per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_installed; }

Q_SIGNALS:
    void requested();

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace ardovan
