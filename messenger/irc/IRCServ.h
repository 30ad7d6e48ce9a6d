#pragma once

#include "messenger/irc/IRCReceiveBuffer.h"
#include "messenger/irc/IRCRelayPrefix.h"

#include <functional>
#include <initializer_list>
#include <vector>

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

namespace telvora {

class MessengerContext;
struct IRCLine;

// The messenger's IRC client: one socket, five timers, one parsed line per tick of a fast
// timer and one signal per server message. Lines sent before the login completes wait in a
// queue and go out one per tick once the server has welcomed us; a lost connection is opened
// again on a timer while Retry is set. Two more timers watch a link that dies without a close:
// after a silence the server is pinged, and no line back in time counts as a socket error.
class IRCServ : public QObject {
    Q_OBJECT
public:
    // The control's own error: a direct line with no connection.
    static constexpr qint32 ErrSocketNotConnected = 16776961; // &HFFFF01

    enum class Timer { DataPop, Send, Login, NickChangeEnforce, Retry, Ping, PingTimeout };

    // Errors go to the context's error trap.
    explicit IRCServ(MessengerContext& context, QObject* parent = nullptr);
    ~IRCServ() override;

    // Public state, read and written by the owner.
    bool Connected = false;
    bool LogedIn = false;
    QString MOTD;
    bool Retry = false;
    QString Pass;

    QString Nickname() const { return m_nickname; }
    void setNickname(const QString& nickname);
    QString RealName() const { return m_realName; }
    void setRealName(const QString& realName) { m_realName = realName; }
    qint32 UserMode() const { return m_userMode; }
    void setUserMode(qint32 modes);

    void AbortLogin();
    void Login();
    void SendIRC(const QString& Data, bool DirectData = false);
    // Text longer than one IRC line goes out as several lines, in order; see messageLines.
    void SendText(const QString& ToNick_Chan, const QString& Text, bool IsSpecial = false);
    void SendNotice(const QString& ToNick, const QString& Text, bool IsSpecial = false);
    void Disconnect(const QString& QuitMessage);
    void Connect(const QString& Host = QString(), qint32 Port = 0);
    qint32 DecodeModes(const QString& Text, qint32 InitialModes);
    void SendEncodedModes(qint32 Modes, qint32 OldModes, const QString& ModeExtra,
                          const QString& ModeCommand);
    void ChangeChanMode(const QString& Channel, qint32 NewMode, const QString& ExtraData);

    // Whole lines waiting before a PING that get it answered on arrival, ahead of its turn
    // (at one line a 1 ms tick, half a second of them).
    static constexpr int EarlyPongBacklog = 500;

    // A link silent this long gets a PING; no line at all within the second bound after it and
    // the link counts as lost. A live server answers at once, and ngircd itself pings an idle
    // client only after 120 s; a dead link is noticed within two minutes.
    static constexpr int PingAfterSilenceMs = 60000;
    static constexpr int LinkLostAfterPingMs = 60000;
    // How long leaving waits for the server to close after the QUIT, at most: Exit must not
    // hang on a link that carries nothing.
    static constexpr int QuitWaitMs = 1000;
    // The socket error a link that went silent is reported with (Winsock's "timed out").
    static constexpr qint32 ErrLinkTimedOut = 10060;

    // Test hook: multiplies the intervals of the send, login, nick enforcement and retry
    // timers (the 1 ms parser tick stays as it is).
    void setTimerScale(double scale);
    double timerScale() const { return m_timerScale; }
    // Test hook: multiplies the two bounds of the silent-link watch. Apart from the other
    // timers: tests scripting a server that never answers a PING keep its full length.
    void setLinkCheckScale(double scale);

