/*
 * Exercises the pure helpers behind the users panel: matching friends against the nicks a WHO
 * reply lists, editing the '@'-terminated ignore list, reading fields out of a WHO record, the
 * count labels, and building a WhoisView from WHOIS fields. Each table-driven test runs every case
 * through its helper and tags a failure with the case's description. Friend status is worked out
 * from both the current and the previous set of online nicks, so the notices depend on the change
 * between replies, while a flag turns notices off without touching rows or count.
 */
#include "messenger/panels/UsersPanelLogic.h"

#include <gtest/gtest.h>

#include "messenger/panels/WhoisView.h"
#include "tests/support/QtPrinters.h"

using telvora::UsersPanelLogic;
using Online = UsersPanelLogic::OnlineNicks;

TEST(UsersPanelLogic, FriendsAreOnlineOnlyByTheirWholeNameAndNoticesFollowTheChange) {
    const struct {
        const char* what;
        // friends is the stored list, now the nicks of this reply and before those of the previous
        // reply.
        QStringList friends, now, before;
        // An offline friend is listed with "[Offline]" appended; an online one takes the server's
        // spelling, so stored "Bob" shows as "bob".
        QStringList rows;
        // Counts only friends found online, not the rows.
        int online;
        QStringList notices;
    } cases[] = {
        {"a friend stored as Bob while the server lists bob (tag cut off before)",
         {"Bob"},
         {"bob"},
         {"bob"},
         {"bob"},
         1,
         {}},
        {"jim is not online because jimbob is",
         {"jim"},
         {"jimbob"},
         {"jimbob"},
         {"jim[Offline]"},
         0,
         {}},
        {"coming and going between two replies",
         {"ann", "bob"},
         {"ann"},
         {"bob"},
         {"ann", "bob[Offline]"},
         1,
         {"User ann has gone online", "User bob has gone offline"}},
        {"an empty reply takes every friend offline",
         {"ann"},
         {},
         {"ann"},
         {"ann[Offline]"},
         0,
         {"User ann has gone offline"}},
        {"an empty stored entry is skipped", {"", "ann"}, {"ann"}, {"ann"}, {"ann"}, 1, {}},
    };
    for (const auto& c : cases) {
        const UsersPanelLogic::Friends f =
            UsersPanelLogic::friends(c.friends, Online(c.now), Online(c.before), true);
        EXPECT_EQ(f.rows, c.rows) << c.what;
        EXPECT_EQ(f.online, c.online) << c.what;
        QStringList notices;
        for (const auto& n : f.notices)
            notices << n.text();
        EXPECT_EQ(notices, c.notices) << c.what;
        // Switched off, the rows and the count stay and only the notices go.
        const UsersPanelLogic::Friends quiet =
            UsersPanelLogic::friends(c.friends, Online(c.now), Online(c.before), false);
        EXPECT_EQ(quiet.rows, c.rows) << c.what;
        EXPECT_TRUE(quiet.notices.isEmpty()) << c.what;
    }
}

TEST(UsersPanelLogic, IgnoreListEditsCompareWithoutCaseAndSkipEmptyEntries) {
    const struct {
        const char* what;
        // Every entry in the list ends in '@', so an empty list is "" and one name is "a@".
        const char* list;
        // Exactly one of ignore and unignore is set in each case; the call below is chosen by
        // whether ignore is non-null.
        const char* ignore;   // nick to ignore, or null
        const char* unignore; // nick to unignore, or null
        const char* result;
    } cases[] = {
        {"bob is added beside jimbob", "jimbob@", "bob", nullptr, "jimbob@bob@"},
        {"BOB is there already as bob", "bob@", "BOB", nullptr, "bob@"},
        {"the state tag is cut off", "", "bob[DND]", nullptr, "bob@"},
        {"a nick of only a tag adds nothing", "a@", "[DND]", nullptr, "a@"},
        {"unignoring bob leaves jimbob", "jimbob@bob@", nullptr, "bob", "jimbob@"},
        {"unignoring compares without case", "Bob@x@", nullptr, "bob[AWAY]", "x@"},
        {"an unknown nick changes nothing", "a@", nullptr, "z", "a@"},
    };
    for (const auto& c : cases) {
        const QString list = QLatin1String(c.list);
        const QString out = c.ignore ? UsersPanelLogic::ignore(list, QLatin1String(c.ignore))
                                     : UsersPanelLogic::unignore(list, QLatin1String(c.unignore));
        EXPECT_EQ(out, QLatin1String(c.result)) << c.what;
    }
    // a@@b@ lists both names: the empty entry between them is skipped.
    EXPECT_EQ(UsersPanelLogic::ignoreRows(QStringLiteral("a@@b@"), Online({"B"})),
              (QStringList{"a[Offline]", "B"}));
}

TEST(UsersPanelLogic, WhoRecordsGiveRealNameHostAndNick) {
    // Fields of a WHO record are joined by this character; counting from 0, the host is field 2,
    // the nick field 4 and the real name field 7.
    const QChar s(5);
    const QString record = QStringList{"*", "user", "host.example",     "irc.test", "ann[DND]",
                                       "H", "0",    "UL:north.city@ap5"}
                               .join(s);
    const UsersPanelLogic::WhoUser u = UsersPanelLogic::whoUser(record);
    EXPECT_EQ(u.realName, "UL:north.city@ap5");
    EXPECT_EQ(u.host, "host.example");
    EXPECT_EQ(u.nick, "ann[DND]");
    // A short record gives empty fields rather than a failure.
    EXPECT_EQ(UsersPanelLogic::whoUser(QStringLiteral("a")).nick, QString());
    // The labels are the caption followed by the number as given.
    EXPECT_EQ(UsersPanelLogic::onlineLabel(12), "Online: 12");
    EXPECT_EQ(UsersPanelLogic::friendsLabel(0), "Friends: 0");
}

TEST(WhoisView, LocationAndAccessPointComeFromTheRealName) {
    // Builds the nine WHOIS fields in the order fromFields reads them: user, host, real name,
    // channels, server, away, idle, signon, type.
    const auto info = [](const char* real) {
        return QStringList{"~user", "host",       QLatin1String(real), "#a", "irc.test, Test", "-",
                           "42",    "1700000000", "is a Normal User"};
    };
    const struct {
        const char* what;
        const char* real;
        const char* nick;
        const char* location;
        const char* ap;
    } cases[] = {
        {"location and access point", "UL:north.city@ap5", "ann", "north.city", "ap5"},
        {"no access point", "UL:north.city", "ann", "north.city", ""},
        {"no UL: prefix", "Ann Smith", "ann (Ann Smith)", "(Unknown)", "(Unknown)"},
    };
    for (const auto& c : cases) {
        const telvora::WhoisView v = telvora::WhoisView::fromFields("ann", info(c.real));
        EXPECT_EQ(v.nick, QLatin1String(c.nick)) << c.what;
        EXPECT_EQ(v.location, QLatin1String(c.location)) << c.what;
        EXPECT_EQ(v.accessPoint, QLatin1String(c.ap)) << c.what;
    }
    const telvora::WhoisView v = telvora::WhoisView::fromFields("ann", info("x"));
    // Idle and sign-on times are shown as the raw numbers with " sec" appended.
    EXPECT_EQ(v.idle, "42 sec");
    EXPECT_EQ(v.signon, "1700000000 sec");
    EXPECT_EQ(v.address, "host");
    EXPECT_EQ(v.channels, "#a");
    EXPECT_EQ(v.server, "irc.test, Test");
    EXPECT_EQ(v.away, "-");
    EXPECT_EQ(v.type, "is a Normal User");
}
