/*
 * GUI tests for the host's toast popups and About box, run on a TestHost started with a chosen
 * plug-in list. PopupHost swaps the sound player for a recorder and closes startup popups, so each
 * test sees only its own. The tests cover sound choice, the click round trip to a plug-in over the
 * hub, stacking above the tray icon and closing after a scaled display time, height from wrapped
 * text, the credits gathered when the About box opens, and starting a system-information tool. The
 * last two tests form a pair: one launches this binary on a desktop with a notification area in
 * the popups role, and the other parses the geometry lines that role prints.
 */
#include "host/popups/frmAbout.h"
#include "host/popups/frmMsgHost.h"
#include "host/shell/HostIcons.h"
#include "platform/com/Dispatch.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/TrayIcon.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/TestHost.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextBrowser>
#include <QWindow>

using ardovan::frmArdovan;
using testsupport::TestDesktop;
using testsupport::TestHost;
namespace hub = platform::hub;

namespace {

// Saves a picture only when ARDOVAN_SCREENSHOT_DIR is set; otherwise the grab is simply dropped.
void keep(const QPixmap& picture, const char* name) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        picture.save(dir + QLatin1Char('/') + QLatin1String(name));
}

struct PopupHost {
    TestHost t;
    QStringList sounds;
    // An empty list writes an empty plug-in list, so no plug-in is loaded.
    explicit PopupHost(const QByteArray& list = QByteArray()) {
        t.writePluginList(list);
        EXPECT_EQ(t.start(), frmArdovan::StartResult::Running);
        // The recorder stands in for real playback; it collects the path of every sound the host
        // asks to play.
        msgHost().playSound = [this](const QString& p) { sounds << p; };
        // Popups the host showed while starting would otherwise count in each test's popup totals.
        msgHost().popups().closeAll();
    }
    ardovan::frmMsgHost& msgHost() { return *t.main().msgHost(); }
    QList<platform::ui::ToastPopup*> popups() { return msgHost().popups().popups(); }
};

} // namespace

TEST(Popups, SoundsFollowTheSwitchAndTheTable) {
    PopupHost h;
    const QString base = h.t.programFolder() + QStringLiteral("/Resources/Sounds/");
    for (bool on : {true, false}) {
        h.t.host().PlaySounds = on;
        for (int wav = 0; wav <= 4; ++wav) {
            h.sounds.clear();
            // Display's third argument picks the sound: 1, 2 and 3 map to the three files below; 0
            // and 4 play nothing; and nothing plays when PlaySounds is off.
            h.msgHost().Display(QStringLiteral("t"), QStringLiteral("c"), wav, QPixmap(), QString(),
                                0, false, false);
            QStringList expected;
            if (on && wav == 1)
                expected << base + QStringLiteral("newemail.wav");
            if (on && wav == 2)
                expected << base + QStringLiteral("type.wav");
            if (on && wav == 3)
                expected << base + QStringLiteral("online.wav");
            EXPECT_EQ(h.sounds, expected) << on << " " << wav;
        }
    }
    // Two passes of five Display calls each: a popup appears whether or not a sound plays.
    EXPECT_EQ(h.popups().size(), 10); // shown either way
}

