#pragma once

#include "host/core/HostWindows.h"

#include "host/panel/frmUI.h"
#include "host/shell/HostSettingsBridge.h"
#include "host/settings/frmSettings.h"

#include <functional>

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
    // The open network tool windows (null when closed), for tests.
    QWidget* connectionsWindow() const { return m_netstat; }
    QWidget* ipTableWindow() const { return m_ipTable; }
    QWidget* converterWindow() const { return m_converter; }
    QWidget* pingerWindow() const { return m_pinger; }
    QWidget* mapWindow() const { return m_map; }
    // The open stand-in windows, by caption (for tests).
    QWidget* pending(const QString& caption) const { return m_pending.value(caption).data(); }

private:
    void showPending(const QString& caption, const QString& what);
    // The Extras Manager, loaded (not shown) on first use.
    frmPlugins* extrasManager();
    // Shows a tool window, creating it when it is not open; closing it unloads it.
    void showTool(QPointer<QWidget>& slot, const std::function<QWidget*()>& create);

    HostContext& m_host;
    HostSettingsBridge m_settingsHost;
    QPointer<frmSettings> m_settings;
    QPointer<frmUI> m_panel;
    QHash<QString, QPointer<QWidget>> m_pending;
    QPointer<frmPlugins> m_extras;
    QPointer<QWidget> m_netstat;
    QPointer<QWidget> m_ipTable;
    QPointer<QWidget> m_converter;
    QPointer<QWidget> m_pinger;
    QPointer<QWidget> m_map;
};

} // namespace ardovan
