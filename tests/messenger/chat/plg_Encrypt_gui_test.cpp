/*
 * Drives the encryption add-on between two test windows, Alice and Bob, whose send hooks deliver
 * straight into each other. Each test switches encryption on by entering a key and clicking the
 * switch label, types lines or actions, and then checks what went on the wire (text plus a CTCP
 * flag) and what each side printed. The printed lines carry a colour code made of control code 3
 * and "text,back" numbers, so the assertions also cover the colours. Other tests cover splitting,
 * missing keys, stored keys, channel keys and switch visibility.
 */
#include "messenger/chat/plg_Encrypt.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/SettingsStore.h"
#include "tests/support/AddonTestWindow.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using telvora::plg_Encrypt;
using testsupport::AddonTestWindow;

namespace {

// Control code 3 opens the colour pair, such as "14,0", in every printed add-on line.
const QChar C3(3);

class EncryptionAddon : public ::testing::Test {
protected:
    void SetUp() override {
        alice = std::make_unique<AddonTestWindow>(QStringLiteral("Alice"), QStringLiteral("Bob"));
        bob = std::make_unique<AddonTestWindow>(QStringLiteral("Bob"), QStringLiteral("Alice"));
        ASSERT_NE(alice->addon, nullptr);
        ASSERT_NE(bob->addon, nullptr);
        // Each side's outgoing line becomes a PRIVMSG from it into the other window, so a single
        // type() call runs the full send-and-receive path.
        alice->send = [this](const QString& t, bool c) { deliverTo(*bob, t, c, "Alice"); };
        bob->send = [this](const QString& t, bool c) { deliverTo(*alice, t, c, "Bob"); };
    }
    // A PRIVMSG on its way: a CTCP request is split into command and arguments.
    static void deliverTo(AddonTestWindow& to, const QString& text, bool ctcp,
                          const QString& from) {
        // "PM ^1F..." arrives as command "PM" with arguments "^1F...", the same split a CTCP
        // request gets on the wire.
        if (ctcp)
            to.receive(text.section(QLatin1Char(' '), 1), text.section(QLatin1Char(' '), 0, 0),
                       from);
        else
            to.receive(text, QString(), from);
    }

    void switchOn(AddonTestWindow& side, const QString& key) {
        side.setKey(key);
        side.clickSwitch();
        // Switching on needs a key in the box first; without one the switch stays hidden.
        ASSERT_TRUE(side.addon->isOn());
    }

    testsupport::PromptRecorder prompts;
    std::unique_ptr<AddonTestWindow> alice;
    std::unique_ptr<AddonTestWindow> bob;
};

} // namespace

TEST_F(EncryptionAddon, OffPassesClearText) {
    alice->type(QStringLiteral("hello bob"));
    ASSERT_EQ(alice->wire.size(), 1);
    // With the switch off, the line goes out unchanged and is not sent as a CTCP request.
    EXPECT_EQ(alice->wire.front(), qMakePair(QStringLiteral("hello bob"), false));
    EXPECT_EQ(bob->printed, QStringList{"<Alice> hello bob"});
}

