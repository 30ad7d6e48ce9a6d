/*
 * Keeps the slot table of open channel windows and routes channel events to them. Each public
 * entry runs its steps under an ErrorTrap scope named after itself. Channels are looked up through
 * findChan, which matches names with modBasicIO::IrcNameKey. Events for one channel pass through
 * toChannel, and events for a nick through toEveryWindow. New windows come from the factory set
 * with setWindowFactory, and RegisterChan, UnregisterChan and RemoveChan each end by emitting
 * refreshWindows so the window lists can be rebuilt.
 */
#include "messenger/core/modChanWinManager.h"

#include <QScopeGuard>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/modBasicIO.h"
#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

// Raised when no channel window can be made (no window class wired in, or it failed to load).
constexpr qint32 ErrNoWindow = 91;

} // namespace

modChanWinManager::modChanWinManager(ErrorTrap& trap, SettingsStore* settings, QObject* parent)
    : QObject(parent), m_trap(trap), m_settings(settings) {}

int modChanWinManager::findChan(const QString& channel) const {
    // As the server tells channels apart: "#Ελληνικά" and "#ελληνικά" are two channels there.
    return m_windows.find(channel, &ChanWindow::ChannelName, &modBasicIO::IrcNameKey);
}

qint16 modChanWinManager::RegisterChan(ChanWindow* window) {
    TrapScope trap(m_trap, QStringLiteral("RegisterChan"));
    // Starts at -1, so a step that fails before the add returns the same value the header gives
    // for a refused window.
    qint16 slot = -1;
    trap.step([&] {
        slot = static_cast<qint16>(m_windows.addOrRefuse(
            window, m_fullBoxOpen,
            QStringLiteral("Cannot display more than 50 channel windows, due to this version's "
                           "limitations.")));
    });
    // The refresh step follows the add whether or not the table gave the window a slot.
    trap.step([&] { emit refreshWindows(); });
    return slot;
}

void modChanWinManager::UnregisterChan(ChanWindow* window) {
    TrapScope trap(m_trap, QStringLiteral("UnregisterChan"));
    trap.step([&] { m_windows.remove(window); });
    trap.step([&] { emit refreshWindows(); });
}

void modChanWinManager::ChanDistribute(const QString& Channel, const QString& Nick,
                                       const QString& Text, const QString& Cmd) {
    TrapScope trap(m_trap, QStringLiteral("ChanDistribute"));
    int slot = -1;
    trap.step([&] { slot = findChan(Channel); });
    // A failed lookup stops here, because slot would still be -1 and the text would otherwise
    // start a second window for a channel that may already have one.
    if (trap.aborted())
        return;
    if (slot >= 0) {
        trap.step([&] { m_windows.at(slot)->PMArrived(Nick, Text, Cmd); });
        return;
    }
    bool create = false;
    trap.step([&] {
        // Only the exact text "F" turns creation off. An unset key reads "T", and "f" or any other
        // value still creates a window. Both a settings store and a factory are required, so
        // without either the text is dropped.
        create =
            m_settings && m_factory &&
            m_settings->ReadSetting(QStringLiteral("ChanSettings"), QStringLiteral("CreateOnPM"),
                                    QStringLiteral("T")) != QLatin1String("F");
    });
    if (!create || trap.aborted())
        return;
    ChanWindow* window = nullptr;
    trap.step([&] {
        window = m_factory();
        if (window)
            window->Start(Channel);
    });
    // A window the full table refused has closed itself: only a registered one gets the text.
    if (window && m_windows.indexOf(window) >= 0)
        trap.step([&] { window->PMArrived(Nick, Text, Cmd); });
}

ChanWindow* modChanWinManager::openWindow(const QString& ChannelName) {
    // When there is no factory, or the factory returns null, this throws ErrNoWindow. Callers run
    // it inside a trap step, so the error goes to the trap rather than out of the method.
    ChanWindow* window = m_factory ? m_factory() : nullptr;
    if (!window)
        throw MessengerError(ErrNoWindow, QStringLiteral("A channel window cannot be opened"),
                             QStringLiteral("modChanWinManager"));
    window->Start(ChannelName);
    return window;
}

void modChanWinManager::StartChan(const QString& ChannelName) {
    TrapScope trap(m_trap, QStringLiteral("StartChan"));
    int slot = -1;
    trap.step([&] { slot = findChan(ChannelName); });
    if (trap.aborted())
        return;
    // An open window is only shown: no new opening line, no new names request. Either way the
    // member asked for the channel: its window comes to the front, ready for his text.
    ChanWindow* window = nullptr;
    if (slot >= 0)
        trap.step([&] {
            window = m_windows.at(slot);
            window->showWindow();
        });
    else
        trap.step([&] { window = openWindow(ChannelName); });
    // A window the full table refused is not focused; only a window that holds a slot comes to the
    // front.
    if (window && m_windows.indexOf(window) >= 0)
        trap.step([&] { window->focusWindow(); });
}

void modChanWinManager::RemoveChan(QString ChannelName) {
    TrapScope trap(m_trap, QStringLiteral("RemoveChan"));
    int slot = -1;
    trap.step([&] { slot = findChan(ChannelName); });
    // A channel without a window changes nothing and emits no refresh.
    if (slot < 0 || trap.aborted())
        return;
    trap.step([&] { m_windows.at(slot)->Remove(); });
    trap.step([&] { emit refreshWindows(); });
}

void modChanWinManager::toChannel(const char* procedure, const QString& channel,
                                  const std::function<void(ChanWindow*)>& deliver) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    int slot = -1;
    trap.step([&] { slot = findChan(channel); });
    // There is no abort check here because a failed lookup leaves slot at -1, so nothing is
    // delivered.
    if (slot >= 0)
        trap.step([&] { deliver(m_windows.at(slot)); });
}

void modChanWinManager::toEveryWindow(const char* procedure,
                                      const std::function<void(ChanWindow*)>& deliver) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    // The count is read again on every pass. The loop ends at the first step the trap aborted, and
    // later windows then get nothing.
    for (int i = 0; i < m_windows.count() && !trap.aborted(); ++i)
        trap.step([&] { deliver(m_windows.at(i)); });
}

void modChanWinManager::JoinChan(const QString& Channel, const QString& Nick) {
    toChannel("JoinChan", Channel, [&](ChanWindow* w) { w->UserJoin(Nick); });
}

void modChanWinManager::PartChan(const QString& Channel, const QString& Nick) {
    toChannel("PartChan", Channel, [&](ChanWindow* w) { w->UserLeft(Nick); });
}

void modChanWinManager::NamesChan(const QString& Channel, const QStringList& Names) {
    toChannel("NamesChan", Channel, [&](ChanWindow* w) { w->NamesRespond(Names); });
}

void modChanWinManager::lineRefused(const QString& Channel, const QString& ServerText) {
    toChannel("lineRefused", Channel, [&](ChanWindow* w) { w->lineRefused(ServerText); });
}

void modChanWinManager::QuitChan(const QString& Nick) {
    // Every window gets the quit, because the table does not check whether the nick is in that
    // window's channel.
    toEveryWindow("QuitChan", [&](ChanWindow* w) { w->UserQuit(Nick); });
}

void modChanWinManager::RenameChan(const QString& OldNick, const QString& NewNick) {
    toEveryWindow("RenameChan", [&](ChanWindow* w) { w->UserRename(OldNick, NewNick); });
}

} // namespace telvora
