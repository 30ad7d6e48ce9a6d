#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace servicebot {

struct BotOptions {
    QString server = QStringLiteral("127.0.0.1");
    quint16 port = 6667;
    QString nick = QStringLiteral("ArdovanServ");
    // Where the address look-up service listens; peers are told to connect there.
    QHostAddress lookupAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    quint16 lookupPort = 37183;
    QString home; // folder for the announcements file; empty keeps them in memory only
};

// The community's service bot as far as the messenger needs one: it answers the address
// look-up ("INFO IP"), hands out and accepts announcements ("ANN"), and answers mail polls
// (it stores no mail: every poll gets "NOMAIL", every send request "SENDWAIAT").
class ServiceBot : public QObject {
    Q_OBJECT
public:
    explicit ServiceBot(BotOptions options, QObject* parent = nullptr);
    ~ServiceBot() override;

    // Connects to the IRC server and opens the look-up service. False when the look-up port
    // cannot be opened.
    bool start(QString* error = nullptr);
    bool isLoggedIn() const { return m_loggedIn; }
    quint16 lookupPort() const { return m_lookup.serverPort(); }

    struct Announcement {
        qint32 id = 0;
        QString record; // the whole record line
    };
    const QList<Announcement>& announcements() const { return m_announcements; }

Q_SIGNALS:
    void loggedIn();
    void lineSent(const QByteArray& line);

private:
    void onReadyRead();
    void handleLine(const QByteArray& line);
    void handleCtcp(const QString& from, const QString& text);
    void handleAnn(const QString& from, const QString& rest);
    void sendCtcp(const QString& to, const QString& text);
    void sendLine(const QByteArray& line);
    void loadAnnouncements();
    void saveAnnouncement(const Announcement& a);

    BotOptions m_options;
    QTcpSocket m_socket;
    QTcpServer m_lookup;
    QByteArray m_buffer;
    QTimer m_reconnect;
    bool m_loggedIn = false;
    QList<Announcement> m_announcements;
};

// The text of a line with CR, LF and NUL removed: nothing a peer sends may split our lines.
QString stripLineBreaks(QString text);

} // namespace servicebot
