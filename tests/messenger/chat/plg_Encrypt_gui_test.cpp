#include "messenger/chat/AddonChain.h"
#include "messenger/chat/AddonMessage.h"
#include "messenger/chat/Container.h"
#include "messenger/chat/plg_Encrypt.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/SettingsStore.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using telvora::AddonChain;
using telvora::AddonMessage;
using telvora::Container;
using telvora::MessengerContext;
using telvora::plg_Encrypt;

namespace {

const QChar C3(3);

// One member's chat window, cut down to what the add-on protocol needs: its panel with the
// encryption add-on, the routing, what it prints, and a wire to the partner's window.
class Side {
public:
    Side(const QString& me, const QString& partner) : m_me(me) {
        plg_Encrypt::registerClass(context, [this] { return m_me; });
        panel.Init(plg_Encrypt::progId(), QStringLiteral("Encryption"), true);
        addon = qobject_cast<plg_Encrypt*>(panel.client());
        chain.addPanel([this](QString& d) { panel.Broadcast(d); });
        QObject::connect(&panel, &Container::DataBroadcast,
                         [this](const QString& m) { chain.fromAddon(0, m); });
        chain.showAddonLine = [this](const QString& t) { printed << QStringLiteral("addon:") + t; };
        chain.sendAsTyped = [this](const QString& t) { sendData(t); };
        chain.notify(QStringLiteral("CON|") + partner);
    }

    // The user types a line (or an action) and presses Enter.
    void type(const QString& text, bool action = false) {
        QString data = (action ? QStringLiteral("MSG|$ACTION ") : QStringLiteral("MSG|")) + text;
        chain.broadcast(data);
        const QString payload = AddonMessage::text(data);
        if (!payload.isEmpty())
            sendData(payload);
    }

    // A PRIVMSG from the partner: plain text, or a CTCP request "CMD args".
    void receive(const QString& text, bool ctcp, const QString& from) {
        QString cmd;
        QString body = text;
        if (ctcp) {
            cmd = text.section(QLatin1Char(' '), 0, 0);
            body = text.section(QLatin1Char(' '), 1);
        }
        QString data;
        if (cmd.isEmpty())
            data = QStringLiteral("IRC|") + body;
        else if (cmd == QLatin1String("ACTION"))
            data = QStringLiteral("IRC|$ACTION ") + body;
        else
            data = QStringLiteral("IRC|$") + cmd + QLatin1Char(' ') + body;
        chain.broadcast(data);
        if (cmd.isEmpty() || cmd == QLatin1String("ACTION")) {
            const QString payload = AddonMessage::text(data);
            if (payload.startsWith(QLatin1String("$ACTION ")))
                printed << QStringLiteral("* ") + from + QLatin1Char(' ') + payload.mid(8);
            else if (!payload.isEmpty())
                printed << QLatin1Char('<') + from + QStringLiteral("> ") + payload;
        }
    }

    void setKey(const QString& key) {
        auto* box = addon->findChild<QLineEdit*>(QStringLiteral("Text1"));
        box->clear();
        QTest::keyClicks(box, key);
    }
    QLabel* switchLabel() { return addon->findChild<QLabel*>(QStringLiteral("Label1")); }
    void clickSwitch() { QTest::mouseClick(switchLabel(), Qt::LeftButton); }
    QString keyBox() { return addon->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(); }

    QTemporaryDir dir;
    MessengerContext context{dir.path()};
    Container panel{context};
    AddonChain chain;
    plg_Encrypt* addon = nullptr;
    QStringList printed;
    // Every PRIVMSG this side put on the wire: text, and whether it was a CTCP request.
    QList<QPair<QString, bool>> wire;
    std::function<void(const QString&, bool)> deliver;

private:
    void sendData(const QString& text) {
        if (text.startsWith(QLatin1Char('$'))) {
            if (text.startsWith(QLatin1String("$ACTION ")))
                printed << QStringLiteral("* ") + m_me + QLatin1Char(' ') + text.mid(8);
            wire << qMakePair(text.mid(1), true);
            if (deliver)
                deliver(text.mid(1), true);
            return;
        }
        printed << QLatin1Char('<') + m_me + QStringLiteral("> ") + text;
        wire << qMakePair(text, false);
        if (deliver)
            deliver(text, false);
    }

    QString m_me;
};

class EncryptionAddon : public ::testing::Test {
protected:
    void SetUp() override {
        alice = std::make_unique<Side>(QStringLiteral("Alice"), QStringLiteral("Bob"));
        bob = std::make_unique<Side>(QStringLiteral("Bob"), QStringLiteral("Alice"));
        ASSERT_NE(alice->addon, nullptr);
        ASSERT_NE(bob->addon, nullptr);
        alice->deliver = [this](const QString& t, bool c) { bob->receive(t, c, "Alice"); };
        bob->deliver = [this](const QString& t, bool c) { alice->receive(t, c, "Bob"); };
    }
    void TearDown() override { plg_Encrypt::unregisterClass(); }

    void switchOn(Side& side, const QString& key) {
        side.setKey(key);
        side.clickSwitch();
        ASSERT_TRUE(side.addon->isOn());
    }

