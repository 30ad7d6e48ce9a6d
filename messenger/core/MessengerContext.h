#pragma once

#include <memory>

#include <QList>
#include <QPointer>
#include <QString>

#include "messenger/chat/modCommands.h"
#include "messenger/chat/modEmotions.h"
#include "messenger/chat/modPluginManager.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/InstallDefaults.h"
#include "messenger/core/MessengerServices.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/modDeclerations.h"
#include "messenger/core/modNickDecode.h"

namespace telvora {

class frmEmoticons;
class Form1;
class PeerAddressWait;
class frmPopup;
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
    // The add-on lists of the chat windows.
    modPluginManager& pluginManager() { return m_pluginManager; }
    // The private chat windows' typed commands.
    modCommands& commands() { return m_commands; }
    // The emoticon picker while it is open (one at a time).
    QPointer<frmEmoticons>& emoticonPicker() { return m_emoticonPicker; }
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

    // The main window while it is loaded, else null.
    Form1* mainWindow() const;
    // Loads the main window when it is not loaded (its loading connects); returns it.
    Form1& loadMainWindow();
    // Unloads the main window (deleted later); nothing when it is not loaded.
    void unloadMainWindow();

    // The window bar, null until the start routine shows it; shows it (modeless), creating it
    // when there is none.
    frmPopup* windowBar() const;
    void showWindowBar();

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
    std::unique_ptr<modWinManager> m_winManager;
    std::unique_ptr<modChanWinManager> m_chanWinManager;
    modPluginManager m_pluginManager{*this};
    modCommands m_commands;
    QPointer<frmEmoticons> m_emoticonPicker;
    modDeclerations m_globals{*this};
    MessengerServices m_services;
    std::unique_ptr<modMailManager> m_mailManager;
    std::unique_ptr<modAnnounceManager> m_announceManager;
    std::unique_ptr<PeerAddressWait> m_peerAddressWait;
    QPointer<Form1> m_mainWindow;
    // Unloaded main windows not deleted yet (deleted with the context at the latest).
    QList<QPointer<Form1>> m_unloaded;
    QPointer<frmPopup> m_windowBar;
    double m_timerScale = 1.0;
};

} // namespace telvora
