/*
 * Checks the on-disk mail store across restarts: one MailStore writes and deletes mail in a
 * folder, then a fresh MailStore on the same folder loads it back. The helpers build a mail with a
 * fixed sender and send time, read a file whole, and list the folder's *.box files. The tests
 * cover a byte-exact round trip, ids that are never handed out twice, and files the store cannot
 * read or believe being renamed aside rather than written over.
 */
#include "servicebot/MailStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using servicebot::MailStore;
using servicebot::StoredMail;

namespace {

StoredMail mail(const QByteArray& subject, QList<QByteArray> body) {
    StoredMail m;
    m.sender = "alice";
    m.subject = subject;
    m.sent = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 5), Qt::UTC);
    m.body = std::move(body);
    return m;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList boxes(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.box")}, QDir::Files);
}

} // namespace

TEST(MailStore, ARestartKeepsEveryMailByteForByteAndNeverGivesAnIdTwice) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/mail");
    qint32 kept = 0;
    {
        MailStore store(folder);
        ASSERT_TRUE(store.load());
        // `gone` is removed below, so only `kept` should survive the restart.
        const qint32 gone = store.add("bob", mail("first", {"a"}));
        // The subject has colons and the body has an empty line, blanks at both ends, raw high
        // bytes and a leading '>': each can be lost or altered by a line-based file format.
        StoredMail second = mail("Urgent:two words:48:E", {"", " x $", "\xe1\xe2", "> y"});
        second.expiryHours = 48;
        kept = store.add("bob", second);
        ASSERT_GT(kept, gone);
        ASSERT_TRUE(store.markDoneSent("bob", kept));
        ASSERT_TRUE(store.remove("bob", gone));
        // The newest id went with its mail: it must still not come back.
        ASSERT_TRUE(store.remove("carol", store.add("carol", mail("s", {}))));
    }
    MailStore again(folder);
    ASSERT_TRUE(again.load());
    EXPECT_TRUE(again.keptAside().isEmpty());
    const QList<StoredMail> bob = again.mailFor("bob");
    ASSERT_EQ(bob.size(), 1);
    EXPECT_EQ(bob[0].id, kept);
    EXPECT_EQ(bob[0].subject, "Urgent:two words:48:E");
    EXPECT_EQ(bob[0].expiryHours, 48);
    EXPECT_TRUE(bob[0].doneSent);
    EXPECT_EQ(bob[0].sent, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 5), Qt::UTC));
    EXPECT_EQ(bob[0].body, (QList<QByteArray>{"", " x $", "\xe1\xe2", "> y"}));
    // The ids run gone, kept, then kept + 1 for carol's mail, so dave must get kept + 2 (say 1, 2,
    // 3, then 4). This proves the highest id was remembered even though its mail was deleted.
    EXPECT_EQ(again.add("dave", mail("s", {"z"})), kept + 2);
    // carol's box went with her last mail; no file is named after a nick.
    EXPECT_EQ(boxes(folder).size(), 2);
    for (const QString& name : boxes(folder))
        EXPECT_FALSE(name.contains(QStringLiteral("bob")) || name.contains(QStringLiteral("dave")));
}

TEST(MailStore, AFileItCannotReadIsKeptAsideAndNeverWrittenOver) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/mail");
    QString bobBox;
    {
        MailStore store(folder);
        ASSERT_TRUE(store.load());
        store.add("bob", mail("s", {"a", "b"}));
        store.add("carol", mail("s", {"c"}));
        store.add("bob", mail("t", {"d"}));
        for (const QString& name : boxes(folder)) {
            if (readAll(folder + '/' + name).contains("To: bob"))
                bobBox = folder + '/' + name;
        }
    }
    ASSERT_FALSE(bobBox.isEmpty());
    // Cut short in the middle of a line, as a full disk or a stray editor might leave it.
    QByteArray damaged = readAll(bobBox);
    // Dropping the last three bytes removes the closing line break and one byte of text, so the
    // last line ends part way.
    damaged.chop(3);
    {
        QFile f(bobBox);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    MailStore again(folder);
    ASSERT_TRUE(again.load());
    // load still succeeds. The damaged box is renamed with an ".unreadable" suffix and reported.
    ASSERT_EQ(again.keptAside(), QStringList{bobBox + QStringLiteral(".unreadable")});
    // The whole box is set aside, so none of bob's three mails is loaded, even the intact ones.
    EXPECT_EQ(again.count("bob"), 0);
    EXPECT_EQ(again.count("carol"), 1);
    // New mail for bob starts a new box; the damaged one stays as it was.
    EXPECT_GT(again.add("bob", mail("new", {"e"})), 0);
    EXPECT_EQ(readAll(bobBox + QStringLiteral(".unreadable")), damaged);

    // A second damaged file does not replace the first one kept aside.
    {
        QFile f(bobBox);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a mailbox\r\n");
    }
    MailStore third(folder);
    ASSERT_TRUE(third.load());
    // The ".unreadable" name is already taken, so the second file gets ".unreadable.1".
    EXPECT_EQ(third.keptAside(), QStringList{bobBox + QStringLiteral(".unreadable.1")});
    EXPECT_EQ(readAll(bobBox + QStringLiteral(".unreadable")), damaged);
}

TEST(MailStore, ABoxWhoseNameDoesNotMatchItsRecipientIsNotBelieved) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/mail");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + QStringLiteral("/0123.box"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A valid signature and recipient line, but a file name the store did not pick for bob, so the
    // recipient is not accepted.
    f.write(MailStore::signature() + "\r\nTo: bob\r\n");
    f.close();
    MailStore store(folder);
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.keptAside().size(), 1);
    EXPECT_TRUE(store.recipients().isEmpty());
}
