#pragma once

#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

namespace ardovan {

// One host per user: a lock file in the runtime folder (a lock left by a dead process is taken
// over) and a local socket in the same folder that carries the registered instance message
// between instances. Only peers of the same user are heard.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static QString lockPath();
    static QString socketPath();

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // False when another live instance holds the lock.
    bool tryLock();
    bool isLocked() const { return m_locked; }
    void unlock();

    // Starts hearing the message `name` on the instance socket; returns its number, or 0 when
    // the socket cannot be opened.
    quint32 registerMessage(const QString& name);
    void unregisterMessage();
    bool isListening() const;

    // Sends `name` with `wParam` to the running instance; false when nobody answered.
    static bool broadcast(const QString& name, qint64 wParam, int timeoutMs = 3000);

Q_SIGNALS:
    void messageReceived(qint64 wParam);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
    QPointer<QLocalServer> m_server;
    QString m_message;
};

} // namespace ardovan