TEST_F(EncryptionAddon, OnSendsOneEncryptedRequestAndTheRightKeyReadsIt) {
    switchOn(*alice, QStringLiteral("shared key"));
    switchOn(*bob, QStringLiteral("shared key"));

    alice->type(QStringLiteral("meet at the mast"));
    EXPECT_EQ(alice->printed,
              QStringList{QStringLiteral("addon:[Alice]") + C3 + "14,0 meet at the mast"});
    ASSERT_EQ(alice->wire.size(), 1);
    EXPECT_TRUE(alice->wire.front().second);
    EXPECT_TRUE(alice->wire.front().first.startsWith(QLatin1String("PM ^")));
    EXPECT_FALSE(alice->wire.front().first.contains(QLatin1String("mast")));
    EXPECT_EQ(bob->printed,
              QStringList{QStringLiteral("addon:[Alice]") + C3 + "1,0 meet at the mast"});

    bob->printed.clear();
    // Typing with the action flag set sends "$ACTION waves". The receiver prints it as "* Alice
    // waves" in 6,0.
    alice->type(QStringLiteral("waves"), true);
    EXPECT_EQ(alice->printed.last(), QStringLiteral("addon:[Alice]") + C3 + "14,0 $ACTION waves");
    EXPECT_EQ(bob->printed, QStringList{QStringLiteral("addon:") + C3 + "6,0* Alice waves"});

    // A plain line from a partner without encryption still shows as usual.
    bob->printed.clear();
    bob->receive(QStringLiteral("plain hello"), QString(), QStringLiteral("Alice"));
    EXPECT_EQ(bob->printed, QStringList{"<Alice> plain hello"});
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(EncryptionAddon, LinesTakeTheMessengersChatColours) {
    switchOn(*alice, QStringLiteral("k"));
    switchOn(*bob, QStringLiteral("k"));
    alice->context.globals().OwnTextColor = 7;
    alice->context.globals().OwnBackColor = 3;
    bob->context.globals().PMTextColor = 12;
    bob->context.globals().PMBackColor = 10;
    bob->context.globals().ActionTextColor = 4;
    bob->context.globals().ActionBackColor = 17;

    // Each colour setting is printed two lower: own 7,3 becomes 5,1, private 12,10 becomes 10,8,
    // and action 4,17 becomes 2,15.
    alice->type(QStringLiteral("colours"));
    alice->type(QStringLiteral("waves"), true);
    EXPECT_EQ(alice->printed.first(), QStringLiteral("addon:[Alice]") + C3 + "5,1 colours");
    EXPECT_EQ(bob->printed, (QStringList{QStringLiteral("addon:[Alice]") + C3 + "10,8 colours",
                                         QStringLiteral("addon:") + C3 + "2,15* Alice waves"}));
}

TEST_F(EncryptionAddon, WrongKeyOrSwitchedOffShowsTheNotice) {
    switchOn(*alice, QStringLiteral("right key"));
    // Long enough that another key surely yields control characters.
    const QString text = QString(QStringLiteral("abcdefghij klmnopqrs ")).repeated(7);
    const QString notice = QStringLiteral("addon:[Alice]") + C3 + "3,0 (Encrypted data)";

    // A side with the switch off, or with the wrong key, prints the fixed notice in 3,0 instead of
    // the text.
    alice->type(text);
    EXPECT_EQ(bob->printed, QStringList{notice}); // bob is off

    bob->printed.clear();
    switchOn(*bob, QStringLiteral("wrong key"));
    alice->type(text);
    EXPECT_EQ(bob->printed, QStringList{notice});
}

TEST_F(EncryptionAddon, LongLinesAreSplitIntoWholeRequests) {
    switchOn(*alice, QStringLiteral("k"));
    switchOn(*bob, QStringLiteral("k"));
    QString text;
    // 50 words of seven characters each make a 350-character line, more than two chunks' worth, so
    // it needs three requests.
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("word%1 ").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_GT(text.size(), 2 * plg_Encrypt::MaxPlainChunk);

    alice->type(text);
    ASSERT_EQ(alice->wire.size(), 2 + 1);
    QString joined;
    for (const auto& [line, ctcp] : alice->wire) {
        EXPECT_TRUE(ctcp);
        // The line as the partner's server relays it, with the longest prefix it allows.
        const int relayed = 1 + 30 + 1 + 20 + 1 + 63 + 9 + 50 + 2 + 2 + line.size() + 2;
        EXPECT_LE(relayed, 512);
    }
    for (const QString& line : bob->printed)
        joined += line.mid(QStringLiteral("addon:[Alice]").size() + 5);
    EXPECT_EQ(joined, text);

    // Actions are split into actions.
    const QStringList parts =
        plg_Encrypt::splitForSending(QStringLiteral("$ACTION ") + QString(300, QLatin1Char('x')));
    ASSERT_EQ(parts.size(), 2);
    for (const QString& p : parts) {
        EXPECT_TRUE(p.startsWith(QLatin1String("$ACTION ")));
        EXPECT_LE(p.size(), plg_Encrypt::MaxPlainChunk);
    }
}

TEST_F(EncryptionAddon, OnWithoutKeySendsNothing) {
    switchOn(*alice, QStringLiteral("key for bob"));
    // Bob comes back under a name that has no stored key: the box empties, the switch stays on.
    alice->notify(QStringLiteral("CON|Robert"));
    EXPECT_TRUE(alice->addon->isOn());
    EXPECT_TRUE(alice->keyBox().isEmpty());
    EXPECT_FALSE(alice->switchLabel()->isVisibleTo(alice->addon));

    // With the switch on and no key, nothing is sent. The sender sees one add-on line, and that
    // line does not contain the typed text.
    alice->type(QStringLiteral("must not leak"));
    EXPECT_TRUE(alice->wire.isEmpty());
    ASSERT_EQ(alice->printed.size(), 1);
    EXPECT_TRUE(alice->printed.front().startsWith(QLatin1String("addon:")));
    EXPECT_FALSE(alice->printed.front().contains(QLatin1String("must not leak")));
    EXPECT_TRUE(bob->printed.isEmpty());
}

TEST_F(EncryptionAddon, AnEmptyLineStaysUnsentWhenOn) {
    switchOn(*alice, QStringLiteral("k"));
    switchOn(*bob, QStringLiteral("k"));
    // Enter on an empty box, or a line an earlier add-on suppressed: nothing to encrypt.
    alice->type(QString());
    EXPECT_TRUE(alice->wire.isEmpty());
    EXPECT_TRUE(alice->printed.isEmpty());
    EXPECT_TRUE(bob->printed.isEmpty());
    // An empty action still goes out, as it does in the clear.
    alice->type(QString(), true);
    ASSERT_EQ(alice->wire.size(), 1);
    EXPECT_EQ(bob->printed, QStringList{QStringLiteral("addon:") + C3 + "6,0* Alice "});
}

TEST_F(EncryptionAddon, KeysAreStoredSealedUnderTheNickWithoutItsTag) {
    // The "[DND]" tag is stripped to form the key name, while the partner name keeps it.
    alice->notify(QStringLiteral("CON|Bob[DND]"));
    EXPECT_EQ(alice->addon->keyName(), QStringLiteral("Bob"));
    EXPECT_EQ(alice->addon->partner(), QStringLiteral("Bob[DND]"));
    EXPECT_EQ(alice->addon->findChild<QLabel*>(QStringLiteral("Label4"))->text(),
              QStringLiteral("Bob"));
    switchOn(*alice, QStringLiteral("tagged secret"));

    // The key is stored under the lowercased name "bob". ReadSetting returns it in the clear, but
    // the raw file bytes do not contain it.
    EXPECT_EQ(alice->context.settings().ReadSetting("PrivateKeys", "bob", QString()),
              QStringLiteral("tagged secret"));
    QFile file(alice->context.settings().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("tagged secret"));

    // The partner drops the tag: the same key comes back into the box.
    AddonTestWindow again(QStringLiteral("Alice"), QStringLiteral("Bob"));
    // A new window for the untagged partner gets the stored key back in its box, but the switch
    // stays off.
    EXPECT_EQ(again.keyBox(), QStringLiteral("tagged secret"));
    EXPECT_FALSE(again.addon->isOn());
}

TEST_F(EncryptionAddon, ChannelKeyBelongsToTheChannelAndLinesToTheirSenders) {
    alice->notify(QStringLiteral("CON|#lindevar"));
    bob->notify(QStringLiteral("CON|#lindevar"));
    // In a channel the key is stored under the channel name, not under any one nick.
    EXPECT_EQ(alice->addon->keyName(), QStringLiteral("#lindevar"));
    switchOn(*alice, QStringLiteral("channel key"));
    switchOn(*bob, QStringLiteral("channel key"));

    bob->send = [this](const QString& t, bool c) {
        // Announcing "USR|carol" just before the line arrives makes the add-on print it as
        // carol's, not as the partner's.
        alice->notify(QStringLiteral("USR|carol"));
        deliverTo(*alice, t, c, QStringLiteral("carol"));
    };
    bob->type(QStringLiteral("to the channel"));
    EXPECT_EQ(alice->printed,
              QStringList{QStringLiteral("addon:[carol]") + C3 + "1,0 to the channel"});
}

TEST_F(EncryptionAddon, SwitchShowsOnlyWithAKey) {
    QLabel* label = alice->switchLabel();
    // The switch label stays hidden until the key box has text.
    EXPECT_FALSE(label->isVisibleTo(alice->addon));
    alice->setKey(QStringLiteral("x"));
    EXPECT_TRUE(label->isVisibleTo(alice->addon));
    EXPECT_EQ(label->text(), QStringLiteral("Enable Encryption"));
    alice->clickSwitch();
    EXPECT_EQ(label->text(), QStringLiteral("Disable Encryption"));
    // While encryption is on, the key box is read-only, so the key cannot change in
    // mid-conversation.
    EXPECT_TRUE(alice->addon->findChild<QLineEdit*>(QStringLiteral("Text1"))->isReadOnly());
    alice->clickSwitch();
    EXPECT_FALSE(alice->addon->isOn());
    EXPECT_FALSE(alice->addon->findChild<QLineEdit*>(QStringLiteral("Text1"))->isReadOnly());
    alice->setKey(QString());
    EXPECT_FALSE(label->isVisibleTo(alice->addon));
}