    // Read-only views for the owner's status display and for tests.
    bool isTimerActive(Timer timer) const;
    QString connectHost() const { return m_connectHost; }
    QString connectPort() const { return m_connectPort; }
    QString outQueue() const { return m_outQueue; }
    QString pendingNick() const { return m_pendingNick; }
    int loginStep() const { return m_loginStep; }
    bool socketConnected() const;
    // What the server puts before the lines it relays from us, as far as we know it.
    const IRCRelayPrefix& relayPrefix() const { return m_relayPrefix; }
    // The lines that carry one PRIVMSG or NOTICE (`command`) of `Text` to `target`: as many as
    // needed for each, with the prefix the server adds when relaying it, to fit the 512 bytes
    // of an IRC line. A CTCP request or reply (`IsSpecial`) keeps its command word in every
    // line, so a long action stays an action in every part.
    QStringList messageLines(const QString& command, const QString& target, const QString& Text,
                             bool IsSpecial) const;

signals:
    // In declaration order; by-reference parameters are read back after the signal returns,
    // so only direct connections may handle them.
    void Logining();
    void LoginOK();
    void Bounced(const QString& Text);
    void ServerRespond(qint32 ID, const QStringList& Parameters, const QString& Tailing);
    void ServerStrRespond(const QString& Cmd, const QStringList& Parameters,
                          const QString& Tailing);
    void MOTDReceived(const QString& Text);
    void NicknameError(const QString& Text);
    void NicknameInUse(QString& Alternate);
    void NamesReceived(const QString& Channel, const QStringList& Names);
    void YouJoinChannel(const QString& Channel);
    void UserJoinChannel(const QString& Channel, const QString& Nickname, const QString& User,
                         const QString& Host);
    void YouPartChannel(const QString& Channel);
    void UserPartChannel(const QString& Channel, const QString& Nickname, const QString& User,
                         const QString& Host, const QString& PartMsg);
    void SocketConnect();
    void SocketDisconnect();
    void UserQuit(const QString& Nickname, const QString& User, const QString& Host,
                  const QString& QuitMsg);
    void SocketError(qint32 Number, const QString& Description);
    void LoginUnauthorized();
    void YouChangeNick(const QString& NewNick);
    void UserChangeNick(const QString& OldNick, const QString& NewNick, const QString& User,
                        const QString& Host);
    void QuickNickChange();
    void TextArrived(const QString& Nickname, const QString& User, const QString& Host,
                     const QString& Channel, const QString& Text);
    void SpecialTextArrived(const QString& Nickname, const QString& User, const QString& Host,
                            const QString& Channel, const QString& Command, const QString& Text);
    void PMTextArrived(const QString& Nickname, const QString& User, const QString& Host,
                       const QString& Text);
    void PMSpecialTextArrived(const QString& Nickname, const QString& User, const QString& Host,
                              const QString& Command, const QString& Text);
    void NoticeArrived(const QString& Nickname, const QString& User, const QString& Host,
                       const QString& Text);
    void SpecialNoticeArrived(const QString& Nickname, const QString& User, const QString& Host,
                              const QString& Command, const QString& Text);
    void YouChangedMode(qint32 NewModes);
    void RetriveChannelMode(const QString& Chan, qint32& ModeReturn);
    void ChannelListReply(const QStringList& Channels);
    void ChannelChangedMode(const QString& Chan, qint32 NewModes);
    void UserIsAway(const QString& Nickname, const QString& AwayMessage);
    void YourAwayState(bool AwayState);
    void RetriveUserMode(const QString& Username, qint32& Mode);
    void UserChangeMode(const QString& Username, const QString& ByUsername, qint32 NewMode);
    void WHORespond(const QStringList& WhoList);
    void ChannelInvitationOnly(const QString& Channel);
    void ChannelKeyRequired(const QString& Channel);
    void ChannelBanned(const QString& Channel);
    void AutoRetryConnection(bool& Cancel);
    void AlreadyInChannel(const QString& Channel);
    void PasswordMismatch(const QString& NewPassword);
    void YouAreNotInThisChannel(const QString& Chanel);
    void YouAreKicked(const QString& Channel, const QString& Reason, const QString& FromAdmin);
    void UserKicked(const QString& Channel, const QString& Reason, const QString& FromAdmin);
    void WhoisReply(const QStringList& WHOISResults, const QString& Nickname);
    void LocalUsers(const QString& Text);
    void GlobalUsers(const QString& Text);
    void UserNotExist(const QString& Nickname);

private:
    // `pongSent`: the line is a PING answered on its arrival.
    void HandleData(const QString& line, bool pongSent = false);
    void handleNumeric(const IRCLine& l);
    void handleCommand(const IRCLine& l);
    void handleNickInUse();
    void handleMode(const IRCLine& l);