TEST(Popups, AClickablePluginPopupComesBackToItsPlugin) {
    // Four plug-ins, each entry ending in CRLF; the test plug-in is the fourth, so its index is 3.
    PopupHost h("A.A; 1;a\r\nB.B; 1;b\r\nC.C; 1;c\r\nArdovan.TestPlugin; 1;tp ;Startup\r\n");
    QObject* plugin = h.t.host().plugins().entry(3).Object;
    ASSERT_NE(plugin, nullptr);
    // The plug-in's send call puts a HubPopupShow message on the hub for the core, as a plug-in
    // would.
    platform::com::callByName(plugin, "send",
                              {hub::HubPopupShow, hub::HubAddressCore,
                               QVariantList{QStringLiteral("<b>x</b>"), QStringLiteral("From 3"), 2,
                                            QVariant(), QStringLiteral("a|b"), 1, true, false}});
    ASSERT_EQ(h.popups().size(), 1);
    platform::ui::ToastPopup* popup = h.popups().first();
    // The key joins the sending plug-in's index to the key it gave: 3 and a|b give 3|a|b.
    EXPECT_EQ(popup->spec().key, QStringLiteral("3|a|b"));
    // Text from a plug-in is shown as it is written.
    EXPECT_EQ(popup->shownText(), QStringLiteral("<b>x</b>"));
    for (QLabel* l : popup->findChildren<QLabel*>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    keep(popup->grab(), "popup.png");

    QTest::mouseClick(popup, Qt::LeftButton);
    const QVariantList received = platform::com::callByName(plugin, "received").value.toList();
    ASSERT_FALSE(received.isEmpty());
    // The click goes back to plug-in 3 with the sender named Core and the popup's own key.
    EXPECT_EQ(received.last().toList(),
              (QVariantList{hub::HubPopupClick, hub::HubAddressCore, 3, QStringLiteral("Core"),
                            QStringLiteral("a|b")}));
    // A clicked popup closes within two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.popups().isEmpty(); }, 2000));

    // A popup that is not clickable sends nothing when clicked.
    const int before = int(received.size());
    // The same message with different values in the trailing fields gives a popup whose click
    // sends nothing.
    platform::com::callByName(plugin, "send",
                              {hub::HubPopupShow, hub::HubAddressCore,
                               QVariantList{QStringLiteral("t"), QStringLiteral("c"), 0, QVariant(),
                                            QStringLiteral("k"), 0, false, false}});
    ASSERT_EQ(h.popups().size(), 1);
    QTest::mouseClick(h.popups().first(), Qt::LeftButton);
    EXPECT_EQ(platform::com::callByName(plugin, "received").value.toList().size(), before);
}

TEST(Popups, StackedAtTheCornerAndGoneAfterTheirTimeUnlessSticky) {
    PopupHost h;
    // Shrinks every display time the host uses, so popups expire within the test's waits.
    h.t.host().setTimerScale(0.01); // 5 s become 50 ms
    // Shown directly through the popup manager rather than Display, with fields that keep it on
    // screen.
    platform::ui::ToastPopup* sticky =
        h.t.main().msgHost()->popups().show({QStringLiteral("stays"), QStringLiteral("s"),
                                             QPixmap(), QPixmap(), QString(), false, true, 50});
    h.msgHost().Display(QStringLiteral("goes"), QStringLiteral("g"), 0, QPixmap(), QString(), 0,
                        false, false);
    ASSERT_EQ(h.popups().size(), 2);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect first = h.popups().at(0)->geometry();
    const QRect second = h.popups().at(1)->geometry();
    EXPECT_LE(first.right(), area.right());
    // The right edge lies within 20 px of the available area's right edge.
    EXPECT_GT(first.right(), area.right() - 20);
    // Without a notification area the tray's stand-in window sits in the corner: the popups stack
    // right above it, never over it.
    const QRect standIn = h.t.main().m_frmSysTray()->trayIcon()->geometry();
    ASSERT_FALSE(standIn.isEmpty());
    EXPECT_LT(first.bottom(), standIn.top());
    EXPECT_GT(first.bottom(), standIn.top() - 20);
    // Each later popup sits wholly above the one before it.
    EXPECT_LT(second.bottom(), first.top());
    EXPECT_TRUE(h.popups().at(0)->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(h.popups().at(0)->windowFlags() & Qt::FramelessWindowHint);
    if (!qEnvironmentVariableIsEmpty("ARDOVAN_SCREENSHOT_DIR")) {
        // Only when a picture was asked for: let the popups reach the screen.
        h.msgHost().popups().show({QStringLiteral("Wireless connection is\r\n down"),
                                   QStringLiteral("Wireless Connection"),
                                   ardovan::HostIcons::trayPixmap(3),
                                   ardovan::frmMsgHost::imgBack(0), QString(), false, true, 50});
        h.msgHost().Display(QStringLiteral("Bob: hi there, the north mast is up again and the "
                                           "link to the hill node looks much better now"),
                            QStringLiteral("Chat"), 0, ardovan::HostIcons::trayPixmap(0), QString(),
                            0, true, true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(h.popups().last()));
        // A short pause so the windows are painted before the whole screen is grabbed.
        QTest::qWait(200);
        keep(QGuiApplication::primaryScreen()->grabWindow(0), "popups.png");
    }

    // True while any popup still shows the text goes.
    auto going = [&] {
        for (auto* p : h.popups())
            if (p->shownText() == QLatin1String("goes"))
                return true;
        return false;
    };
    // With the scale at 0.01 the non-sticky popup should go well inside five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !going(); }, 5000));
    // Only the sticky popup remains.
    EXPECT_EQ(h.popups().first(), sticky);
}

TEST(Popups, AsHighAsTheirWrappedTextWithItsStartAlwaysShown) {
    PopupHost h;
    const QString words = QStringLiteral("the north mast is up again and the link looks better ");
    const struct {
        const char* name;
        QString text;
        // When false, the text is longer than a popup may grow, so only its start need be visible.
        bool whole; // the whole text fits
    } cases[] = {
        {"one line", QStringLiteral("Bob: hi"), true},
        {"wrapped lines, the sender first",
         QStringLiteral("Bob: hi there, the north mast is up again and the link to the hill node "
                        "looks much better now"),
         true},
        {"a line break of its own", QStringLiteral("Wireless connection is\r\n down"), true},
        {"far too long for a popup", words.repeated(40), false},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no popups, so the new popup is the only one.
        h.msgHost().popups().closeAll();
        h.msgHost().Display(c.text, QStringLiteral("Chat"), 0, ardovan::HostIcons::trayPixmap(0),
                            QString(), 0, false, false);
        ASSERT_EQ(h.popups().size(), 1);
        platform::ui::ToastPopup* popup = h.popups().first();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        for (QLabel* l : popup->findChildren<QLabel*>()) {
            EXPECT_TRUE(popup->rect().contains(l->geometry())) << l->text().left(20).toStdString();
            if (l->text() == c.text) {
                // Top alignment keeps the start of an over-long text in view when the rest is cut
                // off.
                EXPECT_TRUE(l->alignment() & Qt::AlignTop);
                if (c.whole) {
                    // When the whole text fits, the label is at least as tall as its wrapped text
                    // needs at its width.
                    EXPECT_GE(l->height(), l->heightForWidth(l->width()));
                }
            }
        }
        // The popup is capped at a third of the available height unless its own minimum is larger;
        // on a 1080 px tall area the cap is 360 px.
        EXPECT_LE(popup->height(), std::max(area.height() / 3, popup->minimumSizeHint().height()));
        EXPECT_TRUE(area.contains(popup->geometry()));
    }
}

TEST(AboutBox, CreditsHeadingOncePerOpeningWithThePluginsCredits) {
    TestHost t;
    t.writeTestPluginList();
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    // A second hub at address 5 answers every credits request with one credits entry, the way
    // another plug-in would.
    platform::Hub other;
    other.setAddress(5);
    QObject::connect(&other, &platform::Hub::MessageBroadcasted, [&](platform::HubMessage& m) {
        if (m.MsgID == hub::HubCreditsRequest)
            other.broadcast(hub::HubCreditsAdd, 5, hub::HubAddressCore, QStringLiteral("x"),
                            QVariantList{QStringLiteral("<b>x</b>"), QStringLiteral("Someone"),
                                         QStringLiteral("(c) 2004"),
                                         QStringLiteral("Plain words")});
    });
    // Opened twice, to check that the plug-in credits heading is not added again on a second
    // opening.
    for (int opening = 0; opening < 2; ++opening) {
        auto* about = new ardovan::frmAbout(t.host());
        EXPECT_EQ(t.host().aboutBox(), about);
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About Ardovan"));
        EXPECT_EQ(about->versionLine(), QStringLiteral("Kernel Version 3.0.0 Beta"));
        // The heading is matched exactly as the host writes it.
        EXPECT_EQ(about->AboutText().count(QStringLiteral(".:: Plugin Cretids ::.")), 1);
        EXPECT_TRUE(about->AboutText().contains(QStringLiteral("Test plug-in")));
        EXPECT_TRUE(
            about->AboutText().contains(QStringLiteral("Written by: <i>The test author</i>")));
        const QString shown = about->creditsView()->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral(".:: Ardovan Credits ::.")));
        // The plug-in's markup is shown as characters, not rendered.
        EXPECT_TRUE(shown.contains(QStringLiteral("<b>x</b>"))); // a plug-in's markup stays text
        EXPECT_EQ(shown.count(QStringLiteral(".:: Plugin Cretids ::.")), 1);
        EXPECT_EQ(about->creditsView()->contextMenuPolicy(), Qt::NoContextMenu);
        about->show();
        keep(about->grab(), "about.png");
        QTest::mouseClick(about->okButton(), Qt::LeftButton);
        // The OK click closes the box, and the host's pointer to it returns to null.
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.host().aboutBox() == nullptr; }, 2000));
    }
    // Credits outside an opening go nowhere.
    other.broadcast(hub::HubCreditsAdd, 5, hub::HubAddressCore, QStringLiteral("x"),
                    QVariantList{QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("c"),
                                 QStringLiteral("x")});
}

