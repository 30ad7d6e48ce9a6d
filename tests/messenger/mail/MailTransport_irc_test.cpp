// The mail exchange's error box as a member meets it: a bot on a real ngircd sends replies the
// reception cannot parse, the messenger's traffic handling hands them to the exchange, and the
// real "Critical error" box (offscreen) is answered with Enter, as most members answer a box.
#include "messenger/mail/MailTransport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "messenger/core/modDeclerations.h"
#include "platform/ui/Prompts.h"
#include "tests/support/IrcPeer.h"
#include "tests/support/NgircdServer.h"
#include "tests/support/RoutingRig.h"
#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using platform::ui::Prompts;
using testsupport::IrcPeer;
using testsupport::NgircdServer;
using testsupport::RoutingRig;
using testsupport::waitUntil;

namespace {

// Presses Enter on every box that opens, where a member's key would go (the focused button).
// A box that keeps coming back for one line is left with its Abort button after `MaxPerLine`
// boxes, so a loop shows as a count rather than a hang.
class EnterOnEveryBox {
public:
    static constexpr int MaxPerLine = 5;

    EnterOnEveryBox() : m_previous(Prompts::currentHandler()) {
        Prompts::setHandler({});
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    ~EnterOnEveryBox() { Prompts::setHandler(m_previous); }

    void nextLine() { m_thisLine = 0; }
    int boxesThisLine() const { return m_thisLine; }
    QStringList texts;

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        texts << box->text();
        if (++m_thisLine >= MaxPerLine) {
            box->button(QMessageBox::Abort)->click();
            return;
        }
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    }

    platform::ui::PromptHandler m_previous;
    QTimer m_timer;
    int m_thisLine = 0;
};

} // namespace

TEST(MailTransportOverIrc, EnterOnTheErrorBoxOfABrokenStartEndsItWithOneBoxALine) {
    NgircdServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    RoutingRig rig;
    rig.ctx.ensureFolders();
    auto transport = std::make_unique<telvora::MailTransport>(rig.ctx);
    transport->sendToBot = [&rig](const QString& text) {
        rig.irc.SendText(telvora::modDeclerations::ServiceNick(), text, true);
    };
    rig.ctx.setMailManager(std::move(transport));
    rig.irc.setTimerScale(0.01);
    rig.irc.setNickname(QStringLiteral("bob"));
    rig.irc.Connect(server.host(), server.port());
    ASSERT_TRUE(waitUntil([&] { return rig.irc.LogedIn; }));
    IrcPeer bot(telvora::modDeclerations::ServiceNick());
    ASSERT_TRUE(bot.login(server.host(), server.port()));

    EnterOnEveryBox enter;
    const char* const broken[] = {
        "START carol",                         // fewer than five fields
        "START carol x 70000 5 Too long",      // a line count beyond 16 bits
        "START carol x 2 99999999999 Far off", // a mail id beyond 32 bits
        "START carol x -3 6 Backwards",        // a negative line count
    };
    for (const char* line : broken) {
        SCOPED_TRACE(line);
        enter.nextLine();
        bot.ctcp(QStringLiteral("bob"), QStringLiteral("MAIL"), QString::fromLatin1(line));
        // The reply has been handled once its box came and went.
        ASSERT_TRUE(waitUntil(
            [&] { return enter.boxesThisLine() > 0 && !rig.ctx.errorTrap().boxOpen(); }, 10000));
        EXPECT_EQ(enter.boxesThisLine(), 1);
        EXPECT_TRUE(enter.texts.last().contains(QLatin1String("Function:HandleMailCmd")))
            << enter.texts.last().toStdString();
    }
    // None of them was acknowledged; the next mail is.
    EXPECT_FALSE(bot.received().has(QStringLiteral("MAIL OK")));
    bot.ctcp(QStringLiteral("bob"), QStringLiteral("MAIL"),
             QStringLiteral("START carol x 1 7 Fine"));
    const QString ack = bot.waitForLine(QStringLiteral("PRIVMSG ArdovanServ :\x01MAIL OK\x01"));
    EXPECT_FALSE(ack.isNull());
    EXPECT_EQ(enter.texts.size(), int(std::size(broken)));
}
