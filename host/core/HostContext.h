#pragma once

#include "host/core/PluginTable.h"
#include "host/core/EchoService.h"
#include "host/core/HostServices.h"
#include "host/core/HostWindows.h"
#include "platform/hub/Hub.h"
#include "platform/registry/HostRegistry.h"

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ardovan {

// Everything one host holds: its settings, its plug-in table, the core's hub object, the values
// start-up reads, and the outside services it uses (replaceable, so tests can build a host of
// their own). One per host; nothing of it is global.
class HostContext : public QObject {
    Q_OBJECT
public:
    // Name of the registered message between host instances.
    static QString instanceMessageName() { return QStringLiteral("arSMsgGeneral"); }
    static QString versionText();  // "3.00.0000"
    static QString shortVersion(); // "3.0.0"

    explicit HostContext(const QString& programFolder = {}, QObject* parent = nullptr);
    ~HostContext() override;

    QString programFolder() const { return m_programFolder; }
    platform::HostRegistry& registry() { return m_registry; }
    PluginTable& plugins() { return m_plugins; }

    // The core's hub object (address -2), shared with the settings window; null before start-up
    // created it and after shutdown.
    platform::Hub* MsgDB() const { return m_msgDB.get(); }
    platform::Hub* createMsgDB();
    void dropMsgDB();

    // Values read at start-up.
    bool PlaySounds = true;
    QString ToolTipBase = QStringLiteral("ARdovan");
    int probeIntervalSeconds = 10;
    quint32 InstanceMessage = 0;

    // The windows and the outside services: the program's own are put in place by its start
    // (tests put recorders there) before anything uses them.
    HostWindows& windows() { return *m_windows; }
    void setWindows(std::unique_ptr<HostWindows> windows);

    // Where the wireless probe sends its echoes: the stored "Backbone Address", else the
    // installation defaults (defaults.ini in the program folder), else the loopback address.
    QString backboneAddress();

    EchoService& echo() { return *m_echo; }
    void setEcho(std::unique_ptr<EchoService> echo);

    // The about box while it is open (it collects the plug-ins' credits).
    QWidget* aboutBox() const { return m_about.data(); }
    void setAboutBox(QWidget* box) { m_about = box; }

    HostServices& services() { return *m_services; }
    void setServices(std::unique_ptr<HostServices> services);

    // The host's hidden core window (frmArdovan), the owner of its dialogs.
    QWidget* mainWindow() const { return m_main.data(); }
    void setMainWindow(QWidget* window) { m_main = window; }

    // Ends the process (QCoreApplication::exit by default; tests record instead).
    std::function<void(int code)> endProcess;

    // Test hook: every timer interval of the host is multiplied by this.
    void setTimerScale(double scale) { m_timerScale = scale; }
    int scaled(int milliseconds) const;

private:
    QString m_programFolder;
    platform::HostRegistry m_registry;
    PluginTable m_plugins;
    std::unique_ptr<platform::Hub> m_msgDB;
    std::unique_ptr<HostWindows> m_windows;
    std::unique_ptr<HostServices> m_services;
    std::unique_ptr<EchoService> m_echo;
    QPointer<QWidget> m_about;
    QPointer<QWidget> m_main;
    double m_timerScale = 1.0;
};

} // namespace ardovan
