// Two members, each with a messenger in a process and a home of its own, chat privately with
// encryption on through a real IRC server. Both reach the server only through a relay that
// records every byte both ways: the server never carries the text or the key.
#include "platform/ui/Cp1253.h"
#include "tests/support/MessengerProcess.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RecordingRelay.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

using testsupport::MessengerProcess;

namespace {

const QString Key = QStringLiteral("kestrel oxbow 42");
const QString Line = QStringLiteral("the relay sits on the north mast, Γειά σου");
const QString Action = QStringLiteral("nods towards the κεραία");

// Pieces of the clear text that must not cross the wire in any of the encodings the messenger
// could send them in.
QList<QByteArray> clearForms(const QString& text) {
    QList<QByteArray> forms;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        if (word.size() < 4)
            continue;
        forms << word.toUtf8() << platform::ui::Cp1253::encode(word);
    }
    forms << text.toUtf8();
    return forms;
}

bool anyFileHolds(const QString& folder, const QByteArray& bytes) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes))
            return true;
    }
    return false;
}

} // namespace

TEST(EncryptedChatBetweenTwoMessengers, TheServerCarriesOnlyCipherText) {
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    testsupport::RecordingRelay relay(QHostAddress(server.host()), server.port());
    ASSERT_TRUE(relay.isListening());

    MessengerProcess alice(QStringLiteral("Alice"));
    MessengerProcess bob(QStringLiteral("Bob"));
    ASSERT_TRUE(alice.start(relay.host(), relay.port())) << alice.output().join('\n').toStdString();
    ASSERT_TRUE(bob.start(relay.host(), relay.port())) << bob.output().join('\n').toStdString();

    // Both open the conversation and switch encryption on with the key they agreed on.
    ASSERT_TRUE(alice.command(QStringLiteral("open Bob ") + Key));
    ASSERT_TRUE(bob.command(QStringLiteral("open Alice ") + Key));

    ASSERT_TRUE(alice.command(QStringLiteral("say ") + Line));
    ASSERT_TRUE(bob.command(QStringLiteral("await [Alice] ") + Line))
        << bob.output().join('\n').toStdString();
    ASSERT_TRUE(bob.command(QStringLiteral("act ") + Action));
    ASSERT_TRUE(alice.command(QStringLiteral("await * Bob ") + Action))
        << alice.output().join('\n').toStdString();

    ASSERT_TRUE(alice.command(QStringLiteral("show")));
    ASSERT_TRUE(bob.command(QStringLiteral("show")));
    const QString aliceSees = alice.shownLines().join('\n');
    const QString bobSees = bob.shownLines().join('\n');
    // The own echo once, the partner's action once; nothing undecryptable.
    EXPECT_EQ(aliceSees.count(QStringLiteral("[Alice] ") + Line), 1) << aliceSees.toStdString();
    EXPECT_EQ(aliceSees.count(QStringLiteral("* Bob ") + Action), 1) << aliceSees.toStdString();
    EXPECT_EQ(bobSees.count(QStringLiteral("[Alice] ") + Line), 1) << bobSees.toStdString();
    EXPECT_EQ(bobSees.count(QStringLiteral("[Bob] $ACTION ") + Action), 1) << bobSees.toStdString();
    for (const QString& seen : {aliceSees, bobSees})
        EXPECT_FALSE(seen.contains(QLatin1String("(Encrypted data)"))) << seen.toStdString();

    EXPECT_TRUE(alice.quit());
    EXPECT_TRUE(bob.quit());
    EXPECT_TRUE(alice.prompts().isEmpty()) << alice.prompts().join('\n').toStdString();
    EXPECT_TRUE(bob.prompts().isEmpty()) << bob.prompts().join('\n').toStdString();

    // Both messengers talked to the server through the relay only, and the text went as "PM"
    // requests of cipher text.
    QByteArray sent;
    for (const auto& c : relay.connections())
        sent += c.toServer;
    EXPECT_TRUE(sent.contains("NICK Alice")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("NICK Bob")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("PRIVMSG Bob :\x01PM ^")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("PRIVMSG Alice :\x01PM ^")) << sent.toStdString();

    const QByteArray traffic = relay.allTraffic();
    for (const QString& text : {Line, Action, Key})
        for (const QByteArray& form : clearForms(text))
            EXPECT_FALSE(traffic.contains(form)) << form.toStdString();

    // At rest the key is sealed in each member's own settings.
    for (const MessengerProcess* side : {&alice, &bob})
        for (const QByteArray& form : clearForms(Key))
            EXPECT_FALSE(anyFileHolds(side->home(), form)) << side->nick().toStdString();
}
