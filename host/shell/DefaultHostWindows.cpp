#include "host/shell/DefaultHostWindows.h"

#include "host/popups/frmAbout.h"
#include "host/shell/HostContext.h"
#include "host/shell/PendingWindow.h"
#include "platform/ui/Prompts.h"

namespace ardovan {

DefaultHostWindows::DefaultHostWindows(HostContext& host) : m_host(host) {}

DefaultHostWindows::~DefaultHostWindows() {
    for (const QPointer<QWidget>& w : std::as_const(m_pending))
        delete w.data();
}

void DefaultHostWindows::showPending(const QString& caption, const QString& what) {
    QPointer<QWidget>& slot = m_pending[caption];
    if (!slot)
        slot = new PendingWindow(caption, what);
    slot->show();
    slot->raise();
    slot->activateWindow();
}

bool DefaultHostWindows::installUnavailable() {
    platform::ui::Prompts::message(
        QStringLiteral("Installing plug-in packages is not available in this version yet."),
        QStringLiteral("Install"), platform::ui::PromptIcon::Information);
    return false;
}

void DefaultHostWindows::showExtrasManager(bool) {
    showPending(QStringLiteral("Extras Manager"),
                QStringLiteral("The Extras Manager will list, enable, install and remove "
                               "plug-ins here."));
}

bool DefaultHostWindows::installPackage(const QString&, bool) {
    return installUnavailable();
}
bool DefaultHostWindows::installGroup(const QString&, bool) {
    return installUnavailable();
}

void DefaultHostWindows::loadPanel() {}

void DefaultHostWindows::showPanel() {
    showPending(QStringLiteral("Components"),
                QStringLiteral("The components panel will show this computer's network "
                               "configuration and the plug-ins' panels here."));
}

void DefaultHostWindows::resetPanel() {}
void DefaultHostWindows::refreshPanelList() {}

void DefaultHostWindows::showSettings() {
    showPending(QStringLiteral("Settings"),
                QStringLiteral("The settings window with the plug-ins' pages will open here."));
}

void DefaultHostWindows::showAbout() {
    frmAbout* box = m_host.aboutBox();
    if (!box)
        box = new frmAbout(m_host);
    box->show();
    box->raise();
    box->activateWindow();
}

void DefaultHostWindows::showConnections() {
    showPending(QStringLiteral("Connections"),
                QStringLiteral("The table of TCP connections will be shown here."));
}

void DefaultHostWindows::showIpTable() {
    showPending(QStringLiteral("IP table"),
                QStringLiteral("The table of this computer's IP addresses will be shown here."));
}

void DefaultHostWindows::showChannelConverter() {
    showPending(QStringLiteral("Channel/Frequency"),
                QStringLiteral("The 2.4 GHz channel and frequency converter will open here."));
}

void DefaultHostWindows::showLinkQuality() {
    showPending(QStringLiteral("Link Quality"),
                QStringLiteral("The link-quality pinger will open here."));
}

void DefaultHostWindows::showAccessPoints() {
    showPending(QStringLiteral("Access Points"),
                QStringLiteral("The access-point checker will download and ping the city's "
                               "node list here."));
}

void DefaultHostWindows::showMap() {
    showPending(QStringLiteral("Map"),
                QStringLiteral("The map of the city's wireless network will open here."));
}

} // namespace ardovan
