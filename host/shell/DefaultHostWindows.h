#pragma once

#include "host/core/HostWindows.h"

#include "host/apcheck/nodecheckForm1.h"
#include "host/panel/frmUI.h"
#include "host/shell/HostSettingsBridge.h"
#include "host/settings/frmSettings.h"

#include <functional>

#include <QByteArray>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QWidget>

namespace ardovan {

class HostContext;
class frmPlugins;

// The host's windows as this build has them.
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
    void showDevForm(DevForm form) override;

    frmSettings* settingsWindow() const { return m_settings; }
    frmUI* panel() const { return m_panel; }
    nodecheckForm1* accessPoints() const { return m_accessPoints; }
    // The open network tool windows (null when closed), for tests.
    QWidget* connectionsWindow() const { return m_netstat; }
    QWidget* ipTableWindow() const { return m_ipTable; }
    QWidget* converterWindow() const { return m_converter; }
    QWidget* pingerWindow() const { return m_pinger; }
    // The map page runs as a program of its own (ardovan-map, beside this one), so the host
    // never loads the browser it needs: its process while it runs, else null.
    QProcess* mapProcess() const { return m_map; }
    // The map's program (tests: one that is missing or cannot run); empty: the one beside us.
    void setMapProgram(const QString& program) { m_mapProgram = program; }
    QWidget* devFormWindow(DevForm form) const { return m_devForms[int(form)]; }

private:
    // The Extras Manager, loaded (not shown) on first use.
    frmPlugins* extrasManager();
    // Shows a tool window, creating it when it is not open; closing it unloads it.
    void showTool(QPointer<QWidget>& slot, const std::function<QWidget*()>& create);
    QString mapProgram() const;
    // What the loader said was missing when the map's program could not run.
    static QString missingPart(const QByteArray& errors);
    // The user chose the map and it cannot come: he is told why, in a box.
    static void tellMapCannotRun(const QString& program, const QString& why);

    HostContext& m_host;
    HostSettingsBridge m_settingsHost;
    QPointer<frmSettings> m_settings;
    QPointer<frmUI> m_panel;
    QPointer<frmPlugins> m_extras;
    QPointer<nodecheckForm1> m_accessPoints;
    QPointer<QWidget> m_netstat;
    QPointer<QWidget> m_ipTable;
    QPointer<QWidget> m_converter;
    QPointer<QWidget> m_pinger;
    QPointer<QProcess> m_map;
    QString m_mapProgram;
    QPointer<QWidget> m_devForms[int(DevForm::Values) + 1];
};

} // namespace ardovan