    // Answers the PINGs among the lines that just arrived.
    void answerPings();
    // ReplyBuffer := ReplyBuffer, a blank and `names`, every double blank made one, trimmed.
    void appendNames(const QString& names);
    void replyBufferChanged() { m_replySettled = 0; }

    void tmrDataPop_Timer(int level);
    void armDataPop();
    void stopDataPop();
    // The parse timer for lines handled while `level` lines are already being handled below
    // on the stack (made on first use).
    QTimer* dataPopTimer(int level);
    void armSend();
    void tmrSend_Timer();
    void tmrLogin_Timer();
    void tmrNickChangeEnforce_Timer();
    void tmrRetry_Timer();
    void tmrPing_Timer();
    void tmrPingTimeout_Timer();
    // Something came from the server: the link lives, the silence starts again.
    void linkAlive();
    void stopLinkCheck();
    void Winsock1_Connect();
    void Winsock1_DataArrival();
    void Winsock1_Close();
    void Winsock1_Error(QAbstractSocket::SocketError error);
    // The socket error path: the owner hears the error, the connection goes, the retry timer
    // follows Retry.
    void linkLost(qint32 number, const QString& description);

    // Closes and opens the socket to ConnectHost:ConnectPort; faults go to the trap under
    // `procedure`.
    void openSocket(const QString& procedure);
    // Runs a procedure's body under the error trap, so no fault (also none from an owner's
    // handler of an event raised there) leaves it.
    void trapped(const char* procedure, const std::function<void()>& body);
    // Closes the socket without running the close handler (the owner closed it, not the peer).
    void closeSocket();
    void writeLine(const QString& line);
    void sendMessage(const QString& command, const QString& target, const QString& Text,
                     bool IsSpecial);
    QTimer* makeTimer(int baseMs);
    static void scaleTimers(std::initializer_list<QTimer*> timers, double scale);
    void replacePlaceholder(const QString& placeholder, const QString& value);
    static QStringList splitReply(const QString& buffer, const QString& separator);

    MessengerContext& m_context;
    QTcpSocket* m_socket;
    // One parse timer for each level of line handling on the stack. A handler that opens a
    // modal box runs a nested event loop, and Qt never fires a timer whose handler is still
    // running: the next level's timer goes on parsing (and answering PING) under the box.
    std::vector<QTimer*> m_tmrDataPop;
    // Lines being handled right now, outermost first: the level whose timer paces the next one.
    int m_dataPopDepth = 0;
    // Lines are parsed from the connection's start until Disconnect.
    bool m_parsing = false;
    QTimer* m_tmrSend;
    QTimer* m_tmrLogin;
    QTimer* m_tmrNickChangeEnforce;
    QTimer* m_tmrRetry;
    QTimer* m_tmrPing;
    QTimer* m_tmrPingTimeout;
    double m_timerScale = 1.0;

    QString m_nickname;
    QString m_realName;
    qint32 m_userMode = 0;
    QString m_connectHost = QStringLiteral("127.0.0.1");
    QString m_connectPort = QStringLiteral("6667");
    IRCReceiveBuffer m_inBuffer;
    QString m_outQueue;
    quint8 m_loginStep = 0;
    QString m_pendingNick;
    QString m_replyBuffer;
    QString m_replyTarget;
    // The start of ReplyBuffer that a 353's pass over double blanks and its trim leave as it is:
    // no double blank in it, no blank at its ends. A names list spread over hundreds of 353s
    // is thus worked on only where it grew, not scanned whole at every line.
    qsizetype m_replySettled = 0;
    // The line being handled is a PING answered already.
    bool m_pongSent = false;
    IRCRelayPrefix m_relayPrefix;

    // Whether the open socket's close and error notices are still ours to handle.
    bool m_socketLive = false;
    int m_disconnectDepth = 0;
};

} // namespace telvora
