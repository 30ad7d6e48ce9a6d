#pragma once

#include "host/plugins/PluginTable.h"
#include "host/shell/EchoService.h"
#include "host/shell/HostServices.h"
#include "host/shell/HostWindows.h"
#include "platform/hub/Hub.h"
#include "platform/registry/HostRegistry.h"

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>

namespace ardovan {

class frmArdovan;
class frmAbout;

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

    HostWindows& windows() { return *m_windows; }
    void setWindows(std::unique_ptr<HostWindows> windows);

    // Where the wireless probe sends its echoes: the stored "Backbone Address", else the
    // installation defaults (defaults.ini in the program folder), else the loopback address.
    QString backboneAddress();

    EchoService& echo() { return *m_echo; }
    void setEcho(std::unique_ptr<EchoService> echo);

    // The about box while it is open (it collects the plug-ins' credits).
    frmAbout* aboutBox() const;
    void setAboutBox(frmAbout* box);

    HostServices& services() { return *m_services; }
    void setServices(std::unique_ptr<HostServices> services);

    frmArdovan* mainWindow() const;
    void setMainWindow(frmArdovan* window);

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
    QPointer<QObject> m_about;
    QPointer<QObject> m_main;
    double m_timerScale = 1.0;
};

} // namespace ardovan
