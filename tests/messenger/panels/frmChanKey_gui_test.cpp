// The channel key prompt on screen: key mode asks for one channel after another, sends each
// answer as a keyed JOIN and keeps it as the channel's key; create mode joins a new channel
// and refuses names a JOIN line cannot carry.
#include "messenger/panels/frmChanKey.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "messenger/core/MessengerContext.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using telvora::frmChanKey;
using testsupport::waitUntil;

namespace {

class ChanKey : public ::testing::Test {
protected:
    frmChanKey* open() {
        prompt = new frmChanKey(ctx, [this](const QString& line) { sent << line; });
        return prompt;
    }
    bool unloaded() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return waitUntil([&] { return prompt.isNull(); });
    }
    QString storedKey(const QString& channel) {
        return ctx.settings().ReadSetting("ChanKeys", channel, "(none)");
    }
    void type(const QString& text) {
        prompt->Text1().clear();
        QTest::keyClicks(&prompt->Text1(), text);
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QPointer<frmChanKey> prompt;
    QStringList sent;
};

} // namespace

TEST_F(ChanKey, KeyModeAsksForEachChannelInTurnAndCancelSkipsOne) {
    ctx.settings().WriteSetting("ChanKeys", "#b", "old");
    open()->ExecList("#a|#b|#c|");
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->windowTitle(), "Channel requires key");
    EXPECT_EQ(prompt->Label1().text(), "Please enter the key for channel #a");
    EXPECT_EQ(prompt->Text1().echoMode(), QLineEdit::Password);

    prompt->Picture1_Click(1); // Cancel on #a: nothing sent or stored
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(storedKey("#a"), "(none)");

    // The stored key is offered, wholly selected, so typing replaces it.
    EXPECT_EQ(prompt->Label1().text(), "Please enter the key for channel #b");
    EXPECT_EQ(prompt->Text1().text(), "old");
    EXPECT_EQ(prompt->Text1().selectedText(), "old");
    QTest::keyClicks(&prompt->Text1(), "new");
    QTest::keyClick(&prompt->Text1(), Qt::Key_Return); // Enter is OK and is not typed
    EXPECT_EQ(sent, QStringList{"JOIN #b new"});
    EXPECT_EQ(storedKey("#b"), "new");

    // OK with an empty box still sends the JOIN (ending in the blank) and stores "".
    EXPECT_EQ(prompt->Label1().text(), "Please enter the key for channel #c");
    prompt->Text1().clear();
    QTest::mouseClick(prompt->findChild<QLabel*>("Label2_0"), Qt::LeftButton);
    EXPECT_EQ(sent, (QStringList{"JOIN #b new", "JOIN #c "}));
    EXPECT_EQ(storedKey("#c"), "");
    EXPECT_TRUE(unloaded());
}

TEST_F(ChanKey, ANewListReplacesWhatWasLeftAndEscapeIsCancel) {
    open()->ExecList("#a|#b|");
    prompt->ExecList("#x|");
    EXPECT_EQ(prompt->Label1().text(), "Please enter the key for channel #x");
    QTest::keyClick(&prompt->Text1(), Qt::Key_Escape);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(unloaded());
}

TEST_F(ChanKey, CreateModeJoinsTheTypedNameAndRefusesWhatAJoinCannotCarry) {
    struct Case {
        const char* what;
        QString typed;
        QStringList sent; // what goes out
        bool refused;     // a box says why and the prompt stays open
    };
    const Case cases[] = {
        {"with its hash", "#news", {"JOIN #news"}, false},
        {"without", "news", {"JOIN #news"}, false},
        // Every "#" goes, wherever it stands.
        {"several hashes", "##a#b", {"JOIN #ab"}, false},
        // Nothing typed: nothing to join, the prompt closes.
        {"empty", "", {}, false},
        {"only hashes", "###", {}, false},
        {"blank", "my room", {}, true},
        {"comma", "a,b", {}, true},
        {"bar", "a|b", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        prompts.clear();
        open()->JoinNew();
        EXPECT_TRUE(prompt->NewMode);
        EXPECT_EQ(prompt->windowTitle(), "Create new channel");
        EXPECT_EQ(prompt->Label1().text(), "Please enter the new channel name:");
        EXPECT_EQ(prompt->Text1().echoMode(), QLineEdit::Normal);
        type(c.typed);
        prompt->Picture1_Click(0);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(prompts.asked().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_TRUE(prompt->isVisible());
            prompt->Picture1_Click(1);
        }
        EXPECT_TRUE(unloaded());
        // Create mode stores nothing.
        EXPECT_TRUE(ctx.settings().ReadSetting("ChanKeys", "#news", "").isEmpty());
    }
}

TEST_F(ChanKey, AControlCharacterInANewNameIsRefused) {
    open()->JoinNew();
    prompt->Text1().setText(QStringLiteral("a") + QChar(7) + QStringLiteral("b"));
    prompt->Picture1_Click(0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(prompts.sawText("control characters"));
}
