/*
 * Thin wrappers that register the plug-in library built into ARDOVAN_LIB_DIR and call its eventLog
 * and clearLog methods by name through the dispatch layer.
 */
#include "tests/support/TestPluginLib.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"

namespace testsupport {

QString testPluginPath() {
    return QStringLiteral(ARDOVAN_LIB_DIR "/ardovan_testplugin.so");
}

bool registerTestPlugin() {
    // Only the result's ok flag is kept.
    return platform::com::ClassRegistry::registerServer(testPluginPath()).ok;
}

QStringList testPluginLog(QObject* object) {
    return platform::com::callByName(object, "eventLog").value.toStringList();
}

void clearTestPluginLog(QObject* object) {
    platform::com::callByName(object, "clearLog");
}

} // namespace testsupport
