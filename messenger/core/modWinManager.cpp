#include "messenger/core/modWinManager.h"

#include <QApplication>
#include <QScopeGuard>

#include "messenger/core/ErrorTrap.h"
#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

// Raised when no private window can be made (no window class wired in, or it failed to load).
constexpr qint32 ErrNoWindow = 91;

} // namespace

modWinManager::modWinManager(ErrorTrap& trap, QObject* parent)
    : QObject(parent), m_trap(trap), m_beep([] { QApplication::beep(); }) {}

int modWinManager::findPM(const QString& nick) const {
    // A private window shows its partner's nick proper-cased in every alphabet, so its look-up
    // ignores the case of every letter.
    return m_windows.find(nick, &PMWindow::Nickname, [](const QString& n) { return n.toUpper(); });
}

qint16 modWinManager::RegisterPM(PMWindow* window) {
    TrapScope trap(m_trap, QStringLiteral("RegisterPM"));
    qint16 slot = -1;
    trap.step([&] {
        slot = static_cast<qint16>(m_windows.addOrRefuse(
            window, m_fullBoxOpen,
            QStringLiteral("Cannot display more than 50 personal chat windows, due to this "
                           "version's limitations.")));
    });
    trap.step([&] { emit refreshWindows(); });
    return slot;
}

void modWinManager::UnregisterPM(PMWindow* window) {
    TrapScope trap(m_trap, QStringLiteral("UnregisterPM"));
    trap.step([&] { m_windows.remove(window); });
    trap.step([&] { emit refreshWindows(); });
}

PMWindow* modWinManager::openWindow(const QString& Nick) {
    PMWindow* window = m_factory ? m_factory() : nullptr;
    if (!window)
        throw MessengerError(ErrNoWindow, QStringLiteral("A private chat window cannot be opened"),
                             QStringLiteral("modWinManager"));
    window->Start(Nick);
    return window;
}

void modWinManager::PMDistribute(const QString& Nick, const QString& Text, const QString& Cmd) {
    TrapScope trap(m_trap, QStringLiteral("PMDistribute"));
    int slot = -1;
    trap.step([&] { slot = findPM(Nick); });
    if (trap.aborted())
        return;
    if (slot >= 0) {
        trap.step([&] { m_windows.at(slot)->PMArrived(Text, Cmd); });
        trap.step([&] { m_beep(); });
        return;
    }
    // No beep for the message that opens a window.
    PMWindow* window = nullptr;
    trap.step([&] { window = openWindow(Nick); });
    // A window the table refused has discarded itself: only its address is compared here.
    if (window && m_windows.indexOf(window) >= 0)
        trap.step([&] { window->PMArrived(Text, Cmd); });
}

void modWinManager::StartPM(const QString& Nick) {
    TrapScope trap(m_trap, QStringLiteral("StartPM"));
    int slot = -1;
    trap.step([&] { slot = findPM(Nick); });
    if (trap.aborted())
        return;
    // The member asked for this chat: its window comes to the front, ready for his text.
    PMWindow* window = nullptr;
    if (slot >= 0)
        trap.step([&] {
            window = m_windows.at(slot);
            window->showWindow();
        });
    else
        trap.step([&] { window = openWindow(Nick); });
    if (window && m_windows.indexOf(window) >= 0)
        trap.step([&] { window->focusWindow(); });
}

void modWinManager::RenamePM(const QString& OldNick, const QString& NewNick) {
    TrapScope trap(m_trap, QStringLiteral("RenamePM"));
    int slot = -1;
    trap.step([&] { slot = findPM(OldNick); });
    if (trap.aborted())
        return;
    if (slot >= 0) {
        trap.step([&] { m_windows.at(slot)->Rename(NewNick); });
        trap.step([&] { m_beep(); });
        return;
    }
    trap.step([&] { emit refreshWindows(); });
}

void modWinManager::QuitPM(const QString& Nick) {
    TrapScope trap(m_trap, QStringLiteral("QuitPM"));
    int slot = -1;
    trap.step([&] { slot = findPM(Nick); });
    if (slot >= 0)
        trap.step([&] { m_windows.at(slot)->UserQuit(); });
}

void modWinManager::noSuchNick(const QString& Nick, const QString& ServerText) {
    TrapScope trap(m_trap, QStringLiteral("noSuchNick"));
    int slot = -1;
    trap.step([&] { slot = findPM(Nick); });
    if (slot >= 0)
        trap.step([&] { m_windows.at(slot)->noSuchNick(ServerText); });
}

void modWinManager::EnterPM(const QString& Nick) {
    TrapScope trap(m_trap, QStringLiteral("EnterPM"));
    int slot = -1;
    trap.step([&] { slot = findPM(Nick); });
    if (slot >= 0) {
        trap.step([&] {
            PMWindow* window = m_windows.at(slot);
            if (window->InQuit())
                window->UserEnter();
        });
    }
}

} // namespace telvora
