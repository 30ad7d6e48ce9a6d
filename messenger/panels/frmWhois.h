#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace telvora {

class MessengerContext;

// The "Information" window: what the server answered to a WHOIS about one user, and four CTCP
// buttons whose replies from that user show in the "Ctcp reply:" line (for PING the seconds
// counted until the reply). Every value is shown as plain text: it is the peer's own text.
class frmWhois : public QWidget {
    Q_OBJECT
public:
    static constexpr int PingInterval = 1000;
    static constexpr qint16 PingLimit = 32767;

    explicit frmWhois(MessengerContext& context, QWidget* parent = nullptr);

    // Fills the window and brings it to the front, restored when minimised; an empty nick does
    // nothing.
    void Display(const QString& Nick, const QStringList& Info);
    // A CTCP reply notice from `Nickname`; only replies from the nick shown count.
    void Notice(const QString& Nickname, const QString& Command, const QString& Text);

    const QString& nick() const { return m_nick; }
    qint16 PingSeconds() const { return m_pingSeconds; }
    QTimer& tmrPing() { return m_tmrPing; }
    void setTimerScale(double scale);
    // Value labels: lblNick, lblLocation, lblAP, lblAddr, lblChans, lblServer, lblIdle,
    // lblSignon, lblType, lblAway, lblCtcp.
    QLabel* label(const char* name) const;
    QPushButton* button(int index) const; // Command1 to Command5

private:
    void sendCtcp(const QString& request);
    void Command1_Click();
    void Command2_Click();
    void commandClick(const char* procedure, const QString& request);
    void tmrPing_Timer();

    MessengerContext& m_context;
    QString m_nick;
    qint16 m_pingSeconds = 0;
    QTimer m_tmrPing;
};

} // namespace telvora