    testsupport::PromptRecorder prompts;
    std::unique_ptr<Side> alice;
    std::unique_ptr<Side> bob;
};

} // namespace

TEST_F(EncryptionAddon, OffPassesClearText) {
    alice->type(QStringLiteral("hello bob"));
    ASSERT_EQ(alice->wire.size(), 1);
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
    alice->type(QStringLiteral("waves"), true);
    EXPECT_EQ(alice->printed.last(), QStringLiteral("addon:[Alice]") + C3 + "14,0 $ACTION waves");
    EXPECT_EQ(bob->printed, QStringList{QStringLiteral("addon:") + C3 + "6,0* Alice waves"});

    // A plain line from a partner without encryption still shows as usual.
    bob->printed.clear();
    bob->receive(QStringLiteral("plain hello"), false, QStringLiteral("Alice"));
    EXPECT_EQ(bob->printed, QStringList{"<Alice> plain hello"});
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(EncryptionAddon, WrongKeyOrSwitchedOffShowsTheNotice) {
    switchOn(*alice, QStringLiteral("right key"));
    // Long enough that another key surely yields control characters.
    const QString text = QString(QStringLiteral("abcdefghij klmnopqrs ")).repeated(7);
    const QString notice = QStringLiteral("addon:[Alice]") + C3 + "3,0 (Encrypted data)";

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
    alice->chain.notify(QStringLiteral("CON|Robert"));
    EXPECT_TRUE(alice->addon->isOn());
    EXPECT_TRUE(alice->keyBox().isEmpty());
    EXPECT_FALSE(alice->switchLabel()->isVisibleTo(alice->addon));

    alice->type(QStringLiteral("must not leak"));
    EXPECT_TRUE(alice->wire.isEmpty());
    ASSERT_EQ(alice->printed.size(), 1);
    EXPECT_TRUE(alice->printed.front().startsWith(QLatin1String("addon:")));
    EXPECT_FALSE(alice->printed.front().contains(QLatin1String("must not leak")));
    EXPECT_TRUE(bob->printed.isEmpty());
}

TEST_F(EncryptionAddon, KeysAreStoredSealedUnderTheNickWithoutItsTag) {
    alice->chain.notify(QStringLiteral("CON|Bob[DND]"));
    EXPECT_EQ(alice->addon->keyName(), QStringLiteral("Bob"));
    EXPECT_EQ(alice->addon->partner(), QStringLiteral("Bob[DND]"));
    EXPECT_EQ(alice->addon->findChild<QLabel*>(QStringLiteral("Label4"))->text(),
              QStringLiteral("Bob"));
    switchOn(*alice, QStringLiteral("tagged secret"));

    EXPECT_EQ(alice->context.settings().ReadSetting("PrivateKeys", "bob", QString()),
              QStringLiteral("tagged secret"));
    QFile file(alice->context.settings().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("tagged secret"));

    // The partner drops the tag: the same key comes back into the box.
    Side again(QStringLiteral("Alice"), QStringLiteral("Bob"));
    EXPECT_EQ(again.keyBox(), QStringLiteral("tagged secret"));
    EXPECT_FALSE(again.addon->isOn());
    plg_Encrypt::unregisterClass();
}

TEST_F(EncryptionAddon, ChannelKeyBelongsToTheChannelAndLinesToTheirSenders) {
    alice->chain.notify(QStringLiteral("CON|#lindevar"));
    bob->chain.notify(QStringLiteral("CON|#lindevar"));
    EXPECT_EQ(alice->addon->keyName(), QStringLiteral("#lindevar"));
    switchOn(*alice, QStringLiteral("channel key"));
    switchOn(*bob, QStringLiteral("channel key"));

    bob->deliver = [this](const QString& t, bool c) {
        alice->chain.notify(QStringLiteral("USR|carol"));
        alice->receive(t, c, QStringLiteral("carol"));
    };
    bob->type(QStringLiteral("to the channel"));
    EXPECT_EQ(alice->printed,
              QStringList{QStringLiteral("addon:[carol]") + C3 + "1,0 to the channel"});
}

TEST_F(EncryptionAddon, SwitchShowsOnlyWithAKey) {
    QLabel* label = alice->switchLabel();
    EXPECT_FALSE(label->isVisibleTo(alice->addon));
    alice->setKey(QStringLiteral("x"));
    EXPECT_TRUE(label->isVisibleTo(alice->addon));
    EXPECT_EQ(label->text(), QStringLiteral("Enable Encryption"));
    alice->clickSwitch();
    EXPECT_EQ(label->text(), QStringLiteral("Disable Encryption"));
    EXPECT_TRUE(alice->addon->findChild<QLineEdit*>(QStringLiteral("Text1"))->isReadOnly());
    alice->clickSwitch();
    EXPECT_FALSE(alice->addon->isOn());
    EXPECT_FALSE(alice->addon->findChild<QLineEdit*>(QStringLiteral("Text1"))->isReadOnly());
    alice->setKey(QString());
    EXPECT_FALSE(label->isVisibleTo(alice->addon));
}
