#pragma once

#include "host/shell/CommandLine.h"
#include "host/shell/TrayCommands.h"
#include "host/core/UnexpectedError.h"
#include "host/shell/HostIcons.h"
#include "host/shell/fSysTray.h"
#include "platform/hub/HubMessage.h"

#include <array>

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ardovan {

class HostContext;
class SingleInstance;
class WirelessProbe;
class frmMsgHost;

// The host's hidden main window: its loading is the whole start-up, its closing the one
// shutdown road. It owns the core's side of the hub, the tray and the host's timers.
class frmArdovan : public QWidget {
    Q_OBJECT
public:
    enum class StartResult {
        Running,        // the host runs; enter the event loop
        AlreadyRunning, // another instance runs; end silently
        Ended,          // an install mode finished and the host ended
        Failed,         // a start-up step failed before the tray existed; the host ended
    };

    static constexpr int ShutdownRequest = 1000; // wParam of the instance message
    static constexpr int SideStripTwips = 255;

    explicit frmArdovan(HostContext& host, QWidget* parent = nullptr);
    ~frmArdovan() override;

    StartResult Form_Load(const QString& commandLine);
    // Rebuilds the tray menu and its side strip; nothing while there is no tray.
    void RefreshMenus();
    // Ends the host through the shutdown steps.
    void TerminateHost();
    // A close request from outside (the instance message, the session ending): open boxes take
    // their safe answer, and the shutdown runs once control is back in the host's own event
    // loop, never under a modal loop whose caller the shutdown would delete.
    void requestClose();

    bool hasEnded() const { return m_ended; }
    int exitCode() const { return m_exitCode; }

    // Main-window state.
    int AnimFrame = 0;
    int IconBase = 1;
    bool LastWirelessState = true;
    int MenuHeightPixels = 0;
    bool PluginSeparatorAdded = false;
    QTimer tmrTaskAni;
    QTimer NetDetect;

    fSysTray* m_frmSysTray() const { return m_tray.data(); }
    QPixmap picSideBar() const { return m_sideBar; }
    SingleInstance* instance() const { return m_instance; }
    frmMsgHost* msgHost() const { return m_msgHost; }
    WirelessProbe* probe() const { return m_probe; }
    // The tray image now shown (1 to 8).
    int currentTrayImage() const { return m_trayImage; }

    void BuildTrayMenu(bool First);
    void SideStripDraw();
    void NetDetect_Timer();
    void tmrTaskAni_Timer();
    // Tray frame 1 to 8 (anything else is clamped), drawn on first use.
    const QIcon& trayFrame(int image);
    void showFrameAsWindowIcon();
    void m_frmSysTray_MenuClick(int index, const QString& key, qint32 id);
    void m_frmSysTray_SysTrayMouseDown(int button);
    void m_frmSysTray_SysTrayDoubleClick(int button);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void MsgDB_MessageBroadcasted(platform::HubMessage& message);
    void MsgDB_ClientTerminated(qint32 SrcID, const QString& SrcDesc);
    void probeFinished(bool online);
    void showPluginPopup(qint32 srcId, const QVariant& parameters);
    void answerPing(platform::HubMessage& message);
    void onInstanceMessage(qint64 wParam);
    void RegisterAppSettings();
    void addPluginMenuItem(qint32 srcId, const QVariant& parameters);
    void shutdown(int code);
    void endProcess(int code);

    HostContext& m_host;
    TrayCommands m_commands;
    SingleInstance* m_instance;
    frmMsgHost* m_msgHost = nullptr;
    WirelessProbe* m_probe;
    int m_trayImage = 1;
    // The tray frames, each drawn once: a picture drawn anew at every tick is a new entry in
    // Qt's pixmap cache each time the tray paints it, until the cache's 10 MB are full.
    std::array<QIcon, HostIcons::TrayImageCount> m_trayFrames;
    QPointer<fSysTray> m_tray;
    QPixmap m_sideBar;
    bool m_building = false;
    bool m_rebuildPending = false;
    bool m_shutDown = false;
    bool m_ended = false;
    int m_exitCode = 0;
    int m_mainLoopLevel = -1; // the level of the host's own event loop, once it runs
};

} // namespace ardovan
