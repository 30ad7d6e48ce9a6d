/*
 * Holds one host's state and services and answers the values start-up needs. The constructor
 * settles the program folder, builds the plug-in table on it, and installs an IcmpEchoService and
 * a process exit as defaults. Windows and tray services arrive later through their setters, and
 * their accessors need them set first. createMsgDB makes the core hub; dropMsgDB or the destructor
 * drops it. Teardown releases every plug-in object before the hub goes, and backboneAddress tries
 * the registry, then defaults.ini, then loopback.
 */
#include "host/core/HostContext.h"

#include "host/core/FolderPath.h"
#include "platform/core/Paths.h"
#include "platform/hub/HubProtocol.h"

#include <cmath>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace ardovan {

// The minor part is padded to two digits and the patch to four, so 3, 0, 0 gives "3.00.0000".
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

// An empty folder means the platform's program folder. m_plugins is built from m_programFolder,
// which works only because that member is declared, and so initialised, before it.
HostContext::HostContext(const QString& programFolder, QObject* parent)
    : QObject(parent),
      m_programFolder(programFolder.isEmpty() ? platform::paths::programDir() : programFolder),
      m_plugins(m_programFolder), m_echo(std::make_unique<IcmpEchoService>()) {
    // The default ends the Qt event loop with the given code; tests overwrite this.
    endProcess = [](int code) { QCoreApplication::exit(code); };
}

HostContext::~HostContext() {
    // Plug-ins go before the hub they talk to.
    m_plugins.releaseAll();
    m_plugins.purgeReleased();
    // m_msgDB is declared after m_plugins and would otherwise be destroyed before it; resetting it
    // here, after the plug-ins are gone, keeps the right order.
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

// A null argument is ignored and the table already in place stays; setEcho and setServices behave
// the same way.
void HostContext::setWindows(std::unique_ptr<HostWindows> windows) {
    if (windows)
        m_windows = std::move(windows);
}

QString HostContext::backboneAddress() {
    const QString stored =
        m_registry.get(QStringLiteral("\\Ardovan"), QStringLiteral("Backbone Address"))
            .toString()
            .trimmed();
    // A stored value of only blanks is trimmed to empty and so counts as unset.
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

void HostContext::setServices(std::unique_ptr<HostServices> services) {
    if (services)
        m_services = std::move(services);
}

// Rounds to the nearest millisecond and never goes below 1. With scale 0.01, 500 ms gives 5, and
// 10 ms gives 1 instead of 0.
int HostContext::scaled(int milliseconds) const {
    return std::max(1, int(std::lround(milliseconds * m_timerScale)));
}

} // namespace ardovan
