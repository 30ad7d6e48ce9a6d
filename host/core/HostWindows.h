#pragma once

#include <QString>

namespace ardovan {

// The windows of the host that the core and its tray menu open. Each has its own part of the
// host; the core reaches them only through this table, so tests can record what was opened.
class HostWindows {
public:
    virtual ~HostWindows() = default;

    // Extras Manager (plug-in manager) and the package installer behind it.
    virtual void showExtrasManager(bool giveFocus) = 0;
    virtual bool installPackage(const QString& path, bool silent) = 0;
    virtual bool installGroup(const QString& path, bool silent) = 0;

    // Components panel: loaded hidden at start-up, shown on a double click, reset at shutdown,
    // its plug-in list refreshed after the plug-ins changed.
    virtual void loadPanel() = 0;
    virtual void showPanel() = 0;
    virtual void resetPanel() = 0;
    virtual void refreshPanelList() = 0;

    virtual void showSettings() = 0;
    // Closes the settings window with its plug-in pages (shutdown, before plug-ins go).
    virtual void closeSettings() {}
    virtual void showAbout() = 0;

    // Network tools and the city's pages.
    virtual void showConnections() = 0;
    virtual void showIpTable() = 0;
    virtual void showChannelConverter() = 0;
    virtual void showLinkQuality() = 0;
    virtual void showAccessPoints() = 0;
    virtual void showMap() = 0;

    // The developer test forms, which only the hidden network tools form's buttons open.
    enum class DevForm {
        Ping,              // frmPing
        TraceRoute,        // frmTracert
        UserValidation,    // frmUser
        AccessPointStatus, // frmWNETStatus
        LookUp,            // arLookUp
        Values,            // Form1
    };
    virtual void showDevForm(DevForm form) = 0;
};

} // namespace ardovan
