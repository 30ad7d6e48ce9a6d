#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "messenger/main/modSysPMHandle.h"

namespace telvora {

class IRCServ;
class IRCUserList;
class MessengerContext;
class PeerAddressLookup;

// The main window's handlers of the IRC control's traffic: private text and CTCP go to the
// private windows (or, for senders written like channels, to the channel windows), channel
// text to the channel windows or the system-channel relay, names, joins, parts, quits and nick
// changes to the user list and the windows. It answers other clients' CTCP queries and busy
// and ignored senders, hands the service bot's mail and announcement replies on, runs this
// side of the peer address lookup and copies the traffic to the hub, always after the local
// delivery. The main window owns one and tells it its busy state and user list.
class TrafficRouter : public QObject {
    Q_OBJECT
public:
    TrafficRouter(MessengerContext& context, IRCServ& irc, QObject* parent = nullptr);
    ~TrafficRouter() override;

    // The main window's "do not disturb" state (false when not set).
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }
    // The main window's IRC user list (none: nothing is listed).
    void setUserList(IRCUserList* list) { m_userList = list; }

    PeerAddressLookup& lookup() { return *m_lookup; }

    // The answers sent as CTCP actions to busy and ignored senders.
    static QString busyAnswer() {
        return QStringLiteral("ACTION is busy and doesn't want to be disturbed");
    }
    static QString ignoreAnswer() { return QStringLiteral("ACTION ignores you"); }
    // The reply to another client's CTCP query (PING, VERSION, TIME, FINGER), or empty for any
    // other command. `ownNick` is our current nick.
    static QString ClientCTCP(const QString& command, const QString& text, const QString& ownNick);
    // Whether `nick` is in the ignore list: whole "@"-ended entries, compared without its state
    // tag and without regard to case.
    static bool isIgnored(const QString& ignoreList, const QString& nick);

    // Handlers of the IRC control's events.
    void IRCServ1_PMTextArrived(const QString& Nickname, const QString& User, const QString& Host,
                                const QString& Text);
    void IRCServ1_PMSpecialTextArrived(const QString& Nickname, const QString& User,
                                       const QString& Host, const QString& Command,
                                       const QString& Text);
    void IRCServ1_TextArrived(const QString& Nickname, const QString& User, const QString& Host,
                              const QString& Channel, const QString& Text);
    void IRCServ1_SpecialTextArrived(const QString& Nickname, const QString& User,
                                     const QString& Host, const QString& Channel,
                                     const QString& Command, const QString& Text);
    void IRCServ1_NamesReceived(const QString& Channel, const QStringList& Names);
    void IRCServ1_UserJoinChannel(const QString& Channel, const QString& Nickname,
                                  const QString& User, const QString& Host);
    void IRCServ1_UserPartChannel(const QString& Channel, const QString& Nickname,
                                  const QString& User, const QString& Host, const QString& PartMsg);
    void IRCServ1_UserQuit(const QString& Nickname, const QString& User, const QString& Host,
                           const QString& QuitMsg);
    void IRCServ1_UserChangeNick(const QString& OldNick, const QString& NewNick,
                                 const QString& User, const QString& Host);
    void IRCServ1_ServerRespond(qint32 ID, const QStringList& Parameters, const QString& Tailing);
    void IRCServ1_ServerStrRespond(const QString& Cmd, const QStringList& Parameters,
                                   const QString& Tailing);

private:
    bool busy() const { return m_busy && m_busy(); }
    bool ignored(const QString& nick) const;
    bool isSystemChannel(const QString& channel) const;
    // A messenger-family notice to every party; a failure drops it silently.
    void notify(const char* handler, qint32 msgId, const QVariantList& parameters);
    // Runs the local delivery of an event the way the IRC control's line step would: a failure
    // goes to the error trap; false when it failed (the handler then ends without its notice).
    bool deliver(const std::function<void()>& steps);

    MessengerContext& m_context;
    IRCServ& m_irc;
    PeerAddressLookup* m_lookup;
    modSysPMHandle m_sysPM;
    std::function<bool()> m_busy;
    IRCUserList* m_userList = nullptr;
};

} // namespace telvora
