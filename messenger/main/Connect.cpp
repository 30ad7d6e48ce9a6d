/*
 * Connects the hub to the messenger. Init stores the plugin ID, subscribes to the hub's
 * broadcasts, registers the encryption add-on, then creates the folders and the file receiver.
 * Each broadcast addressed to this plugin or to everyone is sorted by MsgID into menu, settings,
 * credits, popup and IRC requests, and any error in one request ends it silently. Class_Terminate
 * runs at most once, from HubShutdown or the destructor, and quits IRC before unloading the
 * windows.
 */
#include "messenger/main/Connect.h"

#include <QPixmap>
#include <QVariantList>

#include "messenger/chat/plg_Encrypt.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/main/FileTransferWindows.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerIcons.h"
#include "messenger/core/MessengerInfo.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace hub = platform::hub;

namespace {

// A request's text parameter. Anything but text (or a missing element) fails the request, which
// then sends nothing.
QString textParam(const QVariant& value) {
    // The type must be exactly QString: a number or a byte array fails even if it could convert to
    // text.
    if (value.metaType().id() != QMetaType::QString)
        throw MessengerError(13, QStringLiteral("Type mismatch"));
    return value.toString();
}

QString textParam(const QVariant& parameters, int index) {
    return textParam(platform::hubParam(parameters, index));
}

// HubMenuClick names the clicked item by its number; only item 1 is ours.
bool isItemOne(const QVariant& parameters) {
    // A list can never name a single item, so the click is ignored.
    if (parameters.metaType().id() == QMetaType::QVariantList ||
        parameters.metaType().id() == QMetaType::QStringList)
        return false;
    bool ok = false;
    // Text "1", integer 1 and double 1.0 all give true; "1.5", 2 or text that is not a number give
    // false.
    const double number = parameters.toDouble(&ok);
    return ok && number == 1.0;
}

} // namespace

Connect::Connect(std::shared_ptr<MessengerContext> context, QObject* parent)
    : QObject(parent),
      m_context(context ? std::move(context) : std::make_shared<MessengerContext>()) {}

Connect::~Connect() {
    // After HubShutdown has already terminated, the guard in Class_Terminate makes this call do
    // nothing.
    Class_Terminate();
    plg_Encrypt::unregisterClass();
}

void Connect::Init(QObject* DB, qint32 ID) {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("Init"));
    modDeclerations& g = m_context->globals();
    trap.step([&] { g.PluginID = ID; });
    trap.step([&] {
        auto* hubObject = qobject_cast<platform::Hub*>(DB);
        if (!hubObject)
            throw MessengerError(13, QStringLiteral("Type mismatch"));
        // Calling Init again drops the old hub first, so no hub delivers the same message twice.
        if (m_dMsgDB)
            disconnect(m_dMsgDB, nullptr, this, nullptr);
        m_dMsgDB = hubObject;
        // Direct connection runs the handler inside the hub's emit, while the message reference it
        // passes is still valid.
        connect(hubObject, &platform::Hub::MessageBroadcasted, this,
                &Connect::dMsgDB_MessageBroadcasted, Qt::DirectConnection);
    });
    trap.step([&] { g.HubDB = m_dMsgDB; });
    // The messenger's own add-on is created by its ProgID inside the chat windows.
    trap.step([&] {
        MessengerContext* ctx = m_context.get();
        // The lambda reads MyNick on every call, so a later change of nick is seen.
        plg_Encrypt::registerClass(*ctx, [ctx] { return ctx->globals().MyNick; });
    });
    // The receiver stores into Received/, so the folders come first.
    trap.step([&] { m_context->ensureFolders(); });
    trap.step([&] { installFileTransfer(*m_context); });
    trap.step([&] { MessengerServices::run(m_context->services().loadFileReceiver); });
}

void Connect::StartMessenger() {
    telvora::StartMessenger(*m_context);
}

