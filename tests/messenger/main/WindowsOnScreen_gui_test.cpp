// Where the messenger's windows open on a real desktop: a 1280x1024 screen with openbox placing
// new windows under the pointer, trayer at the bottom right reserving no strip of the screen,
// the main window at the bottom right as it sits and the pointer on it, and the windows opened
// from it (the compose window and the mail viewer, a private chat, a channel). Every one must
// open whole on the screen's available area and clear of the notification area. The windows are
// shown by this binary run again on that desktop (the role "windows", below), which prints
// their frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMap>
#include <QTest>
#include <QWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerServices.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedIrcServer.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using namespace telvora;
using testsupport::TestDesktop;

namespace {

// The windows a member sees: framed top-level windows that are shown.
QList<QWidget*> shownWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
            !(w->windowFlags() & Qt::FramelessWindowHint))
            out << w;
    }
    return out;
}

} // namespace

TEST(WindowsOnScreen, WindowsRole) {
    if (TestDesktop::role() != QLatin1String("windows"))
        GTEST_SKIP() << "only on the desktop of EveryWindowOpensWholeOnTheAvailableArea";
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::ScriptedIrcServer server;
    MessengerContext ctx;
    ServerList list;
    ServerEntry entry;
    entry.Host = server.host();
    entry.Port = server.port();
    list.entries = {entry};
    list.save(ctx.settings());
    ctx.settings().WriteSetting("Settings", "Nickname", "alice");
    StartMessenger(ctx);
    Form1* main = mainWindow(ctx);
    ASSERT_NE(main, nullptr);
    main->show();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !TestDesktop::frameExtents(*main).isNull(); }, 10000));

    // What the main window's pages open.
    ASSERT_TRUE(TextCodec::writeLines(
        ctx.path("Mail/i1F.tqm"),
        {"OTM Orrin Telvora Mail v1.0", "From: bob", "Received Date: 14.12.2026 10:00",
         "Sent Date: 2005/01/21_12:00", "Subject: Hi", "", "Hello there", "", "-- EOF --"}));
    ctx.services().StartSend(QStringLiteral("bob"), QString(), false, QStringLiteral("Hi"));
    ctx.services().DisplayMail(QStringLiteral("i1F.tqm"));
    ctx.winManager().StartPM(QStringLiteral("bob"));
    ctx.chanWinManager().StartChan(QStringLiteral("#news"));

    // Every window framed, then no window moving any more.
    const QList<QWidget*> windows = shownWindows();
    ASSERT_GE(windows.size(), 5);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (QWidget* w : windows)
                if (TestDesktop::frameExtents(*w).isNull())
                    return false;
            return true;
        },
        10000));
    QMap<QWidget*, QRect> last;
    int still = 0;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            QMap<QWidget*, QRect> now;
            for (QWidget* w : windows)
                now.insert(w, TestDesktop::frameOnScreen(*w));
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        },
        15000));
    for (QWidget* w : windows)
        std::printf("window %s %s\n", w->metaObject()->className(),
                    qPrintable(TestDesktop::rectText(TestDesktop::frameOnScreen(*w))));
    std::printf("area %s\n",
                qPrintable(TestDesktop::rectText(main->screen()->availableGeometry())));
    std::fflush(stdout);
}

TEST(WindowsOnScreen, EveryWindowOpensWholeOnTheAvailableArea) {
    const QString missing = TestDesktop::missingPrograms(true);
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestDesktop::Options options;
    options.tray = true;
    options.placement = QStringLiteral("UnderMouse");
    options.pointer = QPoint(1150, 900);
    TestDesktop desktop(options);
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorString().toStdString();
    const QRect tray = desktop.trayArea();
    ASSERT_FALSE(tray.isEmpty());
    QString failure;
    const QByteArray output = desktop.runRole(QStringLiteral("WindowsOnScreen.WindowsRole"),
                                              QStringLiteral("windows"), &failure);
    ASSERT_FALSE(output.isEmpty()) << failure.toStdString();
    QRect area;
    QMap<QString, QRect> frames;
    for (const QByteArray& line : output.split('\n')) {
        const QStringList words = QString::fromLatin1(line).split(QLatin1Char(' '));
        if (words.size() == 5 && words[0] == QLatin1String("area"))
            area = TestDesktop::rectFrom(words.mid(1).join(QLatin1Char(' ')));
        if (words.size() == 6 && words[0] == QLatin1String("window"))
            frames.insert(words[1], TestDesktop::rectFrom(words.mid(2).join(QLatin1Char(' '))));
    }
    ASSERT_TRUE(area.isValid()) << output.toStdString();
    for (const char* name : {"telvora::Form1", "telvora::frmSendMail", "telvora::frmViewMail",
                             "telvora::frmPM", "telvora::frmChanChat"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(frames.contains(QLatin1String(name))) << output.toStdString();
        const QRect frame = frames.value(QLatin1String(name));
        // openbox framed it: a title bar above the window.
        EXPECT_GT(frame.height(), 100);
        EXPECT_TRUE(area.contains(frame)) << TestDesktop::rectText(frame).toStdString() << " on "
                                          << TestDesktop::rectText(area).toStdString();
        EXPECT_FALSE(frame.intersects(tray))
            << TestDesktop::rectText(frame).toStdString() << " over the tray at "
            << TestDesktop::rectText(tray).toStdString();
    }
}
