/*
 * Registers a process-local factory under a ProgID that creates a ScriptedAddon, runs the test's
 * setup on it and lists it in made(). Broadcast records each message before the optional rewrite
 * changes it in place.
 */
#include "tests/support/ScriptedAddon.h"

#include "platform/com/ClassRegistry.h"

namespace testsupport {

ScriptedAddon::ScriptedAddon(QWidget* parent) : QWidget(parent) {
    setFixedSize(150, 40);
}

void ScriptedAddon::Broadcast(QString& Data) {
    seen << Data;
    if (rewrite)
        rewrite(Data);
}

QList<QPointer<ScriptedAddon>>& ScriptedAddon::made() {
    // Built on first use and shared by every test in the process; it is never cleared here.
    static QList<QPointer<ScriptedAddon>> instances;
    return instances;
}

void ScriptedAddon::registerClass(const QString& progId,
                                  std::function<void(ScriptedAddon&)> setup) {
    platform::com::ClassRegistry::registerLocal(progId, [setup]() -> QObject* {
        auto* addon = new ScriptedAddon;
        if (setup)
            setup(*addon);
        made().append(addon);
        return addon;
    });
}

void ScriptedAddon::unregisterClass(const QString& progId) {
    platform::com::ClassRegistry::unregisterLocal(progId);
}

} // namespace testsupport
