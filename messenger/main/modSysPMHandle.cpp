/*
 * Relays the system channel's "_" commands to every hub party, and starts the first mail check
 * once the system channel is joined.
 */
#include "messenger/main/modSysPMHandle.h"

#include <QVariantList>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modMailManager.h"
#include "platform/hub/HubProtocol.h"

namespace telvora {

void modSysPMHandle::IRC(const QString& Text, const QString& Command, const QString& Nickname,
                         const QString& User, const QString& Host) {
    Q_UNUSED(User);
    Q_UNUSED(Host);
    runSilently(QStringLiteral("IRC"), [&] {
        // Plain text arrives with an empty Command and is dropped here too.
        if (!Command.startsWith(QLatin1Char('_')))
            return;
        // The hub gets the command without its "_" ("_X" gives "X"), the text and the sender's
        // nick.
        m_context.globals().broadcast(platform::hub::HubIRCSysCommand, platform::hub::HubAddressAll,
                                      QVariantList{Command.mid(1), Text, Nickname});
    });
}

void modSysPMHandle::SysOK() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("SysOK"));
    trap.step([&] { m_context.mailManager().CheckRCVMail(); });
}

// The hook for losing the system channel; nothing needs doing there yet.
void modSysPMHandle::SysErr() {}

} // namespace telvora
