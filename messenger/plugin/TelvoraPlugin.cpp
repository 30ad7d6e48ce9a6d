#include "messenger/plugin/TelvoraPlugin.h"

#include "messenger/core/Connect.h"

namespace telvora {

QObject* TelvoraPlugin::create(const QString& progId)
{
    if (progId.compare(QLatin1String("Vantrel.Connect"), Qt::CaseInsensitive) == 0)
        return new Connect;
    return nullptr;
}

} // namespace telvora
