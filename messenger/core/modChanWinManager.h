#pragma once

#include <functional>

#include <QObject>
#include <QStringList>

#include "messenger/core/ChanWindow.h"
#include "messenger/core/WindowSlots.h"

namespace telvora {

class ErrorTrap;
class SettingsStore;

// The table of open channel windows and the way channel traffic reaches them: each channel
// window registers here when it starts and leaves when it closes; the main window's IRC
// handlers route channel text, joins, parts, quits, nick changes and names here, and the
// channel is found as the server compares names: without regard to the case of A to Z only.
// The open-windows list and the window bar read the table by slot. One instance per messenger,
// kept by the messenger's context.
class modChanWinManager : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxWindows = WindowSlots<ChanWindow>::Capacity;

    // Creates and loads a new channel window (frmChanChat); the table then calls its Start.
    using WindowFactory = std::function<ChanWindow*()>;

    // `settings` gives the "open a window for text of a channel without one" choice; without it
    // such text is dropped.
    explicit modChanWinManager(ErrorTrap& trap, SettingsStore* settings = nullptr,
                               QObject* parent = nullptr);

    // Until the channel window is wired in, text for a channel without a window is dropped.
    void setWindowFactory(WindowFactory factory) { m_factory = std::move(factory); }

    // The window's slot, or -1 when the table is full (after the "too many windows" box).
    qint16 RegisterChan(ChanWindow* window);
    // Takes this very window out; a window that is not in the table changes nothing.
    void UnregisterChan(ChanWindow* window);

    // Channel text or a channel CTCP request (Cmd its command word) from Nick; opens a window for
    // the channel when it has none and ChanSettings\CreateOnPM is not "F". Unset reads as "T",
    // as the settings page shows it: its box ticked, text of a newly joined channel is not lost.
    void ChanDistribute(const QString& Channel, const QString& Nick, const QString& Text,
                        const QString& Cmd);
    // Shows the channel's window, or opens a new one for the channel.
    void StartChan(const QString& ChannelName);
    // Closes the channel's window, if it has one, and rebuilds the open-windows lists.
    void RemoveChan(QString ChannelName);
    // Other users' joins, parts and the names list reach the channel's window, if open.
    void JoinChan(const QString& Channel, const QString& Nick);
    void PartChan(const QString& Channel, const QString& Nick);
    void NamesChan(const QString& Channel, const QStringList& Names);
    // The server refused our text for the channel (401 or 404): its window, if open, says so.
    void lineRefused(const QString& Channel, const QString& ServerText);
    // Quits and nick changes reach every open channel window.
    void QuitChan(const QString& Nick);
    void RenameChan(const QString& OldNick, const QString& NewNick);

    // The first slot whose window's channel equals `channel` ignoring the case of A to Z, or -1.
    int findChan(const QString& channel) const;
    // The slot that holds this very window, or -1.
    int indexOf(const ChanWindow* window) const { return m_windows.indexOf(window); }

    // The window in a slot (null when empty or outside the table) and the number of filled
    // slots; slots 0 to ChanWindowCount() - 1 hold the windows in the order they registered.
    ChanWindow* ChanWindows(int slot) const { return m_windows.at(slot); }
    qint32 ChanWindowCount() const { return m_windows.count(); }

    // For the windows themselves when their unread state changed.
    void requestRefresh() { emit refreshWindows(); }

signals:
    // After every registration and unregistration. The main window connects its
    // RefreshWindows here.
    void refreshWindows();

private:
    ChanWindow* openWindow(const QString& ChannelName);
    // Runs `deliver` on the channel's window when one is open, under the trap as `procedure`.
    void toChannel(const char* procedure, const QString& channel,
                   const std::function<void(ChanWindow*)>& deliver);
    // Runs `deliver` on every open window in slot order, under the trap as `procedure`.
    void toEveryWindow(const char* procedure, const std::function<void(ChanWindow*)>& deliver);

    ErrorTrap& m_trap;
    SettingsStore* m_settings;
    WindowFactory m_factory;
    WindowSlots<ChanWindow> m_windows;
    bool m_fullBoxOpen = false;
};

} // namespace telvora
