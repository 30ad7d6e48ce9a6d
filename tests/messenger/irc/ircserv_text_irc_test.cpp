// What the IRC control sends reaches an ordinary user on a real ngircd whole: a text longer
// than one line goes out as several lines, each fitting the 512 bytes of the line the server
// relays with our prefix, in order, and the connection stays up. Timers run at a hundredth.
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "tests/support/IRCServRecorder.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "tests/support/QtPrinters.h"

using telvora::IRCServ;
using telvora::MessengerContext;
using testsupport::IrcPeer;
using testsupport::IRCServRecorder;
using testsupport::NgircdOptions;
using testsupport::NgircdServer;

namespace {

const QChar Ctcp(1);
// A long nick with a state tag: the prefix the server adds grows with it.
const QString Nick = QStringLiteral("AliceFromTheNorthSide[Busy]");

// ASCII words with blanks, exactly `length` characters.
QString words(int length) {
    QString out;
    for (int i = 0; out.size() < length; ++i)
        out += QStringLiteral("w%1 ").arg(i);
    out.truncate(length);
    // A blank at the very end is nobody's text.
    if (out.endsWith(QLatin1Char(' ')))
        out.back() = QLatin1Char('z');
    return out;
}

// Greek letters without a blank (two bytes each in UTF-8).
QString greek(int letters) {
    QString out;
    for (int i = 0; i < letters; ++i)
        out += QChar(char16_t(0x03B1 + i % 25));
    return out;
}

// Emoji outside the basic plane (four bytes each), with a blank now and then.
QString emoji(int count) {
    QString out;
    for (int i = 0; i < count; ++i) {
        out += QString::fromUcs4(std::u32string(1, char32_t(0x1F600 + i % 64)).c_str(), 1);
        if (i % 10 == 9)
            out += QLatin1Char(' ');
    }
    return out.trimmed();
}

// Whether the parts are the text again: each part follows the last, with at most the one blank
// a cut took between them.
bool rebuilds(const QString& text, const QStringList& parts) {
    qsizetype pos = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0 && pos < text.size() && text.at(pos) == QLatin1Char(' ') &&
            !QStringView(text).mid(pos).startsWith(parts[i]))
            ++pos;
        if (!QStringView(text).mid(pos).startsWith(parts[i]))
            return false;
        pos += parts[i].size();
    }
    return pos == text.size();
}

enum class Kind { Text, Action, Notice };

NgircdOptions lobby() {
    NgircdOptions o;
    o.channels = {{QStringLiteral("#lobby"), QString(), QStringLiteral("Chat")}};
    return o;
}

class IRCServText : public ::testing::Test {
protected:
    IRCServText() : server(lobby()) {
        irc.setTimerScale(0.01);
        irc.setNickname(Nick);
        irc.setRealName(QStringLiteral("UL:city.north"));
    }

    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
        ASSERT_TRUE(bob.login(server.host(), server.port()));
        ASSERT_TRUE(bob.join(QStringLiteral("#lobby")));
    }

    bool login() {
        irc.Connect(server.host(), server.port());
        return rec.waitFor(QStringLiteral("LoginOK"));
    }

    // Sends `text` and returns the texts of the lines bob got for it.
    QStringList sendAndCollect(Kind kind, const QString& target, const QString& text) {
        if (kind == Kind::Notice)
            irc.SendNotice(target, text);
        else if (kind == Kind::Action)
            irc.SendText(target, QStringLiteral("ACTION ") + text, true);
        else
            irc.SendText(target, text);
        return collect(kind, target);
    }

    // Sends a marker and returns the texts of the lines bob got before it, after checking each
    // line as the server relayed it.
    QStringList collect(Kind kind, const QString& target) {
        const QString marker = QStringLiteral("end %1").arg(++m_markers);
        irc.SendText(target, marker);
        const QString command = kind == Kind::Notice ? "NOTICE" : "PRIVMSG";
        const QString head = QStringLiteral(" %1 %2 :").arg(command, target);
        EXPECT_FALSE(bob.waitForLine(QStringLiteral(" PRIVMSG %1 :%2$")
                                         .arg(QRegularExpression::escape(target), marker))
                         .isNull())
            << marker.toStdString();
        const QRegularExpression ours(
            QStringLiteral("^:%1!\\S+%2")
                .arg(QRegularExpression::escape(irc.Nickname()), QRegularExpression::escape(head)));
        QStringList parts;
        for (QString line; !(line = bob.received().takeIfPresent(ours)).isNull();) {
            // The server relays whole lines of at most 512 bytes with CR LF.
            EXPECT_LE(line.toUtf8().size(), 510) << line.toStdString();
            EXPECT_FALSE(line.contains(QChar::ReplacementCharacter)) << line.toStdString();
            QString part = line.mid(line.indexOf(head) + head.size());
            if (kind == Kind::Action) {
                // Every part is an action of its own.
                EXPECT_TRUE(part.startsWith(Ctcp + QStringLiteral("ACTION ")) &&
                            part.endsWith(Ctcp))
                    << line.toStdString();
                part = part.mid(8).chopped(1);
            }
            parts << part;
        }
        return parts;
    }

    NgircdServer server;
    MessengerContext ctx;
    IRCServ irc{ctx};
    IRCServRecorder rec{irc};
    IrcPeer bob{QStringLiteral("bob")};
    int m_markers = 0;
};

} // namespace

