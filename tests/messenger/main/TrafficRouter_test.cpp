// The main window's traffic handlers, driven by the IRC control's events without a server: what
// they answer shows in the control's send queue (it is not logged in), what they deliver in the
// rig's journal.
#include "messenger/main/TrafficRouter.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include "messenger/main/PeerAddressLookup.h"
#include "messenger/core/PeerAddressWait.h"
#include "messenger/core/modChanWinManager.h"
#include "platform/hub/HubProtocol.h"
#include "tests/support/RoutingRig.h"

#include "tests/support/QtPrinters.h"

using telvora::TrafficRouter;
using testsupport::RoutingRig;

namespace {

// The single character with code 1, which opens and closes a CTCP payload on both sides.
const QString Ctcp(QChar(1));

// Builds the line the control queues for a CTCP to `nick`: ctcpTo("NOTICE", "bob", "PING 12345")
// gives "NOTICE bob :", then the code 1 character, "PING 12345" and the code 1 character again.
QString ctcpTo(const QString& command, const QString& nick, const QString& text) {
    return QStringLiteral("%1 %2 :").arg(command, nick) + Ctcp + text + Ctcp;
}

// The expected automatic busy answer. It takes its body from TrafficRouter::busyAnswer(), so the
// cases follow that text instead of spelling it out.
QString busyTo(const QString& nick) {
    return ctcpTo(QStringLiteral("PRIVMSG"), nick, TrafficRouter::busyAnswer());
}

// The expected automatic ignore answer, built the same way from TrafficRouter::ignoreAnswer().
QString ignoreTo(const QString& nick) {
    return ctcpTo(QStringLiteral("PRIVMSG"), nick, TrafficRouter::ignoreAnswer());
}

} // namespace

// The ignore list is a run of entries, each closed by '@'. An entry must equal the whole nick,
// compared without case and after the nick's bracketed tag is cut off, so "tom[DND]" matches
// "TOM@" but "atom" and "tomas" do not. Empty entries such as those in "@@tom@" are skipped, and a
// last entry without '@' still counts. "to@m@" is the two entries "to" and "m". An empty list or
// an empty nick is never ignored.
TEST(TrafficRouter, IgnoreListMatchesWholeEntriesWithoutTagOrCase) {
    const struct {
        const char* list;
        const char* nick;
        bool ignored;
    } cases[] = {
        {"TOM@", "tom", true},      {"TOM@", "Tom", true},   {"TOM@", "tom[DND]", true},
        {"bob@TOM@", "tom", true},  {"TOM@", "atom", false}, {"atom@", "tom", false},
        {"TOM@", "tomas", false},   {"", "tom", false},      {"TOM@", "", false},
        {"@@tom@", "TOM[x]", true}, {"tom", "tom", true},    {"to@m@", "tom", false},
    };
    for (const auto& c : cases) {
        // Names the failing list and nick, since the table rows themselves have no names.
        SCOPED_TRACE(std::string(c.list) + " / " + c.nick);
        EXPECT_EQ(TrafficRouter::isIgnored(QLatin1String(c.list), QLatin1String(c.nick)),
                  c.ignored);
    }
}

// The arguments are command, text and the own nick. PING echoes its text, and FINGER names the own
// nick with its tag kept.
TEST(TrafficRouter, AnswersClientQueries) {
    EXPECT_EQ(TrafficRouter::ClientCTCP("PING", "12345", "alice"), "PING 12345");
    EXPECT_EQ(TrafficRouter::ClientCTCP("FINGER", "", "alice[DND]"),
              "FINGER alice[DND]. Unknown idle time");
    // Accepts "VERSION tqIRC v" followed by three dot-separated numbers, a space and at least one
    // more non-space character. It checks only the shape, not a particular version.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^VERSION tqIRC v[1-9]?\\d\\.[1-9]?\\d\\.[1-9]*"
                                                  "\\d+ \\S"))
                    .match(TrafficRouter::ClientCTCP("VERSION", "", "alice"))
                    .hasMatch())
        << TrafficRouter::ClientCTCP("VERSION", "", "alice").toStdString();
    // TIME must start with a non-space and end in hh:mm:ss, so any date format in front of the
    // clock passes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TIME \\S.*\\d\\d:\\d\\d:\\d\\d$"))
                    .match(TrafficRouter::ClientCTCP("TIME", "", "alice"))
                    .hasMatch());
    // Commands are compared with their case; anything else is no query.
    EXPECT_EQ(TrafficRouter::ClientCTCP("ping", "1", "alice"), QString());
    EXPECT_EQ(TrafficRouter::ClientCTCP("ACTION", "waves", "alice"), QString());
}

