#pragma once

#include "messenger/chat/AddonChain.h"
#include "messenger/chat/Container.h"
#include "messenger/core/MessengerContext.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class QLabel;

namespace telvora {
class plg_Encrypt;
}

namespace testsupport {

// A chat window cut down to what the add-on protocol needs: one panel with the encryption
// add-on, the window's routing of add-on messages, the lines it prints and what it sends.
// Registers the encryption add-on for its own context and nick while it is built.
class AddonTestWindow {
public:
    AddonTestWindow(const QString& me, const QString& partner);
    ~AddonTestWindow();

    // The user types a line (or an action) and presses Enter.
    void type(const QString& text, bool action = false);
    // A private message from `from`: plain text (cmd empty) or a CTCP request cmd + text.
    void receive(const QString& text, const QString& cmd, const QString& from);
    // A window message whose Data is not read back ("CON|...", "USR|...").
    void notify(const QString& message) { chain.notify(message); }

    void setKey(const QString& key);
    QLabel* switchLabel() const;
    void clickSwitch();
    QString keyBox() const;

    // What goes to the partner: text, and whether it is a CTCP request (without Chr(1)).
    std::function<void(const QString& text, bool ctcp)> send;

    QTemporaryDir dir;
    telvora::MessengerContext context{dir.path()};
    telvora::Container panel{context};
    telvora::AddonChain chain;
    telvora::plg_Encrypt* addon = nullptr;
    // Lines printed: "addon:" + an add-on line, "<nick> text", "* nick action".
    QStringList printed;
    // Every message sent, in order.
    QList<QPair<QString, bool>> wire;

private:
    void sendData(const QString& text);

    QString m_me;
};

} // namespace testsupport
