#include "host/shell/DefaultHostWindows.h"

#include "host/plugins/frmPlugins.h"
#include "host/popups/frmAbout.h"
#include "host/core/HostContext.h"
#include "host/shell/PendingWindow.h"
#include "host/core/UnexpectedError.h"
#include "host/shell/frmArdovan.h"

namespace ardovan {

DefaultHostWindows::DefaultHostWindows(HostContext& host) : m_host(host), m_settingsHost(host) {}

DefaultHostWindows::~DefaultHostWindows() {
    for (const QPointer<QWidget>& w : std::as_const(m_pending))
        delete w.data();
    delete m_extras.data();
    delete m_accessPoints.data();
    frmSettings::closeNow(m_settings);
    delete m_panel.data();
}

void DefaultHostWindows::showPending(const QString& caption, const QString& what) {
    QPointer<QWidget>& slot = m_pending[caption];
    if (!slot)
        slot = new PendingWindow(caption, what);
    slot->show();
    slot->raise();
    slot->activateWindow();
}

frmPlugins* DefaultHostWindows::extrasManager() {
    if (!m_extras) {
        PluginHostLinks links;
        links.refreshMenus = [this] {
            if (frmArdovan* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
                main->RefreshMenus();
        };
        links.refreshPanel = [this] { refreshPanelList(); };
        links.terminateHost = [this] {
            if (frmArdovan* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
                main->TerminateHost();
        };
        m_extras = new frmPlugins(m_host.plugins(), links);
        m_extras->setAttribute(Qt::WA_DeleteOnClose);
    }
    return m_extras;
}

void DefaultHostWindows::showExtrasManager(bool giveFocus) {
    frmPlugins* w = extrasManager();
    w->show();
    w->raise();
    w->activateWindow();
    if (giveFocus)
        w->setFocus();
}

bool DefaultHostWindows::installPackage(const QString& path, bool silent) {
    return extrasManager()->Install(path, silent) == PackageInstaller::Result::Installed;
}

bool DefaultHostWindows::installGroup(const QString& path, bool silent) {
    QString error;
    // A group file that cannot be read is the caller's failure, as the start-up reports it.
    if (!extrasManager()->InstallGroup(path, silent, &error))
        throw HostError{ErrFileNotFound, error};
    return true;
}

void DefaultHostWindows::loadPanel() {
    // Loaded hidden; it builds its list of components as it loads.
    if (!m_panel)
        m_panel = new frmUI;
}

void DefaultHostWindows::showPanel() {
    loadPanel();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
}

void DefaultHostWindows::resetPanel() {
    if (m_panel)
        m_panel->Reset();
}

void DefaultHostWindows::refreshPanelList() {
    if (m_panel)
        m_panel->RefreshList();
}

void DefaultHostWindows::showSettings() {
    frmSettings::showOrRaise(m_settings, m_settingsHost);
}

void DefaultHostWindows::closeSettings() {
    frmSettings::closeNow(m_settings);
}

void DefaultHostWindows::showAbout() {
    frmAbout* box = qobject_cast<frmAbout*>(m_host.aboutBox());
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
    // A window closed during its check is on its way out; the user gets a fresh one.
    if (m_accessPoints && !m_accessPoints->isClosing()) {
        m_accessPoints->show();
        m_accessPoints->raise();
        m_accessPoints->activateWindow();
        return;
    }
    m_accessPoints = new nodecheckForm1(m_host);
    m_accessPoints->Form_Load();
}

void DefaultHostWindows::showMap() {
    showPending(QStringLiteral("Map"),
                QStringLiteral("The map of the city's wireless network will open here."));
}

} // namespace ardovan