TEST(AboutBox, SystemInfoStartsAKnownProgramOrSaysItIsUnavailable) {
    TestHost t;
    t.writePluginList("");
    ASSERT_EQ(t.start(), frmArdovan::StartResult::Running);
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // PATH holds only the empty temporary folder, so no system-information program can be found.
    qputenv("PATH", QFile::encodeName(bin.path()));
    {
        testsupport::PromptRecorder prompts;
        auto* about = new ardovan::frmAbout(t.host());
        QTest::mouseClick(about->sysInfoButton(), Qt::LeftButton);
        // The button shows exactly one prompt saying the information is unavailable, and the box
        // closes.
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_EQ(prompts.asked()[0].text,
                  QStringLiteral("System Information Is Unavailable At This Time"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.host().aboutBox() == nullptr; }, 2000));
    }
    {
        const QString marker = bin.path() + QStringLiteral("/started");
        QFile tool(bin.path() + QStringLiteral("/hardinfo"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n/usr/bin/touch '" + QFile::encodeName(marker) + "'\n");
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        testsupport::PromptRecorder prompts;
        auto* about = new ardovan::frmAbout(t.host());
        // Called directly instead of through the button; no prompt may appear when a tool is
        // found.
        about->StartSysInfo();
        EXPECT_TRUE(prompts.asked().empty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
        about->close();
    }
    // Puts back the PATH saved at the start.
    qputenv("PATH", path);
}

TEST(Popups, APopupWhoseTimeRunsOutWhileItsClickIsHandledGoesQuietly) {
    // The plug-in answers the click with a modal box and the user takes longer than the popup's
    // display time: the popup closes meanwhile, and the click that is still being handled must
    // not touch it afterwards.
    PopupHost h;
    // Display times shrink to about 50 ms, far less than the 500 ms the click handler takes.
    h.t.host().setTimerScale(0.01); // 5 s become 50 ms
    bool handled = false;
    QObject::connect(&h.msgHost().popups(), &platform::ui::ToastManager::clicked, [&] {
        // A nested event loop runs for 500 ms, during which the popup's timer fires.
        QEventLoop modal;
        QTimer::singleShot(500, &modal, &QEventLoop::quit);
        modal.exec();
        handled = true;
    });
    h.msgHost().Display(QStringLiteral("t"), QStringLiteral("c"), 0, QPixmap(),
                        QStringLiteral("3|k"), 0, true, false);
    ASSERT_EQ(h.popups().size(), 1);
    QPointer<platform::ui::ToastPopup> popup = h.popups().first();
    QTest::mousePress(popup.data(), Qt::LeftButton);
    // mousePress returns only after the handler's nested loop has ended.
    EXPECT_TRUE(handled);
    // The guarded pointer turns null once the popup has been deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, 2000));
}

// The role of this binary run again on a desktop with a notification area (trayer at the bottom
// right, reserving no strip of the screen): the host's tray icon docks there, a sticky popup and
// four that go after their time are shown; it prints the icon, the screen's available area, the
// popups, and how many are left once the four had their time.
TEST(Popups, OnADesktopRole) {
    if (TestDesktop::role() != QLatin1String("popups"))
        GTEST_SKIP() << "only on the desktop of BesideTheNotificationAreaAndGoneAfterTheirTime";
    PopupHost h;
    // 5 s become 3 s: on a busy machine the desktop may take more than a second to show five
    // windows, and each must still be there to be measured.
    h.t.host().setTimerScale(0.6);
    ASSERT_NE(h.t.main().m_frmSysTray(), nullptr);
    platform::ui::TrayIcon* icon = h.t.main().m_frmSysTray()->trayIcon();
    ASSERT_EQ(icon->backend(), platform::ui::TrayIcon::Backend::System);
    // The icon has no geometry until the notification area has docked it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !icon->geometry().isEmpty(); }, 10000));
    // The sticky popup; the four that follow close after their time.
    h.msgHost().Display(QStringLiteral("You have 1 new message(s)"), QStringLiteral("New message"),
                        0, QPixmap(), QStringLiteral("mail"), 2, true, true);
    for (int i = 0; i < 4; ++i)
        h.msgHost().Display(QStringLiteral("bob: hi"), QStringLiteral("Chat"), 0, QPixmap(),
                            QString(), 0, false, false);
    // Four of them close after their time, whatever this run is doing then: they are held
    // guarded, as the host holds them.
    QList<QPointer<platform::ui::ToastPopup>> shown;
    // Copied into guarded pointers, since popups may close while the waits below run.
    for (platform::ui::ToastPopup* p : h.popups())
        shown << p;
    ASSERT_EQ(shown.size(), 5);
    for (const QPointer<platform::ui::ToastPopup>& p : shown)
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !p || (p->windowHandle() && p->windowHandle()->isExposed()); }));
    std::printf("icon %s\n", qPrintable(TestDesktop::rectText(icon->geometry())));
    std::printf("area %s\n", qPrintable(TestDesktop::rectText(
                                 QGuiApplication::primaryScreen()->availableGeometry())));
    for (const QPointer<platform::ui::ToastPopup>& p : shown) {
        // Popups that closed during the waits print nothing, so the parsing test would then see
        // fewer than five.
        if (p)
            std::printf("popup %s\n", qPrintable(TestDesktop::rectText(p->frameGeometry())));
    }
    // The wait's result is not checked here; the count printed next is checked by the parsing
    // test.
    testsupport::waitUntil([&] { return h.popups().size() == 1; }, 10000);
    std::printf("left %d\n", int(h.popups().size()));
    // The output is flushed so the parent test receives every line.
    std::fflush(stdout);
}

