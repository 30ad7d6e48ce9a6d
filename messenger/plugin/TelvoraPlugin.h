#pragma once

#include "platform/com/ComponentFactory.h"

#include <memory>

#include <QObject>

namespace telvora {

class MessengerContext;

// The messenger library's factory. Every object it makes for the host shares one messenger
// context, which lives as long as one of them does.
class TelvoraPlugin : public QObject, public platform::com::ComponentFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ArdovanComponentFactory_iid FILE "Telvora.json")
    Q_INTERFACES(platform::com::ComponentFactory)
public:
    QObject* create(const QString& progId) override;

    // The messenger's context, made when no object holds one.
    std::shared_ptr<MessengerContext> sharedContext();

private:
    std::weak_ptr<MessengerContext> m_context;
};

} // namespace telvora
