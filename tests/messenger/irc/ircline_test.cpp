#include "messenger/irc/IRCLine.h"
#include "messenger/irc/IRCReceiveBuffer.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using telvora::IRCLine;
using telvora::IRCReceiveBuffer;

namespace {

struct ParseCase {
    const char* line;
    const char* nick;
    const char* user;
    const char* host;
    const char* command;
    int number; // -1: not numeric
    QStringList parameters;
    const char* tailing;
};

QString s(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TEST(IRCLineParse, TakesLinesApartAsTheControlReadsThem) {
    const ParseCase cases[] = {
        // No prefix: the parts of the source are empty.
        {"PING :irc.example", "", "", "", "PING", -1, {"", ""}, "irc.example"},
        {":nick!user@host PRIVMSG me :hello there",
         "nick",
         "user",
         "host",
         "PRIVMSG",
         -1,
         {"me", "", ""},
         "hello there"},
        // "@" without "!" ends the nickname; the user name stays empty.
        {":nick@host JOIN :#c", "nick", "", "host", "JOIN", -1, {"", ""}, "#c"},
        // A server name is taken whole as the nickname.
        {":irc.example.net 001 me :Welcome",
         "irc.example.net",
         "",
         "",
         "001",
         1,
         {"me", "", ""},
         "Welcome"},
        // Without trailing text the list still ends in one empty element.
        {":op!u@h MODE #chan +o nick", "op", "u", "h", "MODE", -1, {"#chan", "+o", "nick", ""}, ""},
        // A colon inside a middle parameter ends the parameters there.
        {":s 302 me host=[::1] :x", "s", "", "", "302", 302, {"me", "host=[", ""}, ":1] :x"},
        // Colons inside the trailing text stay part of it.
        {":a!b@c PRIVMSG #x :see http://x:80/",
         "a",
         "b",
         "c",
         "PRIVMSG",
         -1,
         {"#x", "", ""},
         "see http://x:80/"},
        // Two spaces give an empty element.
        {":s 353 me = #c :@a +b", "s", "", "", "353", 353, {"me", "=", "#c", "", ""}, "@a +b"},
        // The command is upper-cased; a word of digits is numeric.
        {":a!b@c privmsg #x :hi", "a", "b", "c", "PRIVMSG", -1, {"#x", "", ""}, "hi"},
        // Missing parts read as empty instead of failing.
        {":prefixonly", "prefixonly", "", "", "", -1, {"", ""}, ""},
        {"", "", "", "", "", -1, {"", ""}, ""},
        {"QUIT", "", "", "", "QUIT", -1, {"", ""}, ""},
        {":n!u@h", "n", "u", "h", "", -1, {"", ""}, ""},
        {":s 12a x", "s", "", "", "12A", -1, {"x", ""}, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        const IRCLine l = IRCLine::parse(s(c.line));
        EXPECT_EQ(l.Nick, s(c.nick));
        EXPECT_EQ(l.User, s(c.user));
        EXPECT_EQ(l.Host, s(c.host));
        EXPECT_EQ(l.Command, s(c.command));
        EXPECT_EQ(l.Numeric, c.number >= 0);
        if (c.number >= 0) {
            EXPECT_EQ(l.Number, c.number);
        }
        EXPECT_EQ(l.Parameters, c.parameters);
        EXPECT_EQ(l.Tailing, s(c.tailing));
    }
}

TEST(IRCLineParse, ParamReadsEmptyBeyondTheList) {
    const IRCLine l = IRCLine::parse(QStringLiteral(":s 401 me"));
    EXPECT_EQ(l.param(0), QStringLiteral("me"));
    EXPECT_TRUE(l.param(1).isEmpty());
    EXPECT_TRUE(l.param(7).isEmpty());
    EXPECT_TRUE(l.param(-1).isEmpty());
}

TEST(IRCLineCtcp, SplitsCommandAndArgument) {
    struct Case {
        QString text;
        bool ctcp;
        QString command;
        QString args;
    };
    const QChar one(1);
    const Case cases[] = {
        {QString(one) + "VERSION" + one, true, "VERSION", ""},
        {QString(one) + "ACTION waves" + one, true, "ACTION", "waves"},
        {QString(one) + "ACTION  waves  a lot " + one, true, "ACTION", "waves  a lot"},
        // The command keeps the peer's case.
        {QString(one) + "_update now" + one, true, "_update", "now"},
        // No closing mark is still a CTCP.
        {QString(one) + "PING 123", true, "PING", "123"},
        {"plain text", false, "", ""},
        {"", false, "", ""},
        {QString(one), true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString command, args;
        EXPECT_EQ(IRCLine::splitCtcp(c.text, command, args), c.ctcp);
        if (c.ctcp) {
            EXPECT_EQ(command, c.command);
            EXPECT_EQ(args, c.args);
        }
    }
}

TEST(IRCLineNick, ComparesTrimmedWithoutCase) {
    EXPECT_TRUE(IRCLine::sameNick(QStringLiteral(" Me[Busy] "), QStringLiteral("me[busy]")));
    EXPECT_FALSE(IRCLine::sameNick(QStringLiteral("me"), QStringLiteral("me2")));
}

TEST(IRCReceiveBuffer, HandsOutOnlyWholeLines) {
    IRCReceiveBuffer b;
    b.append("PING :a");
    EXPECT_FALSE(b.hasLine());
    EXPECT_TRUE(b.takeLine().isNull());
    b.append("bc\r");
    EXPECT_TRUE(b.hasLine());
    b.append("\n:x 001 me :hi\r\n");
    EXPECT_EQ(b.takeLine(), QStringLiteral("PING :abc"));
    EXPECT_EQ(b.takeLine(), QStringLiteral(":x 001 me :hi"));
    EXPECT_FALSE(b.hasLine());
    EXPECT_TRUE(b.isEmpty());
}

TEST(IRCReceiveBuffer, BareCrEndsALineAndBareLfIsDropped) {
    IRCReceiveBuffer b;
    b.append("one\rtw\no\r\r\nthree\n");
    EXPECT_EQ(b.takeLine(), QStringLiteral("one"));
    EXPECT_EQ(b.takeLine(), QStringLiteral("two"));
    const QString empty = b.takeLine();
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(b.hasLine()); // "three" has no CR
    b.append("\r");
    EXPECT_EQ(b.takeLine(), QStringLiteral("three"));
}

TEST(IRCReceiveBuffer, DecodesUtf8AndFallsBackToGreek) {
    IRCReceiveBuffer b;
    b.append("caf\xc3\xa9 \xce\xb1\r");
    b.append("\xe1\xe2\xe3 ok\r"); // Windows-1253 bytes, invalid as UTF-8
    EXPECT_EQ(b.takeLine(), QString::fromUtf8("café α"));
    EXPECT_EQ(b.takeLine(), QString::fromUtf8("αβγ ok"));
}

TEST(IRCReceiveBuffer, DropsLinesLongerThanTheLimitAndKeepsTheRest) {
    IRCReceiveBuffer b;
    const QByteArray big(IRCReceiveBuffer::MaxLineBytes + 10, 'x');
    // An open line over the limit is thrown away up to its end, however it arrives.
    b.append("first\r" + big.left(40000));
    b.append(big.mid(40000));
    EXPECT_LT(b.size(), 100);
    b.append(big);
    EXPECT_LT(b.size(), 100);
    b.append("tail\rsecond\r");
    EXPECT_EQ(b.takeLine(), QStringLiteral("first"));
    EXPECT_EQ(b.takeLine(), QStringLiteral("second"));
    EXPECT_FALSE(b.hasLine());

    // A whole over-long line in one piece goes too; a line at the limit is kept.
    b.append("a\r" + big + "\rb\r" + QByteArray(IRCReceiveBuffer::MaxLineBytes, 'y') + "\r");
    EXPECT_EQ(b.takeLine(), QStringLiteral("a"));
    EXPECT_EQ(b.takeLine(), QStringLiteral("b"));
    EXPECT_EQ(b.takeLine().size(), IRCReceiveBuffer::MaxLineBytes);
    EXPECT_TRUE(b.isEmpty());
}

TEST(IRCReceiveBuffer, KeepsOrderOverManyLines) {
    IRCReceiveBuffer b;
    for (int i = 0; i < 5000; ++i)
        b.append(QByteArray::number(i) + "\r\n");
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(b.takeLine(), QString::number(i));
    EXPECT_TRUE(b.isEmpty());
    b.append("x");
    b.clear();
    b.append("y\r");
    EXPECT_EQ(b.takeLine(), QStringLiteral("y"));
}