TEST(Popups, BesideTheNotificationAreaAndGoneAfterTheirTime) {
    // Skipped when the programs the test desktop needs are not installed.
    const QString missing = TestDesktop::missingPrograms(true);
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    TestDesktop::Options options;
    options.tray = true;
    TestDesktop desktop(options);
    ASSERT_TRUE(desktop.isRunning()) << desktop.errorString().toStdString();
    QString failure;
    // Runs this binary again on the new desktop, limited to Popups.OnADesktopRole, and collects
    // what it printed.
    const QByteArray output = desktop.runRole(QStringLiteral("Popups.OnADesktopRole"),
                                              QStringLiteral("popups"), &failure);
    ASSERT_FALSE(output.isEmpty()) << failure.toStdString();
    QRect icon, area;
    QList<QRect> popups;
    // -1 stays if no left line was printed, which then fails the final check.
    int left = -1;
    for (const QByteArray& line : output.split('\n')) {
        const QString text = QString::fromLatin1(line);
        // Everything after the first blank: the rectangle text, or the count.
        const QString rest = text.section(QLatin1Char(' '), 1);
        if (text.startsWith(QLatin1String("icon ")))
            icon = TestDesktop::rectFrom(rest);
        else if (text.startsWith(QLatin1String("area ")))
            area = TestDesktop::rectFrom(rest);
        else if (text.startsWith(QLatin1String("popup ")))
            popups << TestDesktop::rectFrom(rest);
        else if (text.startsWith(QLatin1String("left ")))
            left = rest.toInt();
    }
    ASSERT_EQ(popups.size(), 5) << output.toStdString();
    ASSERT_FALSE(icon.isEmpty());
    // trayer's panel along the bottom: its top edge stays where it is whatever icons it holds.
    const int trayTop = desktop.trayArea().top();
    for (const QRect& popup : popups) {
        EXPECT_TRUE(area.contains(popup)) << TestDesktop::rectText(popup).toStdString();
        EXPECT_FALSE(popup.intersects(icon)) << TestDesktop::rectText(popup).toStdString();
        EXPECT_LT(popup.bottom(), trayTop) << TestDesktop::rectText(popup).toStdString();
    }
    // Stacked one above the other, at the right.
    for (int i = 1; i < popups.size(); ++i)
        EXPECT_LT(popups[i].bottom(), popups[i - 1].top());
    // The oldest popup sits within 20 px of the available area's right edge.
    EXPECT_GT(popups[0].right(), area.right() - 20);
    // The four that are not sticky went after their time; the sticky one stays until clicked.
    EXPECT_EQ(left, 1);
}
