#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "servicebot/AnnouncementBoard.h"
#include "servicebot/BotClock.h"
#include "servicebot/BotText.h"
#include "servicebot/MailService.h"
#include "servicebot/MailStore.h"

namespace servicebot {

struct BotOptions {
    QString server = QStringLiteral("127.0.0.1");
    quint16 port = 6667;
    QString nick = QStringLiteral("ArdovanServ");
    // Where the address look-up service listens; peers are told to connect there.
    QHostAddress lookupAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    quint16 lookupPort = 37183;
    // Folder of the store (mail, announcements); empty keeps everything in memory only.
    QString home;
    // Pause before logging in again after the connection went.
    int reconnectMs = 2000;
};

// The community's service bot as far as the messenger needs one: it answers the address
// look-up ("INFO IP"), stores and forwards offline mail ("MAIL", see MailService), and hands
// out and accepts announcements ("ANN"). It speaks only in CTCPs inside private messages,
// answers only what is addressed to its own nick, and logs in again whenever the connection
// goes.
class ServiceBot : public QObject {
    Q_OBJECT
public:
    explicit ServiceBot(BotOptions options, QObject* parent = nullptr);
    ~ServiceBot() override;

    // Loads the store, connects to the IRC server and opens the look-up service. False when
    // the look-up port cannot be opened or the store folder cannot be made.
    bool start(QString* error = nullptr);
    // Registered on the server under the configured nick (members can reach it).
    bool isLoggedIn() const { return m_loggedIn; }
    quint16 lookupPort() const { return m_lookup.serverPort(); }
    QString nick() const { return m_nick; }

    const QList<StoredAnnouncement>& announcements() const { return m_board.announcements(); }

    // --- Controls for tests: in process, never on the wire. ---

    // "Now" for the store: replace its source or move it forward to age mail.
    BotClock& clock() { return m_clock; }
    void setMailMode(MailMode mode) { m_mail.setMode(mode); }
    // Closes the IRC connection after every `lines` body lines (either way), `times` times
    // (-1: every time), and logs in again after `reconnectMs`. 0 lines switches it off.
    void setDropAfterLines(int lines, int times = 1);
    // Puts a mail into the store as if `from` had sent it now; its id, 0 when not stored.
    qint32 injectMail(const QString& from, const QString& to, const QByteArray& subject,
                      const QList<QByteArray>& body, int expiryHours = 0);
    QList<StoredMail> mailFor(const QString& nick) const;
    const MailStore& mailStore() const { return m_mailStore; }
    // Posts an announcement as `poster` now, under the same rules as a posted one; its id, 0
    // when refused.
    qint32 injectAnnouncement(const QString& poster, int hours, int category,
                              const QByteArray& text);
    // Everything the store holds, as readable text.
    QString dumpStore() const;
    // Times the bot has logged in under its nick since it started.
    int loginCount() const { return m_loginCount; }

Q_SIGNALS:
    void loggedIn();
    void connectionLost();
    void lineSent(const QByteArray& line);

private:
    void onReadyRead();
    void handleLine(const QByteArray& line);
    void handleCtcp(const QByteArray& from, const QByteArray& text);
    void sendCtcp(const QByteArray& to, const QByteArray& text);
    void sendLine(const QByteArray& line);
    void nickTaken();
    void bodyLinePassed();
    void dropConnection();

    BotOptions m_options;
    BotClock m_clock;
    MailStore m_mailStore;
    MailService m_mail;
    AnnouncementBoard m_board;
    // Declared before the socket so it outlives it: the socket's last signals may start it.
    QTimer m_reconnect;
    QTimer m_regainNick;
    QTcpServer m_lookup;
    QTcpSocket m_socket;
    QByteArray m_buffer;
    QString m_nick;
    bool m_loggedIn = false;
    bool m_registered = false;
    int m_loginCount = 0;
    int m_dropAfter = 0;
    int m_dropTimes = 0;
    int m_linesSinceDrop = 0;
    bool m_dropPending = false;
    bool m_dropping = false;
};

} // namespace servicebot
