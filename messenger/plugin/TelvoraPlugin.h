#pragma once

#include "platform/com/ComponentFactory.h"

#include <QObject>

namespace telvora {

class TelvoraPlugin : public QObject, public platform::com::ComponentFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ArdovanComponentFactory_iid FILE "Telvora.json")
    Q_INTERFACES(platform::com::ComponentFactory)
public:
    QObject* create(const QString& progId) override;
};

} // namespace telvora
