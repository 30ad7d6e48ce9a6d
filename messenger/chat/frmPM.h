#pragma once

#include <QTimer>
#include <QWidget>

#include "messenger/chat/ChatWindowParts.h"
#include "messenger/chat/PMConversation.h"
#include "messenger/core/PMWindow.h"

class QAction;

namespace telvora {

// The window of one private conversation: the chat view, the input bar with its four buttons
// and the column of add-on panels at the right edge. What it decides lives in PMConversation;
// the parts every chat window owns live in ChatWindowParts. The window places them, adds its
// three options and "Send a file", and gives the conversation the private window table and the
// messenger's links.
class frmPM : public QWidget, public PMWindow, private PMConversation::Window {
    Q_OBJECT
public:
    // Loads the window: builds it hidden and installs the add-ons enabled for private windows.
    frmPM(MessengerContext& context, PMConversation::Links links, QWidget* parent = nullptr);
    ~frmPM() override;

    // Makes the private window table of `context` open its new windows as frmPM with `links`.
    static void installFactory(MessengerContext& context, PMConversation::Links links);
    // The links to the messenger that a window of `context` uses.
    static PMConversation::Links messengerLinks(MessengerContext& context);
    // The chat icon of the window and of its popups.
    static QPixmap chatIcon();
    // The pictures of the input bar's buttons: 0 send, 1 send an action, 2 emoticons, 3 options.
    static QPixmap buttonPicture(int which);
    // Closes every private window of `context` for good (messenger shutdown).
    static void unloadAll(MessengerContext& context);

    // PMWindow.
    QString Nickname() const override { return m_chat.Nickname(); }
    bool InQuit() const override { return m_chat.InQuit(); }
    bool Changed() const override { return m_chat.Changed(); }
    QString LastRCV() const override { return m_chat.LastRCV(); }
    void Start(const QString& Nick) override { m_chat.Start(Nick); }
    void PMArrived(const QString& Text, const QString& Cmd) override {
        m_chat.PMArrived(Text, Cmd);
    }
    void Rename(const QString& NewNick) override { m_chat.Rename(NewNick); }
    void UserQuit() override { m_chat.UserQuit(); }
    void UserEnter() override { m_chat.UserEnter(); }
    void noSuchNick(const QString& ServerText) override { m_chat.noSuchNick(ServerText); }
    void showWindow() override { m_parts.showWindow(); }
    void focusWindow() override { m_parts.focusWindow(); }
    void hideWindow() override { hide(); }
    void restoreWindow() override { m_parts.restoreWindow(); }
    void unNotice() override { m_chat.unNotice(); }

    // Installs one add-on into the column: `HasMore` keeps a hidden spare panel after it.
    void Install(const QString& Plugin, const QString& Name, bool Expand, bool HasMore) {
        m_parts.Install(Plugin, Name, Expand, HasMore);
    }
    // Inserts an emoticon code at the caret of the input box (called by name by the picker).
    Q_INVOKABLE void Emotion(const QString& Code) { m_parts.Emotion(Code); }

    PMConversation& conversation() { return m_chat; }
    IRCWin* IRCWin1() const { return m_parts.chatView(); }
    QLineEdit* Text1() const { return m_parts.text(); }
    QMenu* mnuCheck() const { return m_parts.optionsMenu(); }
    const QList<Container*>& plugins() const { return m_parts.plugins(); }
    // The add-on column's width in twips and the strip's arrow.
    int columnWidth() const { return m_columnWidth; }
    QString columnArrow() const { return m_parts.arrow(); }
    QWidget* chatArea() const { return m_picture1; }
    QWidget* inputBar() const { return m_parts.inputBar(); }
    QWidget* column() const { return m_parts.panel(); }
    QPixmap imgChat() const { return m_imgChat; }
    // What the buttons and the strip do when clicked.
    void Image1_MouseUp() { m_parts.Image1_MouseUp(); }
    void Image2_Click() { m_parts.sendBox(false); }
    void Image3_Click() { m_parts.sendBox(true); }
    void Image4_MouseUp() { m_parts.Image4_MouseUp(); }
    void Picture4_Click();
    // A close asked for from the title bar (the close question).
    void Form_QueryUnload() { m_chat.Form_QueryUnload(); }
    // The foreground test of the 500 ms timer.
    void Timer1_Timer() { m_chat.Timer1_Timer(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // PMConversation::Window.
    void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) override {
        m_parts.AddIRCLine(Text, ForeColor, BackColor);
    }
    void setTimeStamp(bool on) override { m_parts.setTimeStamp(on); }
    void setCaption(const QString& caption) override { m_parts.setCaption(caption); }
    void showInBackground() override { m_parts.showInBackground(); }
    void tickOptions(bool noFocus, bool popup, bool timeStamp) override;
    bool RegisterPM() override;
    void UnregisterPM() override;
    void minimizeWindow() override;
    void unloadWindow() override;
    void bringToFront() override { m_parts.bringToFront(); }
    bool isForeground() const override { return m_parts.isForeground(); }

    PMConversation::Links withCommands(PMConversation::Links links);
    void buildWidgets();
    void arrange();
    bool inTable() const;

    MessengerContext& m_context;
    PMConversation m_chat;
    ChatWindowParts m_parts;
    int m_columnWidth;

    QWidget* m_picture1 = nullptr; // chat area
    QAction* m_mnuNoFocus = nullptr;
    QAction* m_mnuPopup = nullptr;
    QAction* m_mnuTimeStamp = nullptr;
    QPixmap m_imgChat;
    QTimer m_timer1;
};

} // namespace telvora
