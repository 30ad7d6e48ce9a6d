#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/InstallDefaults.h"
#include "messenger/core/MessengerServices.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/modCommands.h"
#include "messenger/core/modDeclerations.h"
#include "messenger/core/modEmotions.h"
#include "messenger/core/modFriendsList.h"
#include "messenger/core/modNickDecode.h"
#include "messenger/core/modPluginManager.h"

namespace telvora {

class PeerAddressWait;
class SlicedWork;
class modAnnounceManager;
class modChanWinManager;
class modMailManager;
class modWinManager;

// Everything one messenger keeps while it is loaded: its folder, the error trap and the state
// of its modules. One instance per loaded messenger, handed by reference to every part that
// needs it; tests build a fresh one per case. Add your module's state here as a member with an
// accessor, not as a global.
class MessengerContext {
public:
    // `folder` is the messenger's folder; by default $TELVORA_HOME, else <program folder>/Telvora.
    explicit MessengerContext(const QString& folder = QString());
    ~MessengerContext();
    MessengerContext(const MessengerContext&) = delete;
    MessengerContext& operator=(const MessengerContext&) = delete;

    // The messenger's folder (no trailing separator).
    const QString& folder() const { return m_folder; }
    // A path below the messenger's folder: path("System/perflix.lst").
    QString path(const QString& relative) const;
    // Creates the folder with System/, Mail/ and Received/ when missing, and puts the delivered
    // installation defaults and lists (System/defaults.ini, perflix.lst, plugin.lst) into System/
    // when the installation has none; false when impossible.
    bool ensureFolders() const;

    ErrorTrap& errorTrap() { return m_errorTrap; }
    // The emoticon table every chat view of this messenger shows.
    modEmotions& emotions() { return m_emotions; }
    // The installation's own values (System/defaults.ini).
    const InstallDefaults& installDefaults() const { return *m_installDefaults; }
    // The settings of the application "Telvora".
    SettingsStore& settings() { return m_settings; }
    // The tables of open private and channel windows.
    modWinManager& winManager() { return *m_winManager; }
    modChanWinManager& chanWinManager() { return *m_chanWinManager; }
    // The known states (System/perflix.lst) and the nickname tag helpers.
    modNickDecode& nickDecode() { return m_nickDecode; }
    // The friends (System/Friends.lst).
    modFriendsList& friends() { return m_friends; }
    // The add-on lists of the chat windows.
    modPluginManager& pluginManager() { return m_pluginManager; }
    // The private chat windows' typed commands.
    modCommands& commands() { return m_commands; }
    // The emoticon picker while it is open (one at a time).
    QPointer<QWidget>& emoticonPicker() { return m_emoticonPicker; }
    // The shared state and the start routine.
    modDeclerations& globals() { return m_globals; }
    // What the core calls of the windows that come with other parts.
    MessengerServices& services() { return m_services; }
    // Offline mail and announcements with the service bot, and the send-file dialog's wait for
    // a peer's address.
    modMailManager& mailManager() { return *m_mailManager; }
    modAnnounceManager& announceManager() { return *m_announceManager; }
    PeerAddressWait& peerAddressWait() { return *m_peerAddressWait; }
    // Puts another manager in place (the mail parts' own, or a test's recorder); null is ignored.
    void setMailManager(std::unique_ptr<modMailManager> manager);
    void setAnnounceManager(std::unique_ptr<modAnnounceManager> manager);

    // Where the composition root keeps the main window and the window bar of this messenger
    // (typed access: messenger/main/MessengerWindows.h). They use the context, so the context
    // deletes whatever is left of them before it goes.
    QPointer<QWidget>& mainWindowSlot() { return m_mainWindow; }
    QPointer<QWidget>& windowBarSlot() { return m_windowBar; }
    // The file transfer's windows: the receiver (loaded with the entry object), the send dialog
    // and the sending window (one of each at a time).
    QPointer<QWidget>& fileReceiverSlot() { return m_fileReceiver; }
    QPointer<QWidget>& sendFileSlot() { return m_sendFile; }
    QPointer<QWidget>& transferStatusSlot() { return m_transferStatus; }
    // A main window on its way out (unloaded, deleted later): deleted with the context at the
    // latest.
    void retireWindow(QWidget* window) { m_unloaded.append(window); }

    // Runs `unload` first thing when the context goes, once for each key however often it is
    // given: window kinds that use the context close their windows there.
    void onUnload(const QString& key, std::function<void()> unload);

    // Big work done in slices between turns of the event loop (see SlicedWork).
    SlicedWork& slicedWork() { return *m_slicedWork; }

    // Test hook: the timers of windows made from now on run at this multiple of their length.
    void setTimerScale(double scale) { m_timerScale = scale; }
    double timerScale() const { return m_timerScale; }

private:
    QString m_folder;
    ErrorTrap m_errorTrap;
    modEmotions m_emotions;
    std::shared_ptr<const InstallDefaults> m_installDefaults;
    SettingsStore m_settings;
    modNickDecode m_nickDecode;
    modFriendsList m_friends;
    std::unique_ptr<modWinManager> m_winManager;
    std::unique_ptr<modChanWinManager> m_chanWinManager;
    modPluginManager m_pluginManager{*this};
    modCommands m_commands;
    QPointer<QWidget> m_emoticonPicker;
    modDeclerations m_globals{*this};
    MessengerServices m_services;
    std::unique_ptr<modMailManager> m_mailManager;
    std::unique_ptr<modAnnounceManager> m_announceManager;
    std::unique_ptr<PeerAddressWait> m_peerAddressWait;
    std::unique_ptr<SlicedWork> m_slicedWork;
    QPointer<QWidget> m_mainWindow;
    QList<QPointer<QWidget>> m_unloaded;
    QPointer<QWidget> m_windowBar;
    QPointer<QWidget> m_fileReceiver;
    QPointer<QWidget> m_sendFile;
    QPointer<QWidget> m_transferStatus;
    std::vector<std::pair<QString, std::function<void()>>> m_unloadSteps;
    double m_timerScale = 1.0;
};

} // namespace telvora
