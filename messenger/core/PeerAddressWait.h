#pragma once

#include <QObject>
#include <QString>

namespace telvora {

// The send-file dialog's wait for a peer's address: the dialog starts it when it opens in its
// resolving state (after "WIP" went to the peer), the main window's CTCP handling hands it the
// peer's "GIP" answer, and the dialog ends it on its time-out or when it closes. Only an answer
// from the very peer the dialog waits for counts. The dialog itself comes with file transfer;
// it takes the address from `addressResolved`. One instance per messenger, kept by the
// messenger's context.
class PeerAddressWait : public QObject {
    Q_OBJECT
public:
    explicit PeerAddressWait(QObject* parent = nullptr);

    // True while the dialog waits, and the nick whose address it waits for.
    bool AwaitingPeerAddress() const { return m_awaiting; }
    const QString& ResolvingNick() const { return m_nick; }

    // The dialog waits for `nick`'s address from now on.
    void awaitAddress(const QString& nick);
    // The wait ends without an address (time-out, dialog closed).
    void endWait();
    // Whether an answer from `nick` is the one awaited (nicks compare without regard to case).
    bool awaits(const QString& nick) const;
    // The peer's address arrived: the wait ends and the dialog gets the address. What is not an
    // IPv4 or IPv6 address is ignored.
    void ResolveIP(const QString& ip);

signals:
    void addressResolved(const QString& ip);

private:
    bool m_awaiting = false;
    QString m_nick;
};

} // namespace telvora
