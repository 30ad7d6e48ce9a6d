#pragma once

#include <QString>

namespace telvora {

class MessengerContext;

// The system channel's relay: CTCP commands in the system channel that begin with "_" go to
// every party on the hub (HubIRCSysCommand); plain text and other commands are dropped. Also
// the main window's hooks for our own join of the system channel (SysOK: the first mail check)
// and for its loss (SysErr). Keeps no state of its own.
class modSysPMHandle {
public:
    explicit modSysPMHandle(MessengerContext& context) : m_context(context) {}

    // Text or a CTCP request (Command its word, empty for text) in the system channel; User and
    // Host are not used. Ends silently on any error.
    void IRC(const QString& Text, const QString& Command, const QString& Nickname,
             const QString& User, const QString& Host);
    void SysOK();
    void SysErr();

private:
    MessengerContext& m_context;
};

} // namespace telvora
