/*
 * Records each IRCServ signal as an Event holding its name, its scalar arguments as text, and any
 * list argument kept apart. The constructor connects every signal to a lambda that calls add, so
 * events accumulate in emission order. For the four signals that pass a value by reference, the
 * lambda records the incoming value first and then writes back the answer held in a public field.
 * names, count, last and waitFor read the recorded list, and clear empties it.
 */
#include "tests/support/IRCServRecorder.h"

#include "messenger/irc/IRCServ.h"

#include "tests/support/Wait.h"

namespace testsupport {

using telvora::IRCServ;

IRCServRecorder::IRCServRecorder(IRCServ& c, QObject* parent) : QObject(parent) {
    using S = const QString&;
    using L = const QStringList&;
    // Formats integer arguments (ids, modes, error numbers) as decimal text.
    auto n = [](qint32 v) { return QString::number(v); };
    connect(&c, &IRCServ::Logining, this, [this] { add("Logining", {}); });
    connect(&c, &IRCServ::LoginOK, this, [this] { add("LoginOK", {}); });
    connect(&c, &IRCServ::Bounced, this, [this](S t) { add("Bounced", {t}); });
    // The numeric id and trailing text go into args, and the parameters into list. Because of [=,
    // this], the formatter n is captured by copy.
    connect(&c, &IRCServ::ServerRespond, this, [=, this](qint32 id, L p, S t) {
        add("ServerRespond", {n(id), t}, p);
    });
    connect(&c, &IRCServ::ServerStrRespond, this, [this](S cmd, L p, S t) {
        add("ServerStrRespond", {cmd, t}, p);
    });
    connect(&c, &IRCServ::MOTDReceived, this, [this](S t) { add("MOTDReceived", {t}); });
    connect(&c, &IRCServ::NicknameError, this, [this](S t) { add("NicknameError", {t}); });
    // The offered value is recorded before alternateNick replaces it, so the event shows what the
    // control proposed.
    connect(&c, &IRCServ::NicknameInUse, this, [this](QString& alt) {
        add("NicknameInUse", {alt});
        alt = alternateNick;
    });
    // The channel goes into args and the names into list.
    connect(&c, &IRCServ::NamesReceived, this,
            [this](S ch, L names) { add("NamesReceived", {ch}, names); });
    connect(&c, &IRCServ::YouJoinChannel, this, [this](S ch) { add("YouJoinChannel", {ch}); });
    connect(&c, &IRCServ::UserJoinChannel, this, [this](S ch, S nick, S user, S host) {
        add("UserJoinChannel", {ch, nick, user, host});
    });
    connect(&c, &IRCServ::YouPartChannel, this, [this](S ch) { add("YouPartChannel", {ch}); });
    connect(&c, &IRCServ::UserPartChannel, this, [this](S ch, S nick, S user, S host, S msg) {
        add("UserPartChannel", {ch, nick, user, host, msg});
    });
    connect(&c, &IRCServ::SocketConnect, this, [this] { add("SocketConnect", {}); });
    connect(&c, &IRCServ::SocketDisconnect, this, [this] { add("SocketDisconnect", {}); });
    connect(&c, &IRCServ::UserQuit, this, [this](S nick, S user, S host, S msg) {
        add("UserQuit", {nick, user, host, msg});
    });
    // The error number and its description are kept in args.
    connect(&c, &IRCServ::SocketError, this, [=, this](qint32 num, S desc) {
        add("SocketError", {n(num), desc});
    });
    connect(&c, &IRCServ::LoginUnauthorized, this, [this] { add("LoginUnauthorized", {}); });
    connect(&c, &IRCServ::YouChangeNick, this, [this](S nick) { add("YouChangeNick", {nick}); });
    connect(&c, &IRCServ::UserChangeNick, this, [this](S oldNick, S newNick, S user, S host) {
        add("UserChangeNick", {oldNick, newNick, user, host});
    });
    connect(&c, &IRCServ::QuickNickChange, this, [this] { add("QuickNickChange", {}); });
    connect(&c, &IRCServ::TextArrived, this, [this](S nick, S user, S host, S ch, S text) {
        add("TextArrived", {nick, user, host, ch, text});
    });
    connect(&c, &IRCServ::SpecialTextArrived, this,
            [this](S nick, S user, S host, S ch, S cmd, S text) {
                add("SpecialTextArrived", {nick, user, host, ch, cmd, text});
            });
    connect(&c, &IRCServ::PMTextArrived, this, [this](S nick, S user, S host, S text) {
        add("PMTextArrived", {nick, user, host, text});
    });
    connect(&c, &IRCServ::PMSpecialTextArrived, this,
            [this](S nick, S user, S host, S cmd, S text) {
                add("PMSpecialTextArrived", {nick, user, host, cmd, text});
            });
    connect(&c, &IRCServ::NoticeArrived, this, [this](S nick, S user, S host, S text) {
        add("NoticeArrived", {nick, user, host, text});
    });
    connect(&c, &IRCServ::SpecialNoticeArrived, this,
            [this](S nick, S user, S host, S cmd, S text) {
                add("SpecialNoticeArrived", {nick, user, host, cmd, text});
            });
    connect(&c, &IRCServ::YouChangedMode, this,
            [=, this](qint32 m) { add("YouChangedMode", {n(m)}); });
    // The mode the control passed in is recorded before channelModeToReturn overwrites it.
    connect(&c, &IRCServ::RetriveChannelMode, this, [=, this](S ch, qint32& m) {
        add("RetriveChannelMode", {ch, n(m)});
        m = channelModeToReturn;
    });
    // The signal has only a list argument, so args stays empty.
    connect(&c, &IRCServ::ChannelListReply, this,
            [this](L list) { add("ChannelListReply", {}, list); });
    connect(&c, &IRCServ::ChannelChangedMode, this, [=, this](S ch, qint32 m) {
        add("ChannelChangedMode", {ch, n(m)});
    });
    connect(&c, &IRCServ::UserIsAway, this, [this](S nick, S msg) {
        add("UserIsAway", {nick, msg});
    });
    // The flag is recorded as the text "true" or "false".
    connect(&c, &IRCServ::YourAwayState, this, [this](bool away) {
        add("YourAwayState", {away ? QStringLiteral("true") : QStringLiteral("false")});
    });
    // As with channel modes, the incoming value is recorded and then replaced by userModeToReturn.
    connect(&c, &IRCServ::RetriveUserMode, this, [=, this](S nick, qint32& m) {
        add("RetriveUserMode", {nick, n(m)});
        m = userModeToReturn;
    });
    connect(&c, &IRCServ::UserChangeMode, this, [=, this](S nick, S by, qint32 m) {
        add("UserChangeMode", {nick, by, n(m)});
    });
    connect(&c, &IRCServ::WHORespond, this, [this](L list) { add("WHORespond", {}, list); });
    connect(&c, &IRCServ::ChannelInvitationOnly, this,
            [this](S ch) { add("ChannelInvitationOnly", {ch}); });
    connect(&c, &IRCServ::ChannelKeyRequired, this,
            [this](S ch) { add("ChannelKeyRequired", {ch}); });
    connect(&c, &IRCServ::ChannelBanned, this, [this](S ch) { add("ChannelBanned", {ch}); });
    // Only the request is recorded. Whether to cancel comes from cancelRetry, false by default.
    connect(&c, &IRCServ::AutoRetryConnection, this, [this](bool& cancel) {
        add("AutoRetryConnection", {});
        cancel = cancelRetry;
    });
    connect(&c, &IRCServ::AlreadyInChannel, this, [this](S ch) { add("AlreadyInChannel", {ch}); });
    connect(&c, &IRCServ::PasswordMismatch, this, [this](S p) { add("PasswordMismatch", {p}); });
    connect(&c, &IRCServ::YouAreNotInThisChannel, this,
            [this](S ch) { add("YouAreNotInThisChannel", {ch}); });
    connect(&c, &IRCServ::YouAreKicked, this, [this](S ch, S reason, S by) {
        add("YouAreKicked", {ch, reason, by});
    });
    connect(&c, &IRCServ::UserKicked, this, [this](S ch, S reason, S by) {
        add("UserKicked", {ch, reason, by});
    });
    // The nick goes into args, and the WHOIS fields into list.
    connect(&c, &IRCServ::WhoisReply, this,
            [this](L fields, S nick) { add("WhoisReply", {nick}, fields); });
    connect(&c, &IRCServ::LocalUsers, this, [this](S t) { add("LocalUsers", {t}); });
    connect(&c, &IRCServ::GlobalUsers, this, [this](S t) { add("GlobalUsers", {t}); });
    connect(&c, &IRCServ::UserNotExist, this, [this](S nick) { add("UserNotExist", {nick}); });
}

// Events are appended, never merged, so repeated signals appear once per emission.
void IRCServRecorder::add(const QString& name, const QStringList& args, const QStringList& list) {
    m_events.append({name, args, list});
}

// By default the two server-response events are left out. Passing an empty list returns every
// name.
QStringList IRCServRecorder::names(const QStringList& skip) const {
    QStringList out;
    for (const Event& e : m_events)
        if (!skip.contains(e.name))
            out << e.name;
    return out;
}

int IRCServRecorder::count(const QString& name) const {
    int n = 0;
    for (const Event& e : m_events)
        if (e.name == name)
            ++n;
    return n;
}

// Scans from the newest event backwards. With no match it returns a default Event, whose name is
// empty.
IRCServRecorder::Event IRCServRecorder::last(const QString& name) const {
    for (qsizetype i = m_events.size() - 1; i >= 0; --i)
        if (m_events[i].name == name)
            return m_events[i];
    return {};
}

// The count includes events recorded before the call, so call clear() first to wait only for new
// ones.
bool IRCServRecorder::waitFor(const QString& name, int count, int timeoutMs) {
    return waitUntil([&] { return this->count(name) >= count; }, timeoutMs);
}

} // namespace testsupport
