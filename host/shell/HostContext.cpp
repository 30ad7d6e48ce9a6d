/*
 * Holds one host's state and services. The constructor fills in defaults, setters swap in
 * replacements but ignore null, and the destructor releases plug-ins before the hub. The hub
 * exists only between createMsgDB and dropMsgDB or destruction.
 */
#include "host/shell/HostContext.h"

#include "host/popups/frmAbout.h"
#include "host/plugins/FolderPath.h"
#include "host/shell/DefaultHostWindows.h"
#include "host/shell/ProgramFolder.h"
#include "host/shell/SystemServices.h"
#include "host/shell/frmArdovan.h"
#include "platform/core/Paths.h"
#include "platform/hub/HubProtocol.h"

#include <cmath>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace ardovan {

// Minor is padded to two digits and patch to four, so 3, 0, 0 gives "3.00.0000".
QString HostContext::versionText() {
    return QStringLiteral("%1.%2.%3")
        .arg(ARDOVAN_VERSION_MAJOR)
        .arg(ARDOVAN_VERSION_MINOR, 2, 10, QLatin1Char('0'))
        .arg(ARDOVAN_VERSION_PATCH, 4, 10, QLatin1Char('0'));
}

QString HostContext::shortVersion() {
    return QStringLiteral("%1.%2.%3")
        .arg(ARDOVAN_VERSION_MAJOR)
        .arg(ARDOVAN_VERSION_MINOR)
        .arg(ARDOVAN_VERSION_PATCH);
}

// m_programFolder is declared before m_plugins, so the plug-in table is built from the already
// chosen folder. An empty argument means the platform's program directory.
HostContext::HostContext(const QString& programFolder, QObject* parent)
    : QObject(parent),
      m_programFolder(programFolder.isEmpty() ? platform::paths::programDir() : programFolder),
      m_plugins(m_programFolder), m_windows(std::make_unique<DefaultHostWindows>(*this)),
      m_services(std::make_unique<SystemServices>()), m_echo(std::make_unique<IcmpEchoService>()) {
    endProcess = [](int code) { QCoreApplication::exit(code); };
}

HostContext::~HostContext() {
    // Plug-ins go before the hub they talk to.
    m_plugins.releaseAll();
    m_plugins.purgeReleased();
    m_msgDB.reset();
}

platform::Hub* HostContext::createMsgDB() {
    // A second call destroys the previous hub, so pointers returned earlier must not be used
    // afterwards.
    m_msgDB = std::make_unique<platform::Hub>();
    m_msgDB->setAddress(platform::hub::HubAddressCore);
    m_msgDB->setDescription(QStringLiteral("Core"));
    return m_msgDB.get();
}

void HostContext::dropMsgDB() {
    m_msgDB.reset();
}

void HostContext::setWindows(std::unique_ptr<HostWindows> windows) {
    // A null argument keeps the current object, so windows() never dereferences null.
    if (windows)
        m_windows = std::move(windows);
}

frmArdovan* HostContext::mainWindow() const {
    return static_cast<frmArdovan*>(m_main.data());
}

void HostContext::setMainWindow(frmArdovan* window) {
    m_main = window;
}

QString HostContext::backboneAddress() {
    const QString stored =
        m_registry.get(QStringLiteral("\\Ardovan"), QStringLiteral("Backbone Address"))
            .toString()
            .trimmed();
    // A value that is only whitespace counts as empty at each step, so a stored " " falls through
    // to defaults.ini.
    if (!stored.isEmpty())
        return stored;
    const QString file = AddBackslash(m_programFolder) + QStringLiteral("defaults.ini");
    if (QFileInfo::exists(file)) {
        QSettings defaults(file, QSettings::IniFormat);
        const QString value =
            defaults.value(QStringLiteral("Ardovan/BackboneAddress")).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("127.0.0.1");
}

void HostContext::setEcho(std::unique_ptr<EchoService> echo) {
    if (echo)
        m_echo = std::move(echo);
}

frmAbout* HostContext::aboutBox() const {
    return static_cast<frmAbout*>(m_about.data());
}

void HostContext::setAboutBox(frmAbout* box) {
    m_about = box;
}

void HostContext::setServices(std::unique_ptr<HostServices> services) {
    if (services)
        m_services = std::move(services);
}

int HostContext::scaled(int milliseconds) const {
    return std::max(1, int(std::lround(milliseconds * m_timerScale)));
}

} // namespace ardovan
