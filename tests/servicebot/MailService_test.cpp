#include "servicebot/MailService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "servicebot/BotText.h"
#include "servicebot/MailStore.h"

using servicebot::BotClock;
using servicebot::MailMode;
using servicebot::MailService;
using servicebot::MailStore;
using servicebot::StoredMail;

namespace {

// The mail service over a store in a temporary folder; replies are kept as "nick: text".
struct MailRig {
    QTemporaryDir dir;
    BotClock clock;
    MailStore store{dir.path() + QStringLiteral("/mail")};
    QStringList replies;
    MailService service{store, clock, [this](const QByteArray& nick, const QByteArray& text) {
                            replies << QString::fromUtf8(nick + ": " + text);
                        }};

    MailRig() {
        clock.setSource([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC); });
        store.load();
    }
    // Sends a request and returns the replies it got.
    QStringList ask(const QByteArray& nick, const QByteArray& rest) {
        replies.clear();
        service.handle(nick, rest);
        return replies;
    }
    qint32 inject(const QByteArray& to, const QByteArray& subject, QList<QByteArray> body,
                  int expiryHours = 0) {
        StoredMail m;
        m.sender = "alice";
        m.subject = subject;
        m.sent = clock.now();
        m.expiryHours = expiryHours;
        m.body = std::move(body);
        return store.add(servicebot::BotText::sessionKey(to), m);
    }
};

QStringList one(const QString& line) {
    return {line};
}

} // namespace

TEST(MailService, HandsOutTheOldestMailLineByLineAndDeletesItOnceTheMemberHasIt) {
    MailRig rig;
    const qint32 first = rig.inject("bob", "Urgent:Hi there:48:E", {"line one", ""}, 48);
    const qint32 second = rig.inject("bob", "Later", {"x"});
    const QByteArray sent = MailService::sentText(rig.clock.now());

    EXPECT_EQ(rig.ask("bob", "0 0"),
              one(QStringLiteral("bob: MAIL START alice %1 2 %2 Urgent:Hi there:48:E")
                      .arg(QString::fromLatin1(sent))
                      .arg(first)));
    EXPECT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DUMP line one"));
    // An empty body line goes out as a bare DUMP.
    EXPECT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DUMP"));
    EXPECT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DONE"));
    EXPECT_EQ(rig.store.count("bob"), 2); // kept until the member shows it has it
    EXPECT_TRUE(rig.ask("bob", "OK").isEmpty());
    EXPECT_EQ(rig.store.count("bob"), 1);
    EXPECT_EQ(
        rig.ask("bob", "0 0").value(0).section(' ', 0, 6),
        QStringLiteral("bob: MAIL START alice %1 1 %2").arg(QString::fromLatin1(sent)).arg(second));
}

