#include "messenger/main/MessengerWindows.h"

#include <functional>
#include <typeinfo>

#include "messenger/chat/frmChanChat.h"
#include "messenger/chat/frmPM.h"
#include "messenger/chat/frmPopup.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/AnnounceExchange.h"
#include "messenger/mail/MailTransport.h"
#include "messenger/main/AnnouncementWindows.h"
#include "messenger/main/FileTransferWindows.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MailWindows.h"
#include "messenger/panels/UserList.h"
#include "messenger/panels/UsersPanel.h"

namespace telvora {

Form1* mainWindow(MessengerContext& context) {
    return static_cast<Form1*>(context.mainWindowSlot().data());
}

namespace {

// The friends, the WHO reply's nicks and the message of the day, as the core and the mail
// windows reach them.
void installUserServices(MessengerContext& context) {
    MessengerServices& services = context.services();
    // An entry somebody filled already (another part's, a test's) is kept.
    const auto fill = [](auto& entry, auto service) {
        if (!entry)
            entry = std::move(service);
    };
    fill(services.LoadFriends, [&context] {
        // The friends list lives on the main window: it is there first.
        loadMainWindow(context);
        context.friends().LoadFriends();
    });
    fill(services.FriendNicks, [&context] { return context.friends().FriendNicks; });
    fill(services.WhoUserList, [&context] {
        Form1* main = mainWindow(context);
        return main ? main->usersPanel().UserList() : QString();
    });
    fill(services.DisplayMOTD, [&context](const QString& text) {
        if (Form1* main = mainWindow(context))
            main->DisplayMOTD(text);
    });
}

} // namespace

Form1& loadMainWindow(MessengerContext& context) {
    if (!context.mainWindowSlot()) {
        auto* window = new Form1(context);
        context.mainWindowSlot() = window;
        attachMailPanel(context, *window);
        // The chat windows send through whichever main window is loaded.
        context.services().SendPM = [&context](const QString& Target, const QString& Text,
                                               bool IsSpecial) {
            if (Form1* main = mainWindow(context))
                main->SendPM(Target, Text, IsSpecial);
        };
        context.services().SendIRC = [&context](const QString& Line) {
            if (Form1* main = mainWindow(context))
                main->SendIRC(Line);
        };
        installUserServices(context);
        window->Form_Load();
    }
    return *mainWindow(context);
}

void unloadMainWindow(MessengerContext& context) {
    Form1* window = mainWindow(context);
    if (!window)
        return;
    context.mainWindowSlot() = nullptr;
    context.retireWindow(window);
    window->unload();
}

frmPopup* windowBar(MessengerContext& context) {
    return static_cast<frmPopup*>(context.windowBarSlot().data());
}

void showWindowBar(MessengerContext& context) {
    if (!context.windowBarSlot()) {
        auto* bar = new frmPopup(context);
        bar->setTimerScale(context.timerScale());
        context.windowBarSlot() = bar;
    }
    windowBar(context)->show();
}

MailTransport* mailTransport(MessengerContext& context) {
    return dynamic_cast<MailTransport*>(&context.mailManager());
}

void installMailTransport(MessengerContext& context) {
    // Once per messenger: the start routine runs again at every menu rebuild, and the exchange
    // keeps its state across them.
    if (mailTransport(context))
        return;
    auto transport = std::make_unique<MailTransport>(context);
    MailTransport* t = transport.get();
    t->setTimerScale(context.timerScale());
    t->sendToBot = [&context](const QString& text) {
        if (Form1* main = mainWindow(context))
            main->IRCServ1().SendText(modDeclerations::ServiceNick(), text, true);
    };
    t->setCheckPeriod = [&context](int milliseconds) {
        if (Form1* main = mainWindow(context))
            main->setMailCheckPeriod(milliseconds);
    };
    context.services().mailTimerTick = [t] { t->tmMailRefresh_Timer(); };
    context.setMailManager(std::move(transport));
}

void installAnnounceExchange(MessengerContext& context) {
    // Once per messenger; a manager somebody else put in place (a test's) is kept.
    if (typeid(context.announceManager()) != typeid(modAnnounceManager))
        return;
    auto exchange = std::make_unique<AnnounceExchange>(context);
    exchange->sendToBot = [&context](const QString& text) {
        if (Form1* main = mainWindow(context))
            main->IRCServ1().SendText(modDeclerations::ServiceNick(), text, true);
    };
    context.setAnnounceManager(std::move(exchange));
}

void StartMessenger(MessengerContext& context) {
    modDeclerations& g = context.globals();
    SettingsStore& settings = context.settings();
    // Each step runs whatever became of the ones before it: a failing one goes to the error
    // trap (Retry runs it again, Ignore and Abort go on with the next), so the messenger comes
    // up without that part rather than half way.
    const auto step = [&context](const std::function<void()>& statement) {
        TrapScope trap(context.errorTrap(), QStringLiteral("StartMessenger"));
        trap.step(statement);
    };

    step([&] {
        g.setStartColours();
        g.ReconnectNeeded = true;
    });
    step([&] {
        g.takeServerEntry(
            ServerList::load(settings).selected(settings),
            settings.ReadSetting(QStringLiteral("Settings"), QStringLiteral("Nickname"),
                                 QStringLiteral("tqIRCUser")),
            settings.ReadSetting(QStringLiteral("Settings"), QStringLiteral("RealName"),
                                 QStringLiteral("Default.Unsetted")));
    });
    // Each file belongs to the operation that opened it and is closed by it; here the folders
    // are only made sure of.
    step([&] { context.ensureFolders(); });
    step([&] {
        g.MailInterval = modMailManager::mailInterval(settings);
        g.SendMailID = settingToInt32(settings.readNumber(
            QStringLiteral("Information"), QStringLiteral("SendMailID"), QStringLiteral("0")));
        g.SendQueue = settings.ReadSetting(QStringLiteral("Incompleted"),
                                           QStringLiteral("SendQueue"), QString());
        g.AnnID = settingToInt32(settings.readNumber(QStringLiteral("Information"),
                                                     QStringLiteral("AnnID"), QStringLiteral("0")));
    });
    step([&] { context.nickDecode().LoadPerflixes(); });
    step([&] { context.emotions().LoadEmotions(context.path(modEmotions::fileName())); });
    step([&] { context.pluginManager().ReloadPlugins(); });

    step([&] { installMailTransport(context); });
    step([&] { installAnnounceExchange(context); });
    step([&] { installMailWindows(context); });
    step([&] { installFileTransfer(context); });
    step([&] { installAnnouncementWindows(context); });
    step([&] { frmPM::installFactory(context, frmPM::messengerLinks(context)); });
    step([&] { frmChanChat::installFactory(context, frmChanChat::messengerLinks(context)); });
    step([&] { UserList::installFactory(context); });
    step([&] { showWindowBar(context); });
    step([&] { loadMainWindow(context); });
    step([&] { MessengerServices::run(context.services().LoadFriends); });

    g.MessengerStarted = true;
}

} // namespace telvora
