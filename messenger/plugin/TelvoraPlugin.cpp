/*
 * Makes the messenger's objects by ProgID, compared without case. Connect and Settings each get
 * the context from sharedContext, and any other ProgID yields nullptr.
 */
#include "messenger/plugin/TelvoraPlugin.h"

#include "messenger/main/Connect.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/main/Settings.h"

namespace telvora {

std::shared_ptr<MessengerContext> TelvoraPlugin::sharedContext() {
    // lock() is empty once every object holding the context is gone, so the next create starts a
    // fresh one.
    std::shared_ptr<MessengerContext> context = m_context.lock();
    if (!context) {
        context = std::make_shared<MessengerContext>();
        m_context = context;
    }
    return context;
}

QObject* TelvoraPlugin::create(const QString& progId) {
    if (progId.compare(QLatin1String("Vantrel.Connect"), Qt::CaseInsensitive) == 0)
        return new Connect(sharedContext());
    if (progId.compare(QLatin1String("Vantrel.Settings"), Qt::CaseInsensitive) == 0)
        return new Settings(sharedContext());
    return nullptr;
}

} // namespace telvora
