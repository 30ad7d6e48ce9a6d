// A box that line handling raises (the full private window table, the error trap) is a modal
// loop below the parse tick: the lines after it must still be parsed, so the server's PING is
// answered and the member is not dropped. Real message boxes on the offscreen platform, a
// scripted server on loopback.
#include "messenger/core/modWinManager.h"
#include "tests/support/RoutingRig.h"
#include "tests/support/ScriptedIrcServer.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "platform/ui/Prompts.h"
#include "tests/support/QtPrinters.h"

using platform::ui::Prompts;
using testsupport::RoutingRig;
using testsupport::ScriptedIrcServer;

namespace {

// Shows the real boxes for as long as it lives.
class RealBoxes {
public:
    RealBoxes() : m_previous(Prompts::currentHandler()) { Prompts::setHandler({}); }
    ~RealBoxes() { Prompts::setHandler(m_previous); }

private:
    platform::ui::PromptHandler m_previous;
};

// Each box that opens: `whileOpen` runs under it, then the box is answered with its first
// harmless button (Ok, Ignore).
class BoxWatch {
public:
    explicit BoxWatch(std::function<void()> whileOpen) : m_whileOpen(std::move(whileOpen)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    QStringList texts;

private:
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("watched").toBool())
            return;
        box->setProperty("watched", true);
        texts << box->windowTitle() + QStringLiteral(": ") + box->text();
        m_whileOpen();
        for (auto button : {QMessageBox::Ok, QMessageBox::Ignore}) {
            if (QAbstractButton* b = box->button(button)) {
                b->click();
                return;
            }
        }
    }

    std::function<void()> m_whileOpen;
    QTimer m_timer;
};

struct LoggedIn {
    LoggedIn() {
        rig.irc.setTimerScale(0.01);
        rig.irc.setNickname(QStringLiteral("me"));
        rig.irc.Connect(server.host(), server.port());
        if (server.waitForLine(QStringLiteral("^USER ")).isNull())
            return;
        server.reply(1, QStringLiteral("me"), QStringLiteral(":Welcome"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.irc.LogedIn; }, 5000));
    }
    QString pm(const QString& nick, const QString& text) {
        return QStringLiteral(":%1!u@h PRIVMSG me :%2").arg(nick, text);
    }

    RoutingRig rig;
    ScriptedIrcServer server;
};

} // namespace

TEST(BoxesDuringLineHandling, PingIsAnsweredWithinASecondWhileABoxIsOpen) {
    const struct Case {
        const char* what;
        const char* boxText;
        std::function<void(LoggedIn&)> raise;
    } cases[] = {
        {"a 51st partner", "Cannot display more than 50 personal chat windows",
         [](LoggedIn& l) {
             for (int i = 1; i <= 51; ++i)
                 l.server.sendLine(l.pm(QStringLiteral("nick%1").arg(i), QStringLiteral("hi")));
         }},
        {"a window that cannot be opened", "Critical error",
         [](LoggedIn& l) {
             l.rig.ctx.winManager().setWindowFactory(
                 []() -> telvora::PMWindow* { return nullptr; });
             l.server.sendLine(l.pm(QStringLiteral("ghost"), QStringLiteral("hi")));
         }},
    };
    RealBoxes realBoxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoggedIn l;
        ASSERT_TRUE(l.rig.irc.LogedIn);
        int pongs = 0;
        qint64 slowest = 0;
        BoxWatch watch([&] {
            // A ping, and text for a window already open, while the box is up.
            QElapsedTimer clock;
            clock.start();
            l.server.sendLine(l.pm(QStringLiteral("nick1"), QStringLiteral("under the box")));
            l.server.sendLine(QStringLiteral("PING :underbox"));
            if (!l.server.waitForLine(QStringLiteral("^PONG :underbox$"), 1000).isNull())
                ++pongs;
            slowest = std::max(slowest, clock.elapsed());
            // Another partner that the full table refuses gets no second box.
            l.server.sendLine(l.pm(QStringLiteral("nick52"), QStringLiteral("hi")));
            l.server.sendLine(QStringLiteral("PING :again"));
            l.server.waitForLine(QStringLiteral("^PONG :again$"), 1000);
        });
        c.raise(l);
        l.server.sendLine(QStringLiteral("PING :after"));
        ASSERT_FALSE(l.server.waitForLine(QStringLiteral("^PONG :after$"), 10000).isNull());
        ASSERT_EQ(watch.texts.size(), 1) << watch.texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(watch.texts[0].contains(QLatin1String(c.boxText)))
            << watch.texts[0].toStdString();
        EXPECT_EQ(pongs, 1);
        EXPECT_LT(slowest, 1000);
        EXPECT_FALSE(l.rig.ctx.errorTrap().boxOpen());
    }
}

TEST(BoxesDuringLineHandling, TextUnderTheFullTableBoxReachesItsWindowInOrder) {
    RealBoxes realBoxes;
    LoggedIn l;
    ASSERT_TRUE(l.rig.irc.LogedIn);
    BoxWatch watch([&] {
        l.server.sendLine(l.pm(QStringLiteral("nick2"), QStringLiteral("second")));
        l.server.sendLine(QStringLiteral("PING :underbox"));
        l.server.waitForLine(QStringLiteral("^PONG :underbox$"), 1000);
    });
    for (int i = 1; i <= 51; ++i)
        l.server.sendLine(l.pm(QStringLiteral("nick%1").arg(i), QStringLiteral("first")));
    l.server.sendLine(QStringLiteral("PING :after"));
    ASSERT_FALSE(l.server.waitForLine(QStringLiteral("^PONG :after$"), 10000).isNull());
    EXPECT_EQ(watch.texts.size(), 1);
    EXPECT_EQ(l.rig.ctx.winManager().PMWindowCount(), 50);
    EXPECT_EQ(l.rig.journal.filter(QStringLiteral("pm nick2:")),
              (QStringList{"pm nick2: PMArrived:first|", "pm nick2: PMArrived:second|"}));
    EXPECT_TRUE(l.rig.journal.filter(QStringLiteral("pm nick51:")).isEmpty());
}
