#pragma once

#include <QList>
#include <QObject>

class QTcpServer;

namespace testsupport {

// A loopback port whose connects never complete: the listener accepts nothing and its
// queue is kept full, so the kernel drops every further connection request. For testing
// connect time-outs without leaving loopback.
class StalledListener : public QObject {
    Q_OBJECT
public:
    explicit StalledListener(QObject* parent = nullptr);
    ~StalledListener() override;

    quint16 port() const;
    // False when the queue could not be filled (the port would then answer).
    bool isStalled() const { return m_stalled; }

private:
    QTcpServer* m_server = nullptr;
    QList<int> m_fillers; // descriptors
    bool m_stalled = false;
};

} // namespace testsupport
