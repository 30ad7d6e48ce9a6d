/*
 * Builds a host context on a fresh temporary program folder, with recording windows and services,
 * an echo that always answers and an end-of-process hook that only records the code, then builds
 * the main form on it. The order matters: the plug-in is registered and the registry sections are
 * cleared before the context exists, and the destructor drops the form before the context it uses.
 */
#include "tests/support/TestHost.h"

#include "tests/support/RecordingHost.h"
#include "tests/support/TestPluginLib.h"

#include <QFile>

namespace testsupport {

TestHost::TestHost() {
    registerTestPlugin();
    platform::HostRegistry registry;
    // Clears the values an earlier test left in the shared registry.
    registry.store().removeSection(QStringLiteral("Ardovan"));
    registry.store().removeSection(QStringLiteral("Components"));
    m_host = std::make_unique<ardovan::HostContext>(m_dir.path());
    m_host->setWindows(std::make_unique<RecordingWindows>(&calls));
    m_host->setServices(std::make_unique<RecordingServices>(&calls));
    m_host->setEcho(std::make_unique<AnsweringEcho>());
    m_host->endProcess = [this](int code) { endedWith << code; };
    m_main = std::make_unique<ardovan::frmArdovan>(*m_host);
}

TestHost::~TestHost() {
    // The form was built on the host context, so it goes before that context.
    m_main.reset();
    m_host.reset();
}

void TestHost::writePluginList(const QByteArray& content) const {
    QFile f(m_dir.path() + QStringLiteral("/plugin.lst"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

void TestHost::writeTestPluginList() const {
    writePluginList("; test\r\nArdovan.TestPlugin; 65536;testplugin ;Startup\r\n");
}

ardovan::frmArdovan::StartResult TestHost::start(const QString& commandLine) {
    return m_main->Form_Load(commandLine);
}

} // namespace testsupport
