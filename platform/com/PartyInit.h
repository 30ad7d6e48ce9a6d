#pragma once

#include <QObject>
#include <QString>

namespace platform {
class Hub;
}

namespace platform::com {

// Hands a party (plug-in object, settings page, panel component) a hub object of its own and
// its address: a new Hub, owned by the party so it goes when the party goes, then Init(Hub, ID)
// called by name. Returns the hub, or nullptr with *error set when Init is missing or failed
// (a member returning false counts as a failure); the hub is deleted in that case.
Hub* initParty(QObject* party, qint32 id, QString* error = nullptr);

} // namespace platform::com
