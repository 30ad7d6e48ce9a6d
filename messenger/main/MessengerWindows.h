#pragma once

namespace telvora {

class Form1;
class MailTransport;
class MessengerContext;
class frmPopup;

// The messenger's main window and window bar, kept in the messenger's context.

// The main window while it is loaded, else null.
Form1* mainWindow(MessengerContext& context);
// Loads the main window when it is not loaded (its loading connects); returns it.
Form1& loadMainWindow(MessengerContext& context);
// Unloads the main window (deleted later); nothing when it is not loaded.
void unloadMainWindow(MessengerContext& context);

// The window bar, null until the start routine shows it.
frmPopup* windowBar(MessengerContext& context);
// Shows the window bar (modeless), creating it when there is none.
void showWindowBar(MessengerContext& context);

// The offline mail exchange of the messenger, null until the start routine put it in place;
// putting it in place (once) wires it to the main window's IRC control and mail check timer.
MailTransport* mailTransport(MessengerContext& context);
void installMailTransport(MessengerContext& context);
// Puts the announcements exchange in place (once), sending through the main window's IRC
// control.
void installAnnounceExchange(MessengerContext& context);

// Brings the messenger up: colours, the selected server, the start-up state and lists, the
// window factories, the window bar, the main window (whose first loading connects) and the
// friends list. Every step goes to the error trap on its own ("StartMessenger"): one that fails
// keeps none of the later ones from running.
void StartMessenger(MessengerContext& context);

} // namespace telvora
