#pragma once

namespace telvora {

class Form1;
class MessengerContext;

// The offline mail windows in the messenger: the services that open viewers and compose
// windows and refresh the mail list, and the main window's Messages page.

// Fills the mail entries of the messenger's services (once is enough; again does no harm).
void installMailWindows(MessengerContext& context);
// Adds the Messages page to a new main window.
void attachMailPanel(MessengerContext& context, Form1& window);

} // namespace telvora