TEST(MailService, SentTimeIsLocalTimeWithBlanksWrittenAsUnderscores) {
    const QDateTime utc(QDate(2026, 3, 1), QTime(10, 5, 7), Qt::UTC);
    EXPECT_EQ(MailService::sentText(utc),
              utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy_HH:mm:ss")).toLatin1());
    EXPECT_FALSE(MailService::sentText(utc).contains(' '));
}

TEST(MailService, AnInterruptedReceptionResumesAfterTheLastSavedLine) {
    MailRig rig;
    const QByteArray id = QByteArray::number(rig.inject("bob", "S", {"a", "b", "c"}));
    rig.ask("bob", "0 0");
    ASSERT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DUMP a"));
    // The member saved one line, then the reception was cut off; its next poll names both.
    rig.service.reset();
    EXPECT_EQ(rig.ask("bob", id + " 1"), one("bob: MAIL RESUME"));
    EXPECT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DUMP b"));
    EXPECT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DUMP c"));
    EXPECT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DONE"));
    // The DONE got lost: the member still names the mail with all its lines.
    rig.service.reset();
    EXPECT_EQ(rig.ask("bob", id + " 3"), one("bob: MAIL RESUME"));
    EXPECT_EQ(rig.ask("bob", "OK"), one("bob: MAIL DONE"));
    // This time DONE arrived but the OK after it did not: the cleared poll says enough.
    rig.service.reset();
    EXPECT_EQ(rig.ask("bob", "0 0"), one("bob: MAIL NOMAIL"));
    EXPECT_EQ(rig.store.count("bob"), 0);
    // Nothing in flight, nothing kept for the member.
    EXPECT_EQ(rig.service.sessionCount(), 0);
    // A mail that is gone, or lines the member cannot have, make it drop its copy.
    EXPECT_EQ(rig.ask("bob", id + " 0"), one("bob: MAIL NOTEXIST"));
    const QByteArray other = QByteArray::number(rig.inject("bob", "S", {"a"}));
    EXPECT_EQ(rig.ask("bob", other + " 2"), one("bob: MAIL NOTEXIST"));
    EXPECT_EQ(rig.store.count("bob"), 1);
}

TEST(MailService, AMailIsTakenLineByLineAndStoredByteForByteOnlyWhenComplete) {
    MailRig rig;
    ASSERT_EQ(rig.ask("alice", "SENDREQUEST"), one("alice: MAIL SENDOK"));
    ASSERT_EQ(rig.ask("alice", "SEND bob 3 Urgent:Notes: week 3:12:E"), one("alice: MAIL OK"));
    // Blanks at both ends, continuation marks and bytes that are not UTF-8 all stay.
    const QByteArray first = "  lead and trail $";
    const QByteArray second = "\xe1\xe2\xe3 Greek in 1253";
    ASSERT_EQ(rig.ask("alice", "DUMP bob " + first), one("alice: MAIL OK"));
    EXPECT_EQ(rig.store.count("bob"), 0);
    ASSERT_EQ(rig.ask("alice", "DUMP Bob " + second), one("alice: MAIL OK"));
    ASSERT_EQ(rig.ask("alice", "SENT bob"), one("alice: MAIL SENTDONE"));

    const QList<StoredMail> mail = rig.store.mailFor("bob");
    ASSERT_EQ(mail.size(), 1);
    EXPECT_EQ(mail[0].sender, "alice");
    EXPECT_EQ(mail[0].subject, "Urgent:Notes: week 3:12:E");
    EXPECT_EQ(mail[0].expiryHours, 12);
    EXPECT_EQ(mail[0].body, (QList<QByteArray>{first, second, ""}));
    // The transfer is over: a line sent ahead of its acknowledgement finds no session.
    EXPECT_TRUE(rig.ask("alice", "DUMP bob ").isEmpty());
    EXPECT_EQ(rig.store.count("bob"), 1);

    // A mail without lines is stored at once.
    rig.ask("alice", "SENDREQUEST");
    EXPECT_EQ(rig.ask("alice", "SEND bob 0 Empty"), one("alice: MAIL SENTDONE"));
    EXPECT_EQ(rig.store.count("bob"), 2);
}

TEST(MailService, SendRepliesFollowTheModeAndTheLineCount) {
    struct Case {
        const char* what;
        MailMode mode;
        QList<QByteArray> requests;
        QStringList lastReplies;
        int stored;
    };
    const Case cases[] = {
        {"busy bot", MailMode::SendWait, {"SENDREQUEST"}, {"a: MAIL SENDWAIAT"}, 0},
        {"refusing bot", MailMode::SendError, {"SENDREQUEST"}, {"a: MAIL SENDERROR"}, 0},
        {"silent bot", MailMode::Silent, {"SENDREQUEST"}, {}, 0},
        {"last line sent too early",
         MailMode::Normal,
         {"SENDREQUEST", "SEND bob 3 s", "DUMP bob 1", "SENT bob 2"},
         {"a: MAIL SENDERROR"},
         0},
        {"more lines than announced",
         MailMode::Normal,
         {"SENDREQUEST", "SEND bob 2 s", "DUMP bob 1", "DUMP bob 2"},
         {"a: MAIL SENDERROR"},
         0},
        {"cancelled, twice, then a late line",
         MailMode::Normal,
         {"SENDREQUEST", "SEND bob 2 s", "DUMP bob 1", "SENDCANCEL bob", "SENDCANCEL bob",
          "SENT bob 2"},
         {},
         0},
        {"cancel for another transfer is ignored",
         MailMode::Normal,
         {"SENDREQUEST", "SEND bob 2 s", "SENDCANCEL carol", "DUMP bob 1", "SENT bob 2"},
         {"a: MAIL SENTDONE"},
         1},
        {"a second request while sending waits",
         MailMode::Normal,
         {"SENDREQUEST", "SEND bob 2 s", "DUMP bob 1", "SENDREQUEST"},
         {"a: MAIL SENDWAIAT"},
         0},
        {"a header again starts the mail anew",
         MailMode::Normal,
         {"SENDREQUEST", "SEND bob 2 s", "DUMP bob 1", "SEND bob 2 s", "DUMP bob 1", "SENT bob 2"},
         {"a: MAIL SENTDONE"},
         1},
    };
    for (const Case& c : cases) {
        MailRig rig;
        rig.service.setMode(c.mode);
        QStringList last;
        for (const QByteArray& r : c.requests)
            last = rig.ask("a", r);
        EXPECT_EQ(last, c.lastReplies) << c.what;
        EXPECT_EQ(rig.store.count("bob"), c.stored) << c.what;
        if (c.stored) {
            EXPECT_EQ(rig.store.mailFor("bob")[0].body, (QList<QByteArray>{"1", "2"})) << c.what;
        }
    }
}

TEST(MailService, AnAbandonedTransferFreesTheSlotAfterTheMessengersTimeOut) {
    MailRig rig;
    rig.ask("a", "SENDREQUEST");
    rig.ask("a", "SEND bob 2 s");
    rig.clock.advance(MailService::TransferTimeoutSecs - 1);
    EXPECT_EQ(rig.ask("a", "SENDREQUEST"), one("a: MAIL SENDWAIAT"));
    rig.clock.advance(2);
    EXPECT_EQ(rig.ask("a", "SENDREQUEST"), one("a: MAIL SENDOK"));
}

TEST(MailService, MalformedRequestsAndStrayLinesGetNoAnswerAndChangeNothing) {
    const QList<QByteArray> requests = {
        "",                // nothing after MAIL
        "x y",             // a poll that is no number
        "7",               // a poll without its line count
        "-1 0",            // a signed id
        "0 0 0",           // one field too many
        "0 99999",         // more lines than a mail can have
        "OK extra",        // an acknowledgement with text
        "OK",              // an acknowledgement outside a reception
        "SEND bob 1 s",    // a header without a granted slot
        "DUMP bob x",      // a body line without a session
        "SENT bob x",      // the last line without a session
        "SENDCANCEL bob",  // a cancel without a transfer
        "ok",              // words are compared with their case
        "SENDREQUEST now", // a request with text
    };
    MailRig rig;
    rig.inject("a", "S", {"kept"});
    for (const QByteArray& r : requests)
        EXPECT_TRUE(rig.ask("a", r).isEmpty()) << r.constData();
    EXPECT_TRUE(rig.ask("not a nick", "0 0").isEmpty());

    // Headers that cannot name a recipient or a count are not taken, even with a slot.
    rig.ask("a", "SENDREQUEST");
    for (const QByteArray& h : {QByteArray("SEND ../../etc 1 s"), QByteArray("SEND bob[x] 1 s"),
                                QByteArray("SEND bob 40000 s"), QByteArray("SEND bob -1 s"),
                                QByteArray("SEND bob"), QByteArray("SEND bob  1 s")})
        EXPECT_TRUE(rig.ask("a", h).isEmpty()) << h.constData();
    EXPECT_EQ(rig.ask("a", "SEND bob 1 s"), one("a: MAIL OK"));
    EXPECT_EQ(rig.service.sessionCount(), 1);
    EXPECT_EQ(rig.store.recipients(), QList<QByteArray>{"a"});
    EXPECT_EQ(rig.store.mailFor("a")[0].body, QList<QByteArray>{"kept"});
    EXPECT_EQ(QDir(rig.store.folder()).entryList(QDir::Files).size(), 2); // a's box and the counter
}

TEST(MailService, SessionsGoByTheUntaggedNickAndNoMemberReadsAnothersMail) {
    MailRig rig;
    const QByteArray id = QByteArray::number(rig.inject("BOB", "S", {"secret"}));
    // carol names bob's mail: she is told it does not exist, and her OK goes nowhere.
    EXPECT_EQ(rig.ask("carol", id + " 0"), one("carol: MAIL NOTEXIST"));
    EXPECT_TRUE(rig.ask("carol", "OK").isEmpty());
    EXPECT_EQ(rig.ask("carol", "0 0"), one("carol: MAIL NOMAIL"));
    EXPECT_EQ(rig.store.count("bob"), 1);

    // bob changes his state tag mid-reception; the reception goes on to his new nick.
    EXPECT_TRUE(rig.ask("bob", "0 0").value(0).startsWith("bob: MAIL START"));
    EXPECT_EQ(rig.ask("Bob[DND]", "OK"), one("Bob[DND]: MAIL DUMP secret"));

    // A send begun as alice goes on as ALICE[away].
    rig.ask("alice", "SENDREQUEST");
    EXPECT_EQ(rig.ask("ALICE[away]", "SEND carol 1 s"), one("ALICE[away]: MAIL OK"));
    EXPECT_EQ(rig.ask("alice", "SENT carol x"), one("alice: MAIL SENTDONE"));
    EXPECT_EQ(rig.store.mailFor("carol")[0].sender, "alice");
}

TEST(MailService, ExpiredMailIsNeverHandedOut) {
    MailRig rig;
    rig.inject("bob", "Soon gone:2:E", {"x"}, 2);
    rig.inject("bob", "Stays", {"y"});
    rig.clock.advance(2 * 3600);
    EXPECT_TRUE(rig.ask("bob", "0 0").value(0).endsWith(" Stays"));
    EXPECT_EQ(rig.store.count("bob"), 1);
}

TEST(MailService, ALongSubjectIsCutToFitOneLineBetweenCharacters) {
    MailRig rig;
    QByteArray subject;
    for (int i = 0; i < 300; ++i)
        subject += "\xce\xb1"; // Greek alpha, two bytes
    rig.inject("bob", subject, {"x"});
    const QString start = rig.ask("bob", "0 0").value(0);
    const QByteArray text = start.toUtf8().mid(5); // after "bob: "
    EXPECT_LE(text.size(), servicebot::BotText::ctcpRoom("bob"));
    EXPECT_TRUE(QString::fromUtf8(text).endsWith(QString::fromUtf8("\xce\xb1")));
    EXPECT_TRUE(QString::fromUtf8(text).isValidUtf16());
}

TEST(MailService, AMailThatCannotBeStoredIsRefusedNotConfirmed) {
    MailRig rig;
    // Something that is no file sits where the id counter goes: the store cannot write.
    ASSERT_TRUE(QDir().mkpath(rig.store.folder() + QStringLiteral("/next-id/x")));
    rig.ask("a", "SENDREQUEST");
    rig.ask("a", "SEND bob 1 s");
    EXPECT_EQ(rig.ask("a", "SENT bob x"), one("a: MAIL SENDERROR"));
    EXPECT_EQ(rig.store.count("bob"), 0);
}