void Connect::dMsgDB_MessageBroadcasted(platform::HubMessage& message) {
    runSilently(QStringLiteral("dMsgDB_MessageBroadcasted"), [&] {
        modDeclerations& g = m_context->globals();
        // Messages for other plugins are skipped before anything else is done.
        if (message.DstID != g.PluginID && message.DstID != hub::HubAddressAll)
            return;
        // The loaded main window and its IRC control; a request while none is loaded fails.
        const auto form1 = [this]() -> Form1& {
            Form1* window = mainWindow(*m_context);
            if (!window)
                throw MessengerError(91, QStringLiteral("Object variable not set"));
            return *window;
        };
        const auto irc = [&form1]() -> IRCServ& { return form1().IRCServ1(); };
        const QVariant& p = message.Parameters;
        switch (message.MsgID) {
        case hub::HubMenuRequest:
            g.broadcast(hub::HubMenuAdd, hub::HubAddressCore,
                        QVariantList{MessengerInfo::productName(), QVariant::fromValue(qint16(1))});
            // Answering a menu request also starts the messenger.
            StartMessenger();
            break;
        case hub::HubMenuClick:
            if (!isItemOne(p))
                break;
            // A second click on a running messenger only brings its main window forward.
            if (g.MessengerStarted) {
                platform::ui::WindowFront::bringToFront(&loadMainWindow(*m_context));
            } else {
                StartMessenger();
            }
            break;
        case hub::HubSettingsRequest:
            g.broadcast(hub::HubSettingsPageAdd, hub::HubAddressSettings,
                        QVariantList{QStringLiteral("Vantrel.Settings"),
                                     MessengerInfo::productName(),
                                     QVariant::fromValue(MessengerIcons::ircIcon())});
            break;
        case hub::HubSettingsOK:
            LoadSettings();
            break;
        case hub::HubShutdown:
            Class_Terminate();
            break;
        case hub::HubPopupClick:
            // The popup's parameter is used as the mail's file name; the viewer checks that name
            // before opening anything.
            MessengerServices::run(m_context->services().DisplayMail, p.toString());
            break;
        case hub::HubCreditsRequest:
            g.broadcast(hub::HubCreditsAdd, hub::HubAddressCore,
                        QVariantList{MessengerInfo::productName(), MessengerInfo::creditsAuthor(),
                                     MessengerInfo::creditsCopyright(), QString()});
            break;
        case hub::HubIRCSendSysCommand: {
            // The command takes an underscore in front and a blank before its argument: parameters
            // ("JOIN", "abc") send "_JOIN abc" to the system channel.
            const QString text =
                QLatin1Char('_') + textParam(p, 0) + QLatin1Char(' ') + textParam(p, 1);
            irc().SendText(g.SysChannel, text, true);
            break;
        }
        case hub::HubIRCSendUserCommand: {
            // Here the target nick is element 1, while the command and its argument are elements 0
            // and 2.
            const QString nick = textParam(p, 1);
            const QString text =
                QLatin1Char('_') + textParam(p, 0) + QLatin1Char(' ') + textParam(p, 2);
            irc().SendText(nick, text, true);
            break;
        }
        case hub::HubIRCSendText: {
            const QString target = textParam(p, 0);
            const QString text = textParam(p, 1);
            irc().SendText(target, text, false);
            break;
        }
        case hub::HubIRCSendRaw:
            // As the windows send theirs: a PART leaves the channel for good.
            form1().SendIRC(textParam(p));
            break;
        default:
            break;
        }
    });
}

void Connect::LoadSettings() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("LoadSettings"));
    modDeclerations& g = m_context->globals();
    trap.step([&] {
        Form1* window = mainWindow(*m_context);
        // The connection is dropped only when the settings change needs a reconnect and a main
        // window exists.
        if (g.ReconnectNeeded && window)
            window->IRCServ1().Disconnect(QStringLiteral("Reconfiguring settings"));
    });
    trap.step([&] {
        if (Form1* window = mainWindow(*m_context))
            window->RefreshSettings();
    });
    trap.step([&] { StartMessenger(); });
    // This runs after StartMessenger, so a main window exists to reconnect.
    trap.step([&] { loadMainWindow(*m_context).Reconnect(); });
}

void Connect::Class_Terminate() {
    // The flag is set before any work, so a call made during termination returns at once.
    if (m_terminated)
        return;
    m_terminated = true;
    QString quitText;
    runSilently(QStringLiteral("Class_Terminate"), [&] {
        quitText = m_context->settings().ReadSetting(QStringLiteral("Settings"),
                                                     QStringLiteral("QuitMsg"), QString());
    });
    // An empty setting, or one that failed to read, gives the default quit text.
    if (quitText.isEmpty())
        quitText = QStringLiteral("Bye bye!");
    runSilently(QStringLiteral("Class_Terminate"), [&] {
        // Disconnecting comes before unloading the main window, because the IRC control belongs to
        // that window.
        if (Form1* window = mainWindow(*m_context))
            window->IRCServ1().Disconnect(quitText);
    });
    runSilently(QStringLiteral("Class_Terminate"), [&] { unloadMainWindow(*m_context); });
    runSilently(QStringLiteral("Class_Terminate"),
                [&] { MessengerServices::run(m_context->services().unloadAnnouncements); });
    runSilently(QStringLiteral("Class_Terminate"),
                [&] { MessengerServices::run(m_context->services().unloadFileReceiver); });
}

} // namespace telvora
