// The channels page's decisions without widgets: its name lists, the rows it draws from the
// joined channels and the server's list, and what a new wanted list sends.
#include "messenger/panels/ChannelPanelState.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

namespace telvora {
inline void PrintTo(const ChannelPanelState::Row& row, std::ostream* os) {
    *os << '{' << row.name.toStdString() << ", " << row.topic.toStdString() << ", "
        << (row.checked ? "checked" : "unchecked") << '}';
}
} // namespace telvora

using telvora::ChannelPanelState;
using Row = ChannelPanelState::Row;

namespace {

const QChar F(5);

QString record(const QString& name, const QString& users, const QString& topic) {
    return name + F + users + F + topic;
}

} // namespace

TEST(ChannelPanelState, NameListsCompareWholeNamesIgnoringCase) {
    struct Case {
        const char* what;
        QString list;
        QString name;
        bool has;
        QString with;    // after withName
        QString without; // after withoutName
    };
    const Case cases[] = {
        // A name is found whatever its case, and added once only.
        {"other case", "#a|#Test|", "#test", true, "#a|#Test|", "#a|"},
        // A name that only ends another one is not in the list.
        {"tail of a name", "#b#a|", "#a", false, "#b#a|#a|", "#b#a|"},
        // Every entry of the name goes.
        {"twice", "#a|#b|#A|", "#a", true, "#a|#b|#A|", "#b|"},
        // A name holding "|" could not be kept apart from its neighbours.
        {"bar in name", "#a|", "#x|y", false, "#a|", "#a|"},
        // The list ends at its first empty piece.
        {"empty piece", "#a||#b|", "#b", false, "#a|#b|", "#a|"},
        {"empty list", "", "#a", false, "#a|", ""},
        // Servers map the case of A to Z only: the Greek names are two channels.
        {"non-ASCII case", QStringLiteral("#Ελληνικά|#b|"), QStringLiteral("#ελληνικά"), false,
         QStringLiteral("#Ελληνικά|#b|#ελληνικά|"), QStringLiteral("#Ελληνικά|#b|")},
        {"ASCII case beside non-ASCII", QStringLiteral("#Ελληνικά-Net|"),
         QStringLiteral("#Ελληνικά-NET"), true, QStringLiteral("#Ελληνικά-Net|"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChannelPanelState::listHas(c.list, c.name), c.has);
        EXPECT_EQ(ChannelPanelState::withName(c.list, c.name), c.with);
        EXPECT_EQ(ChannelPanelState::withoutName(c.list, c.name), c.without);
    }
}

TEST(ChannelPanelState, RowsPutTheJoinedChannelsFirstAndMergeTheServersList) {
    struct Case {
        const char* what;
        QString current;
        QStringList records;
        QList<Row> rows;
    };
    const Case cases[] = {
        // Joined channels come first and checked, listed ones follow unchecked with topics.
        {"joined and listed",
         "#b|",
         {record("#a", "3", "Alpha"), record("#b", "1", "Beta")},
         {{"#b", "Beta", true}, {"#a", "Alpha", false}}},
        // A listed name that differs only in case updates the joined row to the server's form.
        {"other case", "#test|", {record("#TeSt", "2", "Topic")}, {{"#TeSt", "Topic", true}}},
        // A joined channel the server did not list keeps its checked row without a topic.
        {"not listed", "#gone|", {record("#a", "1", "")}, {{"#gone", "", true}, {"#a", "", false}}},
        // The system channel never gets a row.
        {"system channel",
         "",
         {record("#SYS", "9", "System"), record("#a", "1", "A")},
         {{"#a", "A", false}}},
        // A topic keeps any further separators.
        {"separator in topic",
         "",
         {record("#a", "1", "x") + F + "y"},
         {{"#a", "x" + QString(F) + "y", false}}},
        // The records end at the first empty one.
        {"empty second record",
         "",
         {record("#a", "1", "A"), "", record("#c", "1", "C")},
         {{"#a", "A", false}}},
        {"nothing", "", {}, {}},
        // A listed channel that differs from a joined one only outside A to Z is another row.
        {"non-ASCII case",
         QStringLiteral("#Ελληνικά|"),
         {record(QStringLiteral("#ελληνικά"), "2", "x"),
          record(QStringLiteral("#ΕΛΛΗΝΙΚΆ"), "1", "y")},
         {{QStringLiteral("#Ελληνικά"), "", true},
          {QStringLiteral("#ελληνικά"), "x", false},
          {QStringLiteral("#ΕΛΛΗΝΙΚΆ"), "y", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChannelPanelState::rows(c.current, c.records, "#sys"), c.rows);
    }
}

TEST(ChannelPanelState, PlanKeepsWhatStaysWantedPartsTheRestAndJoinsWithKeys) {
    const auto keyOf = [](const QString& channel) {
        return channel == QLatin1String("#k") ? QStringLiteral("secret") : QString();
    };
    struct Case {
        const char* what;
        QString current;
        QString wanted;
        QStringList lines;
        QStringList parted;
        QString kept;
    };
    const Case cases[] = {
        // A kept channel gets NAMES (and a JOIN again), a dropped one PART, a keyed one its key.
        {"mixed",
         "#a|#b|",
         "#A|#k|",
         {"NAMES #a", "PART #b", "JOIN #A", "JOIN #k secret"},
         {"#b"},
         "#a|"},
        // Clearing every check parts every joined channel and joins nothing.
        {"all cleared", "#a|#b|", "", {"PART #a", "PART #b"}, {"#a", "#b"}, ""},
        // At start nothing is joined: only the joins go out.
        {"start", "", "#a|#k|", {"JOIN #a", "JOIN #k secret"}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelPanelState::Plan plan = ChannelPanelState::plan(c.current, c.wanted, keyOf);
        EXPECT_EQ(plan.lines, c.lines);
        EXPECT_EQ(plan.parted, c.parted);
        EXPECT_EQ(plan.kept, c.kept);
    }
}

TEST(ChannelPanelState, RejoinJoinsTheLostChannelsTheSavedListDoesNot) {
    const auto keyOf = [](const QString& channel) {
        return channel == QLatin1String("#k") ? QStringLiteral("secret") : QString();
    };
    const struct {
        const char* what;
        QString lost;
        QString saved;
        QStringList lines;
    } cases[] = {
        // Joined by hand: joined again, a keyed one with its stored key.
        {"by hand", "#open|#plain|#k|", "#open|", {"JOIN #plain", "JOIN #k secret"}},
        // The saved list joins its channels itself, whatever the case it spells them in.
        {"all saved", "#Open|", "#open|#x|", {}},
        {"nothing lost", "", "#open|", {}},
        // Another channel only outside A to Z.
        {"non-ASCII case",
         QStringLiteral("#ελληνικά|"),
         QStringLiteral("#Ελληνικά|"),
         {QStringLiteral("JOIN #ελληνικά")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChannelPanelState::rejoin(c.lost, c.saved, keyOf), c.lines);
    }
}

TEST(ChannelPanelState, APartLineNamesTheChannelsItLeaves) {
    const struct {
        const char* line;
        QStringList parted;
    } cases[] = {
        // A channel window's Part.
        {"PART #radio", {"#radio"}},
        // Several channels at once, with a message.
        {"PART #a,#b :see you", {"#a", "#b"}},
        // The channel as the last parameter, in any case of the command.
        {"part :#a", {"#a"}},
        // A message that names a channel leaves none.
        {"PRIVMSG #a :PART #a", {}},
        {"JOIN #a", {}},
        {"PART", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ChannelPanelState::partedBy(QString::fromUtf8(c.line)), c.parted);
    }
}
