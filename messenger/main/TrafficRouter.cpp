/*
 * Routes the IRC control's events to the channel and private windows, the user list, the
 * system-channel handler and the hub. Most handlers run their work through deliver, a TrapScope
 * named "HandleData" that reports whether the steps ran without failure. Only then do they pass a
 * summary to every hub address through notify. Private lines and CTCP-style commands get the busy
 * or ignore answer first; the rest are answered by ClientCTCP or handed to the mail, announcement,
 * peer-address or window managers. m_userList may be null, so every use of it is checked first.
 */
#include "messenger/main/TrafficRouter.h"

#include <QDateTime>
#include <QLocale>
#include <QVariantList>

#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerInfo.h"
#include "messenger/main/PeerAddressLookup.h"
#include "messenger/core/modDeclerations.h"
#include "messenger/core/modNickDecode.h"
#include "messenger/core/PeerAddressWait.h"
#include "messenger/core/modAnnounceManager.h"
#include "messenger/core/modMailManager.h"
#include "messenger/panels/IRCUserList.h"
#include "platform/hub/HubProtocol.h"

namespace telvora {

namespace hub = platform::hub;

// The address lookup is given the router as its Qt parent, so it is deleted with the router;
// m_sysPM takes the shared context.
TrafficRouter::TrafficRouter(MessengerContext& context, IRCServ& irc, QObject* parent)
    : QObject(parent), m_context(context), m_irc(irc),
      m_lookup(new PeerAddressLookup(context, irc, this)), m_sysPM(context) {
    // Direct: each event is handled inside the control's line step, in the server's order.
    const auto direct = Qt::DirectConnection;
    connect(&irc, &IRCServ::PMTextArrived, this, &TrafficRouter::IRCServ1_PMTextArrived, direct);
    connect(&irc, &IRCServ::PMSpecialTextArrived, this,
            &TrafficRouter::IRCServ1_PMSpecialTextArrived, direct);
    connect(&irc, &IRCServ::TextArrived, this, &TrafficRouter::IRCServ1_TextArrived, direct);
    connect(&irc, &IRCServ::SpecialTextArrived, this, &TrafficRouter::IRCServ1_SpecialTextArrived,
            direct);
    connect(&irc, &IRCServ::NamesReceived, this, &TrafficRouter::IRCServ1_NamesReceived, direct);
    connect(&irc, &IRCServ::UserJoinChannel, this, &TrafficRouter::IRCServ1_UserJoinChannel,
            direct);
    connect(&irc, &IRCServ::UserPartChannel, this, &TrafficRouter::IRCServ1_UserPartChannel,
            direct);
    connect(&irc, &IRCServ::UserQuit, this, &TrafficRouter::IRCServ1_UserQuit, direct);
    connect(&irc, &IRCServ::UserChangeNick, this, &TrafficRouter::IRCServ1_UserChangeNick, direct);
    // Numeric and text-command server replies are connected like the chat events, so their hub
    // broadcasts stay in the server's order too.
    connect(&irc, &IRCServ::ServerRespond, this, &TrafficRouter::IRCServ1_ServerRespond, direct);
    connect(&irc, &IRCServ::ServerStrRespond, this, &TrafficRouter::IRCServ1_ServerStrRespond,
            direct);
}

TrafficRouter::~TrafficRouter() = default;

// Builds the CTCP answer for PING, VERSION, TIME and FINGER, and returns an empty string for any
// other command. The special-text handler reads that empty string as "not a standard query" and
// routes the command further. Example: command "PING" with text "123" gives "PING 123".
QString TrafficRouter::ClientCTCP(const QString& command, const QString& text,
                                  const QString& ownNick) {
    if (command == QLatin1String("PING"))
        return QStringLiteral("PING ") + text;
    if (command == QLatin1String("VERSION"))
        return QStringLiteral("VERSION tqIRC v") + MessengerInfo::versionText() +
               QStringLiteral(" Written by ") + MessengerInfo::creditsAuthor();
    if (command == QLatin1String("TIME")) {
        // The system's general date: its short date and the time with seconds.
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale = QLocale::system();
        return QStringLiteral("TIME ") + locale.toString(now.date(), QLocale::ShortFormat) +
               QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (command == QLatin1String("FINGER"))
        return QStringLiteral("FINGER ") + ownNick + QStringLiteral(". Unknown idle time");
    return {};
}

// The ignore list is one string of nicks separated by '@'; empty pieces are skipped, so an empty
// list ignores nobody. The nick is reduced with TruncNick and compared without case. Example: list
// "@bob@Ann@" and nick "ann" give the entries "bob" and "Ann", and "Ann" matches. A nick that
// reduces to empty is never ignored.
bool TrafficRouter::isIgnored(const QString& ignoreList, const QString& nick) {
    const QString bare = modNickDecode::TruncNick(nick);
    if (bare.isEmpty())
        return false;
    const QStringList entries = ignoreList.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        if (entry.compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TrafficRouter::ignored(const QString& nick) const {
    return isIgnored(m_context.globals().IgnoreList, nick);
}

bool TrafficRouter::isSystemChannel(const QString& channel) const {
    // Both sides are upper-cased, so "#Sys" and "#SYS" name the same channel.
    return channel.toUpper() == m_context.globals().SysChannel.toUpper();
}

void TrafficRouter::notify(const char* handler, qint32 msgId, const QVariantList& parameters) {
    // Every notification goes to all hub addresses and runs through runSilently under the
    // handler's name.
    runSilently(QLatin1String(handler),
                [&] { m_context.globals().broadcast(msgId, hub::HubAddressAll, parameters); });
}

// Returns false when the trap failed, so callers skip the hub notification for an event whose
// handling did not complete.
bool TrafficRouter::deliver(const std::function<void()>& steps) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("HandleData"));
    trap.step(steps);
    return !trap.failed();
}

void TrafficRouter::IRCServ1_PMTextArrived(const QString& Nickname, const QString& User,
                                           const QString& Host, const QString& Text) {
    Q_UNUSED(User);
    Q_UNUSED(Host);
    // Only a plain private line from an unignored, non-channel sender, taken while not busy, sets
    // toHub. Busy and ignore answers never reach the hub.
    bool toHub = false;
    const bool delivered = deliver([&] {
        if (busy()) {
            m_irc.SendText(Nickname, busyAnswer(), true);
        } else if (ignored(Nickname)) {
            m_irc.SendText(Nickname, ignoreAnswer(), true);
        } else if (Nickname.startsWith(QLatin1Char('#'))) {
            m_context.chanWinManager().ChanDistribute(Nickname, Nickname, Text, QString());
        } else {
            m_context.winManager().PMDistribute(Nickname, Text, QString());
            toHub = true;
        }
    });
    if (delivered && toHub)
        notify("IRCServ1_PMTextArrived", hub::HubIRCPrivateText, {Nickname, Text});
}

void TrafficRouter::IRCServ1_PMSpecialTextArrived(const QString& Nickname, const QString& User,
                                                  const QString& Host, const QString& Command,
                                                  const QString& Text) {
    Q_UNUSED(User);
    Q_UNUSED(Host);
    // Whether the sender is the service nick is fixed before the trap runs; MAIL, ANN and IP are
    // only acted on when this is true.
    const bool fromService = modDeclerations::isServiceNick(Nickname);
    PeerAddressWait& wait = m_context.peerAddressWait();
    bool toHub = false;
    const bool delivered = deliver([&] {
        // Replies we asked for (the service bot's, the awaited peer's address) are not chat:
        // they are handled while busy too, or mail and lookups would stall.
        const bool serviceReply =
            fromService && (Command == QLatin1String("MAIL") || Command == QLatin1String("ANN") ||
                            Command == QLatin1String("IP"));
        const bool awaitedAddress =
            Command == QLatin1String("GIP") && Text != QLatin1String("-") && wait.awaits(Nickname);
        // Another messenger's busy or ignore answer gets none back: two busy members, or two
        // that ignore each other, would otherwise send them to each other for ever.
        const QString ctcpLine = Command + QLatin1Char(' ') + Text;
        const bool automaticAnswer = ctcpLine == busyAnswer() || ctcpLine == ignoreAnswer();
        // While busy, only the service bot's replies and the awaited GIP address get through;
        // everything else is answered once (unless it is itself an automatic answer) and dropped.
        if (busy() && !serviceReply && !awaitedAddress) {
            if (!automaticAnswer)
                m_irc.SendText(Nickname, busyAnswer(), true);
            return;
        }
        if (ignored(Nickname)) {
            if (!automaticAnswer)
                m_irc.SendText(Nickname, ignoreAnswer(), true);
            return;
        }
        // A standard CTCP query is answered by notice, not by a private line.
        const QString reply = ClientCTCP(Command, Text, m_irc.Nickname());
        if (!reply.isEmpty()) {
            m_irc.SendNotice(Nickname, reply, true);
        } else if (Command == QLatin1String("MAIL")) {
            if (fromService)
                m_context.mailManager().HandleMailCmd(Text);
        } else if (Command == QLatin1String("ANN")) {
            if (fromService)
                m_context.announceManager().HandleAnnData(Text);
        } else if (Command == QLatin1String("WIP")) {
            // WIP from any partner starts an address lookup for that partner.
            m_lookup->askFor(Nickname);
        } else if (Command == QLatin1String("IP")) {
            if (fromService)
                m_lookup->botAnswered(Text);
        } else if (Command == QLatin1String("GIP")) {
            if (awaitedAddress)
                wait.ResolveIP(Text);
        } else {
            if (Nickname.startsWith(QLatin1Char('#')))
                m_context.chanWinManager().ChanDistribute(Nickname, Nickname, Text, Command);
            else
                m_context.winManager().PMDistribute(Nickname, Text, Command);
            // Only commands starting with '_' reach the hub, with the underscore cut by mid(1).
            // For example, "_XY" is sent as "XY".
            toHub = Command.startsWith(QLatin1Char('_'));
        }
    });
    if (delivered && toHub)
        notify("IRCServ1_PMSpecialTextArrived", hub::HubIRCUserCommand,
               {Command.mid(1), Nickname, Text});
}

void TrafficRouter::IRCServ1_TextArrived(const QString& Nickname, const QString& User,
                                         const QString& Host, const QString& Channel,
                                         const QString& Text) {
    bool toHub = false;
    const bool delivered = deliver([&] {
        // In channels an ignored sender is dropped silently: unlike private lines, no ignore
        // answer is sent.
        if (ignored(Nickname))
            return;
        if (isSystemChannel(Channel)) {
            // System-channel lines go only to m_sysPM. They are shown in no channel window and
            // reach the hub nowhere.
            m_sysPM.IRC(Text, QString(), Nickname, User, Host);
            return;
        }
        m_context.chanWinManager().ChanDistribute(Channel, Nickname, Text, QString());
        toHub = true;
    });
    if (delivered && toHub)
        notify("IRCServ1_TextArrived", hub::HubIRCChannelText, {Channel, Nickname, Text});
}

void TrafficRouter::IRCServ1_SpecialTextArrived(const QString& Nickname, const QString& User,
                                                const QString& Host, const QString& Channel,
                                                const QString& Command, const QString& Text) {
    // Special channel text is traced under its own handler name and sends no hub notification.
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_SpecialTextArrived"));
    trap.step([&] {
        if (ignored(Nickname))
            return;
        if (isSystemChannel(Channel))
            m_sysPM.IRC(Text, Command, Nickname, User, Host);
        else
            m_context.chanWinManager().ChanDistribute(Channel, Nickname, Text, Command);
    });
}

// The channel window gets the whole list first. Each name is then added to the user list in its
// own step, and the loop stops as soon as the trap is aborted or the user list is gone.
void TrafficRouter::IRCServ1_NamesReceived(const QString& Channel, const QStringList& Names) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_NamesReceived"));
    trap.step([&] { m_context.chanWinManager().NamesChan(Channel, Names); });
    for (const QString& name : Names) {
        if (trap.aborted() || !m_userList)
            break;
        trap.step([&] { m_userList->Add(name, Channel); });
    }
}

void TrafficRouter::IRCServ1_UserJoinChannel(const QString& Channel, const QString& Nickname,
                                             const QString& User, const QString& Host) {
    Q_UNUSED(User);
    Q_UNUSED(Host);
    const bool delivered = deliver([&] {
        // The private window learns of the sender before the channel window records the join.
        m_context.winManager().EnterPM(Nickname);
        m_context.chanWinManager().JoinChan(Channel, Nickname);
        if (m_userList)
            m_userList->Add(Nickname, Channel);
    });
    if (delivered)
        notify("IRCServ1_UserJoinChannel", hub::HubIRCUserJoin, {Channel, Nickname});
}

void TrafficRouter::IRCServ1_UserPartChannel(const QString& Channel, const QString& Nickname,
                                             const QString& User, const QString& Host,
                                             const QString& PartMsg) {
    Q_UNUSED(User);
    Q_UNUSED(Host);
    Q_UNUSED(PartMsg);
    const bool delivered = deliver([&] {
        // The channel window is updated before the user list; the part message is neither shown
        // nor forwarded.
        m_context.chanWinManager().PartChan(Channel, Nickname);
        if (m_userList)
            m_userList->Part(Nickname, Channel);
    });
    if (delivered)
        notify("IRCServ1_UserPartChannel", hub::HubIRCUserPart, {Channel, Nickname});
}

void TrafficRouter::IRCServ1_UserQuit(const QString& Nickname, const QString& User,
                                      const QString& Host, const QString& QuitMsg) {
    Q_UNUSED(User);
    Q_UNUSED(Host);
    const bool delivered = deliver([&] {
        // The user list is cleared before the windows; the quit message reaches only the hub.
        if (m_userList)
            m_userList->Remove(Nickname);
        m_context.winManager().QuitPM(Nickname);
        m_context.chanWinManager().QuitChan(Nickname);
    });
    if (delivered)
        notify("IRCServ1_UserQuit", hub::HubIRCUserQuit, {Nickname, QuitMsg});
}

void TrafficRouter::IRCServ1_UserChangeNick(const QString& OldNick, const QString& NewNick,
                                            const QString& User, const QString& Host) {
    Q_UNUSED(User);
    Q_UNUSED(Host);
    // The user list, then the private windows, then the channel windows are renamed, all in one
    // trap; the hub hears of the change only if all three succeed.
    const bool delivered = deliver([&] {
        if (m_userList)
            m_userList->Rename(OldNick, NewNick);
        m_context.winManager().RenamePM(OldNick, NewNick);
        m_context.chanWinManager().RenameChan(OldNick, NewNick);
    });
    if (delivered)
        notify("IRCServ1_UserChangeNick", hub::HubIRCNickChange, {OldNick, NewNick});
}

void TrafficRouter::IRCServ1_ServerRespond(qint32 ID, const QStringList& Parameters,
                                           const QString& Tailing) {
    // Text the server did not deliver comes back as 401 (no such nick or channel) or 404 (cannot
    // send to channel): the window of that partner or channel says so, or it would look
    // delivered. The service bot's 401 is the main window's own business.
    const QString target = Parameters.value(1);
    // Parameters.value(1) is empty when the reply carries fewer than two parameters, and then no
    // window is told.
    if ((ID == 401 || ID == 404) && !target.isEmpty())
        deliver([&] { m_context.chanWinManager().lineRefused(target, Tailing); });
    // The private window is told in a separate deliver call, so a failure in the channel step does
    // not skip it. The 401 for the service nick goes to no private window.
    if (ID == 401 && !target.isEmpty() && !modDeclerations::isServiceNick(target))
        deliver([&] { m_context.winManager().noSuchNick(target, Tailing); });
    // Every numeric reply reaches the hub, whether or not the window updates succeeded.
    notify("IRCServ1_ServerRespond", hub::HubIRCNumericReply, {ID, Parameters, Tailing});
}

void TrafficRouter::IRCServ1_ServerStrRespond(const QString& Cmd, const QStringList& Parameters,
                                              const QString& Tailing) {
    // Text-command replies go to the hub unchanged, with nothing shown in any window.
    notify("IRCServ1_ServerStrRespond", hub::HubIRCServerCommand, {Cmd, Parameters, Tailing});
}

} // namespace telvora
