#pragma once

namespace telvora {

class MessengerContext;

// The file transfer in the messenger: fills the services that load and unload the receiving
// window and open the send dialog (once is enough; again does no harm).
void installFileTransfer(MessengerContext& context);

} // namespace telvora
