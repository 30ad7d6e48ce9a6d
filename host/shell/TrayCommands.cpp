/*
 * Carries out tray menu choices. dispatch picks a group from the hundreds of the command id: mail,
 * bookmarks, help, the exit group, net tools, the access-point and map windows, the extras manager
 * and settings. Any other id of 100 or more goes to the plug-ins as a hub menu-click broadcast.
 * Links open through the desktop, and a warning box appears when one does not open.
 */
#include "host/shell/TrayCommands.h"

#include "host/core/HostContext.h"
#include "host/shell/frmArdovan.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/Prompts.h"

#include <exception>

#include <QCoreApplication>

namespace ardovan {

namespace hub = platform::hub;

void TrayCommands::dispatch(int index, const QString& key, qint32 id) {
    // An index of 0 or below means no item was chosen.
    if (index <= 0)
        return;
    // Integer division keeps only the group: id 1203 gives 1200, the exit group. Id 57 gives 0 and
    // reaches default, where id / 100 is 0, so nothing happens.
    switch ((id / 100) * 100) {
    case 300:
        EmailCommand(id);
        break;
    case 400:
        BookmarkCommand(key);
        break;
    case 1100:
        HelpCommand(id);
        break;
    case 1200:
        CloseGroupCommand(id);
        break;
    case 1300:
        NetToolsCommand(id);
        break;
    case 1400:
        CityCommand(id);
        break;
    case 1500:
        m_host.windows().showExtrasManager(false);
        break;
    case 1600:
        m_host.windows().showSettings();
        break;
    default:
        // For ids outside the groups above, the hub helpers split the id into plug-in and item
        // numbers, and the click is sent from "Core" to every address. Without a hub the choice is
        // dropped.
        if (id / 100 > 0 && m_host.MsgDB()) {
            const qint32 k = hub::MenuItemPlugin(id);
            const qint32 item = hub::MenuItemNumber(id);
            m_host.MsgDB()->broadcast(hub::HubMenuClick, hub::HubAddressAll, k,
                                      QStringLiteral("Core"), QVariant(item), QVariant(qint16(0)));
        }
        break;
    }
}

void TrayCommands::openLink(const QString& target) {
    if (m_host.services().openShellTarget(target))
        return;
    // A menu item that does nothing leaves the user guessing: say which link failed and why it
    // usually does (no program of the desktop opens such links).
    const bool mail = target.trimmed().startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    platform::ui::Prompts::message(
        QStringLiteral("Ardovan could not open %1\r\nThis desktop has no %2 set up to open it "
                       "(the desktop's opener, xdg-open, is in the package xdg-utils).")
            .arg(target, mail ? QStringLiteral("mail program") : QStringLiteral("web browser")),
        QStringLiteral("Ardovan"), platform::ui::PromptIcon::Warning);
}

void TrayCommands::EmailCommand(qint32 id) {
    if (id == 302)
        openLink(QStringLiteral("mailto:"));
}

void TrayCommands::BookmarkCommand(const QString& key) {
    if (key.toLower().contains(QLatin1String("http://")))
        openLink(key);
}

void TrayCommands::HelpCommand(qint32 id) {
    switch (id) {
    case 1101:
        QCoreApplication::processEvents();
        break;
    case 1102:
        QCoreApplication::processEvents();
        m_host.windows().showAbout();
        break;
    case 1103:
        openLink(internetPage());
        break;
    case 1104:
        openLink(wirelessPage());
        break;
    case 1105:
        openLink(feedbackLink());
        break;
    default:
        break;
    }
}

void TrayCommands::CloseGroupCommand(qint32 id) {
    using namespace platform::ui;
    switch (id) {
    case 1201: {
        // The question names the desktop's edition; only a Yes answer powers off.
        const QString question = QStringLiteral("Are you sure you want to exit\r\n") +
                                 m_host.services().editionName() + QLatin1Char('?');
        if (Prompts::message(question, QStringLiteral("Ardovan"), PromptIcon::Question,
                             PromptButtons::YesNo) == PromptAnswer::Yes)
            m_host.services().shutdownSystem();
        break;
    }
    case 1202:
        m_host.services().minimizeAll();
        break;
    case 1203:
        // Other programs' windows are closed before the host ends. So 1203 ends everything, while
        // 1204 ends only the host.
        m_host.services().closeOtherWindows();
        if (auto* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
            main->TerminateHost();
        break;
    case 1204:
        if (auto* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
            main->TerminateHost();
        break;
    default: // 1205: the menu is closed already
        break;
    }
}

void TrayCommands::NetToolsCommand(qint32 id) {
    switch (id) {
    case 1301:
        m_host.windows().showConnections();
        break;
    case 1302:
        m_host.windows().showIpTable();
        break;
    case 1304:
        m_host.windows().showChannelConverter();
        break;
    case 1305:
        m_host.windows().showLinkQuality();
        break;
    default:
        break;
    }
}

void TrayCommands::CityCommand(qint32 id) {
    if (id == 1401) {
        // A checker that fails to open is not worth a message.
        try {
            // Only std::exception is caught here; the map window in the 1402 branch has no such
            // guard.
            m_host.windows().showAccessPoints();
        } catch (const std::exception& e) {
            qWarning("ardovan: the access-point checker did not open: %s", e.what());
        }
    } else if (id == 1402) {
        m_host.windows().showMap();
    }
}

} // namespace ardovan