// Each row gives the router state, the lines delivered and the lines answered. Busy is checked
// before the ignore list: in "busy beats ignore" bob is listed yet gets the busy answer. The
// ignore answer goes to the full tagged nick. A sender named like an open channel lands in that
// channel's window with the sender inside the text, and it gets no hub notice, unlike a plain
// private line (hub 1007).
TEST(TrafficRouter, PrivateTextGoesToWindowsOrIsAnswered) {
    const struct {
        const char* name;
        bool busy;
        const char* ignoreList;
        const char* from;
        QStringList journal;
        QStringList sent;
    } cases[] = {
        {"plain", false, "", "bob", {"pm bob: PMArrived:hi|", "hub 1007 IRC: bob|hi"}, {}},
        {"busy", true, "", "bob", {}, {busyTo("bob")}},
        {"busy beats ignore", true, "BOB@", "bob", {}, {busyTo("bob")}},
        {"ignored", false, "TOM@", "tom[DND]", {}, {ignoreTo("tom[DND]")}},
        {"channel-like sender", false, "", "#news", {"chan #news: PMArrived:#news|hi|"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for every row, so the journal and the send queue start empty.
        RoutingRig rig;
        // Gives the "#news" sender a window to land in.
        rig.openChannel(QStringLiteral("#news"));
        rig.busy = c.busy;
        rig.ctx.globals().IgnoreList = QLatin1String(c.ignoreList);
        emit rig.irc.PMTextArrived(QLatin1String(c.from), "~u", "h", "hi");
        EXPECT_EQ(rig.journal, c.journal);
        // An empty list here means the router sent no answer.
        EXPECT_EQ(rig.queued(), c.sent);
    }
}

// Special private text is routed by command, sender and busy state. MAIL and ANN count only from
// the service bot, whose nick is compared without case, and they are delivered even while busy.
// The same commands from a user, an IP line, or a GIP nobody waits for are dropped without a word.
// WIP is turned into an "INFO IP" request to the bot unless the member is busy. A command starting
// with '_' goes to the window and to hub 1004 without its underscore.
TEST(TrafficRouter, PrivateCtcpByCommandSenderAndState) {
    const QString bot = QStringLiteral("ArdovanServ");
    const struct {
        const char* name;
        bool busy;
        QString from;
        const char* command;
        const char* text;
        QStringList journal;
        QStringList sent;
    } cases[] = {
        {"ping", false, "bob", "PING", "12345", {}, {ctcpTo("NOTICE", "bob", "PING 12345")}},
        {"finger",
         false,
         "bob",
         "FINGER",
         "",
         {},
         {ctcpTo("NOTICE", "bob", "FINGER alice. Unknown idle time")}},
        {"busy version", true, "bob", "VERSION", "", {}, {busyTo("bob")}},
        {"busy action", true, "bob", "ACTION", "waves", {}, {busyTo("bob")}},
        {"ignored ping", false, "carol", "PING", "1", {}, {ignoreTo("carol")}},
        {"action", false, "bob", "ACTION", "waves", {"pm bob: PMArrived:waves|ACTION"}, {}},
        {"user command",
         false,
         "bob",
         "_foo",
         "bar",
         {"pm bob: PMArrived:bar|_foo", "hub 1004 IRC: foo|bob|bar"},
         {}},
        {"channel-like user command",
         false,
         "#news",
         "_foo",
         "bar",
         {"chan #news: PMArrived:#news|bar|_foo", "hub 1004 IRC: foo|#news|bar"},
         {}},
        {"bot mail", false, bot, "MAIL", "NOMAIL", {"mail: NOMAIL"}, {}},
        {"bot mail, any case of its nick",
         false,
         "ardovanSERV",
         "MAIL",
         "OK 1",
         {"mail: OK 1"},
         {}},
        {"bot mail while busy", true, bot, "MAIL", "NOMAIL", {"mail: NOMAIL"}, {}},
        {"bot announcement", false, bot, "ANN", "ANNID 7", {"ann: ANNID 7"}, {}},
        {"bot announcement while busy", true, bot, "ANN", "NO", {"ann: NO"}, {}},
        {"mail from a user", false, "bob", "MAIL", "NOMAIL", {}, {}},
        {"announcement from a user", false, "bob", "ANN", "NO", {}, {}},
        {"address from a user", false, "bob", "IP", "127.0.0.9 bob", {}, {}},
        {"address answer nobody waits for", false, "bob", "GIP", "127.0.0.9", {}, {}},
        {"lookup request",
         false,
         "bob",
         "WIP",
         "",
         {},
         {ctcpTo("PRIVMSG", "ArdovanServ", "INFO IP bob")}},
        {"lookup request while busy", true, "bob", "WIP", "", {}, {busyTo("bob")}},
        // Another messenger's automatic answer is never answered: two busy members, or two
        // that ignore each other, would send them back and forth for ever.
        {"busy answer while busy",
         true,
         "bob",
         "ACTION",
         "is busy and doesn't want to be disturbed",
         {},
         {}},
        {"ignore answer while busy", true, "bob", "ACTION", "ignores you", {}, {}},
        {"busy answer from an ignored sender",
         false,
         "carol",
         "ACTION",
         "is busy and doesn't want to be disturbed",
         {},
         {}},
        {"busy answer",
         false,
         "bob",
         "ACTION",
         "is busy and doesn't want to be disturbed",
         {"pm bob: PMArrived:is busy and doesn't want to be disturbed|ACTION"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RoutingRig rig;
        // The own nick, which the FINGER answer names.
        rig.irc.setNickname(QStringLiteral("alice"));
        rig.openChannel(QStringLiteral("#news"));
        rig.busy = c.busy;
        // Carol is ignored in every row, so only her rows show the ignore answer.
        rig.ctx.globals().IgnoreList = QStringLiteral("CAROL@");
        emit rig.irc.PMSpecialTextArrived(c.from, "~u", "h", QLatin1String(c.command),
                                          QLatin1String(c.text));
        EXPECT_EQ(rig.journal, c.journal);
        EXPECT_EQ(rig.queued(), c.sent);
        // No row, not even WIP, leaves the router's lookup open.
        EXPECT_FALSE(rig.router.lookup().isOpen());
    }
}

// A GIP answer resolves the wait only when it comes from the awaited peer, compared without case,
// and carries an address rather than "-". It bypasses the busy answer only while the wait lasts.
TEST(TrafficRouter, AnAddressAnswerReachesOnlyTheWaitingDialogFromItsPeer) {
    RoutingRig rig;
    telvora::PeerAddressWait& wait = rig.ctx.peerAddressWait();
    QSignalSpy resolved(&wait, &telvora::PeerAddressWait::addressResolved);
    const auto gip = [&](const char* from, const char* text) {
        emit rig.irc.PMSpecialTextArrived(QLatin1String(from), "~u", "h", "GIP",
                                          QLatin1String(text));
    };

    // The wait is for "Bob" with a capital, so the later "bob" and "BOB" test the case rule.
    wait.awaitAddress(QStringLiteral("Bob"));
    gip("carol", "127.0.0.7"); // not the peer asked
    gip("bob", "-");           // the peer has no address
    EXPECT_EQ(resolved.count(), 0);
    // Neither the wrong sender nor the "-" answer ended the wait.
    EXPECT_TRUE(wait.AwaitingPeerAddress());

    // The answer we asked for counts while busy, and is not answered with the busy action.
    rig.busy = true;
    gip("BOB", "127.0.0.7");
    ASSERT_EQ(resolved.count(), 1);
    // The signal's first argument is the address text exactly as it arrived.
    EXPECT_EQ(resolved[0][0].toString(), QStringLiteral("127.0.0.7"));
    EXPECT_FALSE(wait.AwaitingPeerAddress());
    EXPECT_TRUE(rig.queued().isEmpty());

    // Once the wait ended, a late or repeated answer is chat again: busy answers it.
    gip("bob", "127.0.0.8");
    EXPECT_EQ(resolved.count(), 1);
    EXPECT_EQ(rig.queued(), QStringList{busyTo("bob")});
}

// The "#A" text reaches the "#a" window, but hub 1005 carries the name as it was sent. The ignore
// list also drops tagged senders and actions in channels. In the system channel, found without
// case, plain text and actions are dropped. A '_' command from a sender who is not ignored becomes
// hub 1001 with the command minus its underscore, then the text, then the sender. A channel action
// is delivered with its ACTION trailer but has no hub notice.
TEST(TrafficRouter, ChannelTrafficAndTheSystemChannel) {
    RoutingRig rig;
    rig.openChannel(QStringLiteral("#a"));
    rig.ctx.globals().IgnoreList = QStringLiteral("TOM@");
    const auto text = [&](const char* from, const char* chan, const char* t) {
        emit rig.irc.TextArrived(QLatin1String(from), "~u", "h", QLatin1String(chan),
                                 QLatin1String(t));
    };
    const auto ctcp = [&](const char* from, const char* chan, const char* cmd, const char* t) {
        emit rig.irc.SpecialTextArrived(QLatin1String(from), "~u", "h", QLatin1String(chan),
                                        QLatin1String(cmd), QLatin1String(t));
    };

    text("bob", "#A", "hello");
    text("tom[Away]", "#a", "dropped");
    ctcp("tom", "#a", "ACTION", "dropped");
    text("bob", "#SYSTEM", "nothing to relay");
    ctcp("X", "#System", "_update", "now");
    ctcp("X", "#system", "ACTION", "not a command");
    ctcp("tom", "#system", "_update", "ignored sender");
    ctcp("bob", "#a", "ACTION", "waves");

    EXPECT_EQ(rig.journal, (QStringList{
                               "chan #a: PMArrived:bob|hello|",
                               "hub 1005 IRC: #A|bob|hello",
                               "hub 1001 IRC: update|now|X",
                               "chan #a: PMArrived:bob|waves|ACTION",
                           }));
}

// Each event first reaches the windows and the user list, and only then goes out as a hub notice.
// A names reply adds every listed nick, op sign kept, under its channel and sends no notice.
// Because bob had quit, his private window is told he entered before his channel join is shown. A
// rename is recorded in the list first, then the private window, now keyed by the new nick, then
// every open channel. A quit removes the nick, then tells the private window and every channel.
TEST(TrafficRouter, UserEventsReachWindowsAndListBeforeTheirNotice) {
    RoutingRig rig;
    rig.openChannel(QStringLiteral("#a"));
    rig.openChannel(QStringLiteral("#b"));
    // bob has a private window and has quit before.
    emit rig.irc.PMTextArrived("bob", "~u", "h", "hi");
    emit rig.irc.UserQuit("bob", "~u", "h", "gone");
    // Drops what the setup delivered, so only the events below are compared.
    rig.journal.clear();

    emit rig.irc.NamesReceived("#a", {"@op", "bob"});
    emit rig.irc.UserJoinChannel("#a", "bob", "~u", "h");
    // "#A" finds the "#a" window, while the list entry and the hub notice keep the name as sent.
    emit rig.irc.UserPartChannel("#A", "bob", "~u", "h", "bye");
    emit rig.irc.UserChangeNick("bob", "robert", "~u", "h");
    emit rig.irc.UserQuit("robert", "~u", "h", "for good");

    EXPECT_EQ(rig.journal, (QStringList{
                               "chan #a: NamesRespond:@op,bob",
                               "users: Add|@op|#a",
                               "users: Add|bob|#a",
                               "pm bob: UserEnter",
                               "chan #a: UserJoin:bob",
                               "users: Add|bob|#a",
                               "hub 1008 IRC: #a|bob",
                               "chan #a: UserLeft:bob",
                               "users: Part|bob|#A",
                               "hub 1009 IRC: #A|bob",
                               "users: Rename|bob|robert",
                               "pm robert: Rename:robert",
                               "chan #a: UserRename:bob|robert",
                               "chan #b: UserRename:bob|robert",
                               "hub 1011 IRC: bob|robert",
                               "users: Remove|robert",
                               "pm robert: UserQuit",
                               "chan #a: UserQuit:robert",
                               "chan #b: UserQuit:robert",
                               "hub 1010 IRC: robert|for good",
                           }));
}

// A numeric reply becomes hub 1012 and a named reply hub 1013, each carrying the command, the
// comma-joined parameters and the text.
TEST(TrafficRouter, ServerRepliesAreRelayedInTheMessengerEnvelope) {
    RoutingRig rig;
    emit rig.irc.ServerRespond(1, {"alice"}, "Welcome");
    emit rig.irc.ServerStrRespond("MODE", {"alice", "+i"}, "");
    EXPECT_EQ(rig.host.notices(),
              (QStringList{"hub 1012 IRC: 1|alice|Welcome", "hub 1013 IRC: MODE|alice,+i|"}));
    ASSERT_EQ(rig.host.messages.size(), 2);
    const platform::HubMessage& m = rig.host.messages[0];
    EXPECT_EQ(m.SrcID, RoutingRig::PluginId);
    EXPECT_EQ(m.DstID, platform::hub::HubAddressAll);
    // The result must be a qint16 zero, not just any value that compares equal to zero.
    EXPECT_EQ(m.Result, QVariant::fromValue(qint16(0)));
    // The numeric code travels as an int, not as text.
    EXPECT_EQ(platform::hubParam(m.Parameters, 0).metaType().id(), QMetaType::Int);
    EXPECT_EQ(platform::hubParam(m.Parameters, 1).toStringList(), QStringList{"alice"});
}

// A 401 reaches only the private window whose partner matches the second parameter without case,
// and never the service bot's window. Every 401 is still relayed to the hub, including one with
// too few parameters to name anybody.
TEST(TrafficRouter, NoSuchNickReachesOnlyThatPartnersWindow) {
    RoutingRig rig;
    emit rig.irc.PMTextArrived("bob", "~u", "h", "hi");
    emit rig.irc.PMTextArrived("ArdovanServ", "~u", "h", "hi");
    rig.journal.clear();
    // Clears the hub messages too, so the setup's 1007 notices drop out.
    rig.host.messages.clear();

    // Sent to bob after he left: his window (found without regard to case) shows the answer.
    emit rig.irc.ServerRespond(401, {"alice", "BOB", ""}, "No such nick or channel name");
    // Nobody has a window for carol; the service bot's 401 is not shown in a chat.
    emit rig.irc.ServerRespond(401, {"alice", "carol", ""}, "No such nick or channel name");
    emit rig.irc.ServerRespond(401, {"alice", "ArdovanServ", ""}, "No such nick or channel name");
    // A reply without the nick reaches nobody.
    emit rig.irc.ServerRespond(401, {"alice"}, "No such nick");
    EXPECT_EQ(rig.journal, (QStringList{
                               "pm bob: NoSuchNick:No such nick or channel name",
                               "hub 1012 IRC: 401|alice,BOB,|No such nick or channel name",
                               "hub 1012 IRC: 401|alice,carol,|No such nick or channel name",
                               "hub 1012 IRC: 401|alice,ArdovanServ,|No such nick or channel name",
                               "hub 1012 IRC: 401|alice|No such nick",
                           }));
}

// A 404 or a 401 naming a channel shows as Refused in that channel's window, which is found
// without regard to case. A channel with no window gets only the hub notice.
TEST(TrafficRouter, RefusedChannelTextReachesOnlyThatChannelsWindow) {
    RoutingRig rig;
    rig.openChannel(QStringLiteral("#quiet"));
    rig.openChannel(QStringLiteral("#Ελληνικά"));
    rig.journal.clear();

    // A moderated channel (or a ban) refuses the line; the channel is found without regard to
    // case, and the window stays.
    emit rig.irc.ServerRespond(404, {"alice", "#QUIET", ""}, "Cannot send to channel");
    // A channel the server does not have.
    emit rig.irc.ServerRespond(401, {"alice", QStringLiteral("#Ελληνικά"), ""},
                               "No such nick or channel name");
    // A channel without a window: nobody is told.
    emit rig.irc.ServerRespond(404, {"alice", "#other", ""}, "Cannot send to channel");
    EXPECT_EQ(rig.journal,
              (QStringList{
                  "chan #quiet: Refused:Cannot send to channel",
                  "hub 1012 IRC: 404|alice,#QUIET,|Cannot send to channel",
                  QStringLiteral("chan #Ελληνικά: Refused:No such nick or channel name"),
                  QStringLiteral("hub 1012 IRC: 401|alice,#Ελληνικά,|No such nick or channel name"),
                  "hub 1012 IRC: 404|alice,#other,|Cannot send to channel",
              }));
    // The refusals neither closed a window nor opened one for "#other".
    EXPECT_EQ(rig.ctx.chanWinManager().ChanWindowCount(), 2);
}

// Without a hub, delivery to windows goes on, but the 1007 and 1012 notices vanish without a
// trace.
TEST(TrafficRouter, NoticesAreDroppedWithoutAHub) {
    RoutingRig rig;
    rig.ctx.globals().HubDB = nullptr;
    emit rig.irc.PMTextArrived("bob", "~u", "h", "hi");
    emit rig.irc.ServerRespond(1, {"alice"}, "Welcome");
    EXPECT_EQ(rig.journal, QStringList{"pm bob: PMArrived:hi|"});
}
