/*
 * Links the settings window to the running host through the host context. Host values are read and
 * written under one registry key. The play-sound flag and the probe interval go straight into the
 * context's fields. Interval and menu changes reach the main window only when it is a frmArdovan.
 */
#include "host/shell/HostSettingsBridge.h"

#include "host/core/HostContext.h"
#include "host/shell/frmArdovan.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ardovan {

namespace {
const QString HostKey = QStringLiteral("\\Ardovan");
}

platform::Hub* HostSettingsBridge::coreHub() {
    return m_host.MsgDB();
}

QVariant HostSettingsBridge::hostValue(const QString& name) {
    return m_host.registry().get(HostKey, name);
}

void HostSettingsBridge::setHostValue(const QString& name, const QVariant& value) {
    // Only Int variants are stored as numbers; a bool, double or string is stored as text.
    const bool number = value.metaType().id() == QMetaType::Int;
    m_host.registry().set(HostKey, name, value,
                          number ? platform::HostRegistry::Number : platform::HostRegistry::Text);
}

void HostSettingsBridge::setPlaySounds(bool on) {
    m_host.PlaySounds = on;
}

void HostSettingsBridge::setProbeIntervalMs(int ms) {
    // The stored interval is in whole seconds, so 2500 ms becomes 2. The running timer is given
    // the full scaled milliseconds.
    m_host.probeIntervalSeconds = ms / 1000;
    if (frmArdovan* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
        main->NetDetect.setInterval(m_host.scaled(ms));
}

void HostSettingsBridge::refreshMenus() {
    if (frmArdovan* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
        main->RefreshMenus();
}

QString HostSettingsBridge::programDir() {
    return m_host.programFolder();
}

QString HostSettingsBridge::programPath() {
    // An installed copy takes precedence over the running executable.
    const QString installed = platform::paths::installedProgram(exeName());
    if (!installed.isEmpty())
        return installed;
    const QString path = QCoreApplication::applicationFilePath();
    // When Qt reports no path for the running program, the canonical target of /proc/self/exe is
    // used instead.
    return path.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() : path;
}

QString HostSettingsBridge::exeName() {
    return QStringLiteral("ardovan");
}

} // namespace ardovan
