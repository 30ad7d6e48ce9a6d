// The messenger's windows that are loaded once and shown again for each new request: shown
// again while the member has them minimised, they come back in sight; "shown" alone would leave
// them on the taskbar, the request unanswered (a channel left unjoined, a send never chosen).
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerServices.h"
#include "messenger/mail/frmAnnounce.h"
#include "messenger/mail/frmAnnouncements.h"
#include "messenger/mail/frmSelectUser.h"
#include "messenger/main/AnnouncementWindows.h"
#include "messenger/main/FileTransferWindows.h"
#include "messenger/panels/UsersPanel.h"
#include "messenger/panels/frmChanKey.h"
#include "messenger/panels/frmWhois.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using namespace telvora;

namespace {

template <typename T> T* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w))
            return found;
    return nullptr;
}

} // namespace

TEST(WindowsShownAgain, AMinimisedWindowComesBackForTheNextRequest) {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    ctx.ensureFolders();
    installFileTransfer(ctx);
    installAnnouncementWindows(ctx);
    MessengerServices& services = ctx.services();
    QObject owner;
    frmChanKey* chanKey = new frmChanKey(ctx, [](const QString&) {});
    UsersPanel users(ctx);
    int whoisCount = 0;

    const struct {
        const char* what;
        std::function<QWidget*()> request; // makes the request, gives the window that answers
    } rows[] = {
        // The next keyed channel refills the key prompt.
        {"channel key",
         [&] {
             chanKey->ExecList(QStringLiteral("#a|"));
             return chanKey;
         }},
        {"new channel",
         [&] {
             chanKey->JoinNew();
             return chanKey;
         }},
        {"send file to a nick",
         [&] {
             MessengerServices::run(services.SendFile, QStringLiteral("bob"), QString(), false,
                                    false);
             return ctx.sendFileSlot().data();
         }},
        {"send file dialog",
         [&] {
             MessengerServices::run(services.showSendFileDialog);
             return ctx.sendFileSlot().data();
         }},
        {"user picker",
         [&]() -> QWidget* {
             frmSelectUser& picker = frmSelectUser::instance(ctx, nullptr);
             picker.Display(&owner);
             return &picker;
         }},
        // The member's "Info" on the next user fills the one information window.
        {"user details",
         [&]() -> QWidget* {
             const QString nick = QStringLiteral("user%1").arg(++whoisCount);
             users.IRCServ1_WhoisReply({QStringLiteral("~u"), QStringLiteral("h")}, nick);
             EXPECT_EQ(users.whois()->nick(), nick);
             return users.whois();
         }},
        {"announcements",
         [&]() -> QWidget* {
             MessengerServices::run(services.showAnnouncementList);
             return topLevel<frmAnnouncements>();
         }},
        {"announcement editor",
         [&]() -> QWidget* {
             MessengerServices::run(services.showAnnouncementEditor);
             return topLevel<frmAnnounce>();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QPointer<QWidget> window = row.request();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        EXPECT_EQ(row.request(), window.data());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
    }
    MessengerServices::run(services.unloadAnnouncements);
    delete ctx.sendFileSlot().data();
    if (frmSelectUser* picker = frmSelectUser::current())
        delete picker;
    delete chanKey;
}
