#include "host/shell/HostContext.h"

#include "host/shell/DefaultHostWindows.h"
#include "host/shell/SystemServices.h"
#include "host/shell/frmArdovan.h"
#include "platform/core/Paths.h"
#include "platform/hub/HubProtocol.h"

#include <cmath>

#include <QCoreApplication>

namespace ardovan {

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

HostContext::HostContext(const QString& programFolder, QObject* parent)
    : QObject(parent),
      m_programFolder(programFolder.isEmpty() ? platform::paths::programDir() : programFolder),
      m_plugins(m_programFolder), m_windows(std::make_unique<DefaultHostWindows>(*this)),
      m_services(std::make_unique<SystemServices>()) {
    endProcess = [](int code) { QCoreApplication::exit(code); };
}

HostContext::~HostContext() {
    // Plug-ins go before the hub they talk to.
    m_plugins.releaseAll();
    m_plugins.purgeReleased();
    m_msgDB.reset();
}

platform::Hub* HostContext::createMsgDB() {
    m_msgDB = std::make_unique<platform::Hub>();
    m_msgDB->setAddress(platform::hub::HubAddressCore);
    m_msgDB->setDescription(QStringLiteral("Core"));
    return m_msgDB.get();
}

void HostContext::dropMsgDB() {
    m_msgDB.reset();
}

void HostContext::setWindows(std::unique_ptr<HostWindows> windows) {
    if (windows)
        m_windows = std::move(windows);
}

frmArdovan* HostContext::mainWindow() const {
    return static_cast<frmArdovan*>(m_main.data());
}

void HostContext::setMainWindow(frmArdovan* window) {
    m_main = window;
}

void HostContext::setServices(std::unique_ptr<HostServices> services) {
    if (services)
        m_services = std::move(services);
}

int HostContext::scaled(int milliseconds) const {
    return std::max(1, int(std::lround(milliseconds * m_timerScale)));
}

} // namespace ardovan
