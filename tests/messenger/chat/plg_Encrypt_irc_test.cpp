// Encrypted private chat across a real IRC server: the member's IRC control sends what the
// encryption add-on leaves to send, and a raw peer sees exactly what the server relays.
#include "messenger/chat/plg_Encrypt.h"
#include "messenger/irc/IRCServ.h"
#include "tests/support/AddonTestWindow.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

using telvora::IRCServ;
using testsupport::AddonTestWindow;

TEST(EncryptedChatOverIrc, TheServerCarriesOnlyCipherText) {
    testsupport::PromptRecorder prompts;
    testsupport::NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();

    AddonTestWindow alice(QStringLiteral("Alice"), QStringLiteral("Bob"));
    IRCServ irc(alice.context);
    irc.setTimerScale(0.01);
    irc.setNickname(QStringLiteral("Alice"));
    irc.setRealName(QStringLiteral("UL:city.north"));
    bool loggedIn = false;
    QObject::connect(&irc, &IRCServ::LoginOK, [&] { loggedIn = true; });
    // Private lines and CTCP requests from the server are fed into Alice's add-on window, with the
    // sending nick passed as the partner.
    QObject::connect(&irc, &IRCServ::PMTextArrived,
                     [&](const QString& nick, const QString&, const QString&, const QString& text) {
                         alice.receive(text, QString(), nick);
                     });
    QObject::connect(&irc, &IRCServ::PMSpecialTextArrived,
                     [&](const QString& nick, const QString&, const QString&, const QString& cmd,
                         const QString& text) { alice.receive(text, cmd, nick); });
    // Alice's add-on sends through the real IRC control to "Bob" on the server.
    alice.send = [&](const QString& text, bool ctcp) {
        irc.SendText(QStringLiteral("Bob"), text, ctcp);
    };
    irc.Connect(server.host(), server.port());
    ASSERT_TRUE(testsupport::waitUntil([&] { return loggedIn; }, 10000));

    testsupport::IrcPeer peer(QStringLiteral("Bob"));
    ASSERT_TRUE(peer.login(server.host(), server.port()));
    AddonTestWindow bob(QStringLiteral("Bob"), QStringLiteral("Alice"));
    // Bob is a raw client, so his add-on's requests are split into command and arguments before
    // being sent as CTCP.
    bob.send = [&](const QString& text, bool ctcp) {
        if (ctcp)
            peer.ctcp(QStringLiteral("Alice"), text.section(QLatin1Char(' '), 0, 0),
                      text.section(QLatin1Char(' '), 1));
        else
            peer.privmsg(QStringLiteral("Alice"), text);
    };

    for (AddonTestWindow* side : {&alice, &bob}) {
        side->setKey(QStringLiteral("our shared key"));
        side->clickSwitch();
        ASSERT_TRUE(side->addon->isOn());
    }

    const QString secret = QStringLiteral("the relay sits on the north mast, Γειά");
    alice.type(secret);
    // Waits until the server relays Alice's CTCP PM request to Bob's connection, or gives up with
    // a null line.
    const QString line = peer.waitForLine(QStringLiteral("PRIVMSG Bob :\x01PM \\^"));
    ASSERT_FALSE(line.isNull()) << peer.received().all().join('\n').toStdString();
    // No line that reached Bob's connection contains the clear text or the key.
    for (const QString& seen : peer.received().all()) {
        EXPECT_FALSE(seen.contains(QLatin1String("north mast"))) << seen.toStdString();
        EXPECT_FALSE(seen.contains(QLatin1String("our shared key")));
    }
    // The part between the two code-1 delimiters is "PM ^...". It is passed to Bob's window by
    // hand, since the raw peer does not route anything there.
    const QString request = line.section(QChar(1), 1, 1); // "PM ^..."
    bob.receive(request.section(QLatin1Char(' '), 1), QStringLiteral("PM"),
                QStringLiteral("Alice"));
    EXPECT_EQ(bob.printed,
              QStringList{QStringLiteral("addon:[Alice]") + QChar(3) + "1,0 " + secret});

    // Bob's action makes the trip back through the server and ends up as Alice's second printed
    // line, after her own 14,0 echo.
    bob.type(QStringLiteral("on my way"), true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return alice.printed.size() == 2; }));
    EXPECT_EQ(alice.printed.at(0), QStringLiteral("addon:[Alice]") + QChar(3) + "14,0 " + secret);
    EXPECT_EQ(alice.printed.at(1), QStringLiteral("addon:") + QChar(3) + "6,0* Bob on my way");
    EXPECT_TRUE(prompts.asked().empty());
}
