#pragma once

#include "host/core/HostWindows.h"

#include "host/apcheck/nodecheckForm1.h"
#include "host/panel/frmUI.h"
#include "host/shell/HostSettingsBridge.h"
#include "host/settings/frmSettings.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ardovan {

class HostContext;
class frmPlugins;

// The host's windows as this build has them. Where a window is not part of this build yet, a
// small window says what will open there.
class DefaultHostWindows : public HostWindows {
public:
    explicit DefaultHostWindows(HostContext& host);
    ~DefaultHostWindows() override;

    void showExtrasManager(bool giveFocus) override;
    bool installPackage(const QString& path, bool silent) override;
    bool installGroup(const QString& path, bool silent) override;
    void loadPanel() override;
    void showPanel() override;
    void resetPanel() override;
    void refreshPanelList() override;
    void showSettings() override;
    void closeSettings() override;
    void showAbout() override;
    void showConnections() override;
    void showIpTable() override;
    void showChannelConverter() override;
    void showLinkQuality() override;
    void showAccessPoints() override;
    void showMap() override;

    frmSettings* settingsWindow() const { return m_settings; }
    frmUI* panel() const { return m_panel; }
    nodecheckForm1* accessPoints() const { return m_accessPoints; }
    // The open stand-in windows, by caption (for tests).
    QWidget* pending(const QString& caption) const { return m_pending.value(caption).data(); }

private:
    void showPending(const QString& caption, const QString& what);
    // The Extras Manager, loaded (not shown) on first use.
    frmPlugins* extrasManager();

    HostContext& m_host;
    HostSettingsBridge m_settingsHost;
    QPointer<frmSettings> m_settings;
    QPointer<frmUI> m_panel;
    QHash<QString, QPointer<QWidget>> m_pending;
    QPointer<frmPlugins> m_extras;
    QPointer<nodecheckForm1> m_accessPoints;
};

} // namespace ardovan
