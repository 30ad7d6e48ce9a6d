/*
 * Creates a Hub owned by the party, gives it the address, then calls Init(hub, id) by name; a
 * failed call or a false bool deletes the hub.
 */
#include "platform/com/PartyInit.h"

#include "platform/com/Dispatch.h"
#include "platform/hub/Hub.h"

namespace platform::com {

Hub* initParty(QObject* party, qint32 id, QString* error)
{
    if (!party) {
        if (error)
            *error = QStringLiteral("no object");
        return nullptr;
    }
    QPointer<Hub> hub = new Hub(party);
    hub->setAddress(id);
    const CallResult r = callByName(party, "Init", {objectArg(hub.data()), QVariant(id)});
    // Only a bool return counts as a refusal; a void member or any other return type passes.
    const bool refused = r.ok && r.value.metaType().id() == QMetaType::Bool && !r.value.toBool();
    if (!r.ok || refused) {
        if (error)
            *error = r.ok ? QStringLiteral("Init refused") : r.error;
        delete hub.data();
        return nullptr;
    }
    return hub.data();
}

} // namespace platform::com