TEST_F(IRCServText, LongLinesArriveWholeAndInOrderInLinesTheServerAccepts) {
    // Queued before the login, when the server has not yet shown us our host: cut for the
    // longest host.
    const QString early = QString(505, QLatin1Char('e'));
    irc.SendText(QStringLiteral("bob"), early);
    ASSERT_TRUE(login());
    EXPECT_EQ(irc.relayPrefix().knownHost(), QStringLiteral("127.0.0.1"));
    {
        const QStringList parts = collect(Kind::Text, QStringLiteral("bob"));
        EXPECT_EQ(parts.size(), 2);
        EXPECT_TRUE(rebuilds(early, parts)) << parts.join(QLatin1Char('|')).toStdString();
    }

    irc.SendIRC(QStringLiteral("JOIN #lobby"));
    ASSERT_TRUE(rec.waitFor(QStringLiteral("NamesReceived")));

    struct Case {
        const char* what;
        Kind kind;
        QString target;
        QString text;
        int lines;
    };
    const Case cases[] = {
        {"a short line stays one", Kind::Text, "bob", QStringLiteral("hello bob"), 1},
        {"450 ASCII characters", Kind::Text, "bob", words(450), 2},
        {"480 ASCII characters", Kind::Text, "bob", words(480), 2},
        {"505 characters without a blank", Kind::Text, "bob", QString(505, QLatin1Char('x')), 2},
        {"300 Greek letters (600 bytes)", Kind::Text, "bob", greek(300), 2},
        {"150 emoji (600 bytes)", Kind::Text, "bob", emoji(150), 2},
        {"an action of 480 characters", Kind::Action, "bob", words(480), 2},
        {"an action of Greek letters", Kind::Action, "bob", greek(300), 2},
        {"a notice of 480 characters", Kind::Notice, "bob", words(480), 2},
        {"480 characters to a channel", Kind::Text, "#lobby", words(480), 2},
        {"Greek letters to a channel", Kind::Text, "#lobby", greek(300), 2},
        {"an action of emoji to a channel", Kind::Action, "#lobby", emoji(150), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList parts = sendAndCollect(c.kind, c.target, c.text);
        EXPECT_EQ(parts.size(), c.lines);
        EXPECT_TRUE(rebuilds(c.text, parts)) << parts.join(QLatin1Char('|')).toStdString();
    }

    // Nothing made the server refuse a line or drop us.
    EXPECT_TRUE(irc.socketConnected());
    EXPECT_EQ(rec.count(QStringLiteral("SocketDisconnect")), 0);
    for (const auto& e : rec.events())
        EXPECT_NE(e.args.value(0), QStringLiteral("ERROR"));
}

TEST_F(IRCServText, GreekAndEmojiTravelBothWays) {
    ASSERT_TRUE(login());
    const QString greekText = QStringLiteral("Καλημέρα, τι κάνεις;");
    const QString smile = emoji(3);

    irc.SendText(QStringLiteral("bob"), greekText);
    EXPECT_FALSE(bob.waitForLine(QStringLiteral(" PRIVMSG bob :") + greekText + "$").isNull());
    irc.SendText(QStringLiteral("bob"), QStringLiteral("ACTION ") + smile, true);
    EXPECT_FALSE(bob.waitForLine(QStringLiteral(" PRIVMSG bob :") + Ctcp + "ACTION " + smile + Ctcp)
                     .isNull());

    struct In {
        QByteArray line;
        QString text;
    };
    const In ins[] = {
        {"PRIVMSG " + Nick.toUtf8() + " :" + greekText.toUtf8(), greekText},
        // Old clients write Windows-1253.
        {"PRIVMSG " + Nick.toUtf8() + " :\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1",
         QStringLiteral("Καλημέρα")},
        {"PRIVMSG " + Nick.toUtf8() + " :" + smile.toUtf8(), smile},
    };
    int arrived = 0;
    for (const In& in : ins) {
        bob.sendRaw(in.line);
        ASSERT_TRUE(rec.waitFor(QStringLiteral("PMTextArrived"), ++arrived));
        EXPECT_EQ(rec.last("PMTextArrived").args.value(3), in.text);
    }
}

TEST_F(IRCServText, AGreekLineTheServerCutsInsideALetterStaysGreek) {
    ASSERT_TRUE(login());
    // bob's lines are as long as the server takes; relayed with bob's prefix they are cut at
    // 512 bytes and marked "[CUT]". With and without a one-letter pad the cut falls inside a
    // two-byte letter once.
    int arrived = 0;
    int cutInside = 0;
    for (const QString pad : {"", "x"}) {
        const QByteArray head = "PRIVMSG " + Nick.toUtf8() + " :" + pad.toUtf8();
        const QString letters = greek(int(510 - head.size()) / 2);
        const QString text = pad + letters;
        bob.sendRaw(head + letters.toUtf8());
        ASSERT_TRUE(rec.waitFor(QStringLiteral("PMTextArrived"), ++arrived));
        QString got = rec.last(QStringLiteral("PMTextArrived")).args.value(3);
        ASSERT_TRUE(got.endsWith(QLatin1String("[CUT]"))) << got.toStdString();
        got.chop(5);
        if (got.endsWith(QChar(QChar::ReplacementCharacter))) {
            ++cutInside;
            got.chop(1);
        }
        EXPECT_TRUE(text.startsWith(got)) << got.toStdString();
    }
    EXPECT_EQ(cutInside, 1);
}
