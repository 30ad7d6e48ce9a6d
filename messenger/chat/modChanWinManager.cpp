/*
 * Keeps the table of channel windows. Registration adds a window if a slot is free, and otherwise
 * shows a single error box. Unregistration removes the window. Both then emit refreshWindows,
 * including when registration fails.
 */
#include "messenger/chat/modChanWinManager.h"

#include <QScopeGuard>

#include "messenger/core/ErrorTrap.h"
#include "platform/ui/Prompts.h"

namespace telvora {

modChanWinManager::modChanWinManager(ErrorTrap& trap, QObject* parent)
    : QObject(parent), m_trap(trap) {}

qint16 modChanWinManager::RegisterChan(ChanWindow* window) {
    TrapScope trap(m_trap, QStringLiteral("RegisterChan"));
    qint16 slot = -1;
    trap.step([&] {
        // The slot number is the one the table's add returns, as qint16.
        if (!m_windows.full()) {
            slot = static_cast<qint16>(m_windows.add(window));
            return;
        }
        // One box at a time: the box is modal while channel traffic keeps arriving.
        if (m_fullBoxOpen)
            return;
        m_fullBoxOpen = true;
        // The guard clears the flag when the step ends, even if the prompt throws.
        const auto reopen = qScopeGuard([this] { m_fullBoxOpen = false; });
        platform::ui::Prompts::message(
            QStringLiteral("Cannot display more than 50 channel windows, due to this version's "
                           "limitations."),
            QStringLiteral("Error"), platform::ui::PromptIcon::Critical);
    });
    trap.step([&] { emit refreshWindows(); });
    return slot;
}

void modChanWinManager::UnregisterChan(ChanWindow* window) {
    TrapScope trap(m_trap, QStringLiteral("UnregisterChan"));
    trap.step([&] { m_windows.remove(window); });
    trap.step([&] { emit refreshWindows(); });
}

} // namespace telvora
