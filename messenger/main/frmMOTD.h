#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

namespace telvora {

class IRCWin;
class MessengerContext;

// The "Message Of The Day" window: the server's message after the login, in a chat view, unless
// the member switched it off with the window's check box (Settings\ShowMOTD "1" shows it).
class frmMOTD : public QWidget {
    Q_OBJECT
public:
    explicit frmMOTD(MessengerContext& context, QWidget* parent = nullptr);

    // Shows the message (lines separated by CR LF), or closes the window when switched off.
    // Returns false when the window closed (it is then deleted later).
    bool Display(const QString& Text);

    IRCWin* IRCWin1() const { return m_irc; }
    QCheckBox* Check1() const { return m_check1; }

private:
    void Check1_Click();

    MessengerContext& m_context;
    IRCWin* m_irc;
    QCheckBox* m_check1;
};

} // namespace telvora
