#pragma once

#include <QMainWindow>
#include <QTimer>

#include "messenger/chat/ChanConversation.h"
#include "messenger/chat/ChatWindowParts.h"
#include "messenger/core/ChanWindow.h"

class QAction;

namespace telvora {

class UserListControl;

// The window of one IRC channel: the chat view with the channel's member list to its right, the
// input bar with its four buttons, the add-on panel at the right edge and the "Chat" menu. What
// it decides lives in ChanConversation; the parts every chat window owns live in
// ChatWindowParts. The window places them, adds the member list, its six options, the user menu
// and the "Chat" menu, and gives the conversation the channel window table and the messenger's
// links.
class frmChanChat : public QMainWindow, public ChanWindow, private ChanConversation::Window {
    Q_OBJECT
public:
    // Loads the window: builds it hidden and installs the add-ons enabled for channel windows.
    // The member list comes from the messenger's user list service (none without it).
    frmChanChat(MessengerContext& context, ChanConversation::Links links,
                QWidget* parent = nullptr);
    ~frmChanChat() override;

    // Makes the channel window table of `context` open its new windows as frmChanChat.
    static void installFactory(MessengerContext& context, ChanConversation::Links links);
    // The links to the messenger that a window of `context` uses.
    static ChanConversation::Links messengerLinks(MessengerContext& context);
    // Closes every channel window of `context` for good (messenger shutdown).
    static void unloadAll(MessengerContext& context);

    // ChanWindow.
    QString ChannelName() const override { return m_chat.ChannelName(); }
    bool Changed() const override { return m_chat.Changed(); }
    QString LastRCV() const override { return m_chat.LastRCV(); }
    void Start(const QString& ChannelName) override { m_chat.Start(ChannelName); }
    void PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) override {
        m_chat.PMArrived(Nick, Text, Cmd);
    }
    void UserJoin(const QString& Nick) override { m_chat.UserJoin(Nick); }
    void UserLeft(const QString& Nick) override { m_chat.UserLeft(Nick); }
    void UserQuit(const QString& Nick) override { m_chat.UserQuit(Nick); }
    void UserRename(const QString& OldNick, const QString& NewNick) override {
        m_chat.UserRename(OldNick, NewNick);
    }
    void NamesRespond(const QStringList& Names) override { m_chat.NamesRespond(Names); }
    void lineRefused(const QString& ServerText) override { m_chat.lineRefused(ServerText); }
    void Remove() override { m_chat.Remove(); }
    // Installs one add-on into the next panel and restacks the panels.
    void Install(const QString& ProgID, const QString& Name, bool Expand) override {
        m_parts.Install(ProgID, Name, Expand, true);
    }
    // Inserts an emoticon code at the caret of the input box (called by name by the picker).
    Q_INVOKABLE void Emotion(const QString& Code) override { m_parts.Emotion(Code); }
    void showWindow() override { m_parts.showWindow(); }
    void hideWindow() override { hide(); }
    void restoreWindow() override { m_parts.restoreWindow(); }
    void focusWindow() override { m_parts.focusWindow(); }

    ChanConversation& conversation() { return m_chat; }
    IRCWin* IRCWin1() const { return m_parts.chatView(); }
    UserListControl* UserList1() const { return m_users; }
    QLineEdit* Text1() const { return m_parts.text(); }
    QMenu* mnuCheck() const { return m_parts.optionsMenu(); }
    QMenu* pop() const { return m_pop; }
    QMenu* mnuChat() const { return m_mnuChat; }
    const QList<Container*>& plugins() const { return m_parts.plugins(); }
    // The add-on panel's width in twips and the strip's arrow.
    int panelWidth() const { return m_panelWidth; }
    QString panelArrow() const { return m_parts.arrow(); }
    QWidget* panel() const { return m_parts.panel(); }
    QWidget* inputBar() const { return m_parts.inputBar(); }
    QWidget* userListWidget() const { return m_userListWidget; }
    QPixmap imgChat() const { return m_imgChat; }
    // The caption is shown inverted by the last flash.
    bool captionFlashed() const { return m_flashed; }
    QTimer& tmrFocus() { return m_tmrFocus; }
    QTimer& Timer1() { return m_timer1; }

    // What the buttons and the strip do when clicked.
    void Image1_MouseUp() { m_parts.Image1_MouseUp(); }
    void Image2_Click() { m_parts.sendBox(false); }
    void Image3_Click() { m_parts.sendBox(true); }
    void Image4_MouseUp() { m_parts.Image4_MouseUp(); }
    void Picture2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ChanConversation::Window.
    void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) override {
        m_parts.AddIRCLine(Text, ForeColor, BackColor);
    }
    void setTimeStamp(bool on) override { m_parts.setTimeStamp(on); }
    void setCaption(const QString& caption) override { m_parts.setCaption(caption); }
    void showInBackground() override { m_parts.showInBackground(); }
    void tickOptions(const ChanConversation::Options& options) override;
    bool RegisterChan() override;
    void UnregisterChan() override;
    bool isShown() const override { return QMainWindow::isVisible(); }
    void unloadWindow() override;
    void bringToFront() override { m_parts.bringToFront(); }
    bool isForeground() const override { return m_parts.isForeground(); }
    void beep() override;
    void setFlashTimer(bool on) override;
    void FlashWindow(bool invert) override;

    void buildWidgets();
    void buildMenus();
    void arrange();
    bool inTable() const;

    MessengerContext& m_context;
    QWidget* m_client;
    UserListControl* m_users;
    ChanConversation m_chat;
    ChatWindowParts m_parts;
    bool m_flashed = false;
    int m_panelWidth;

    QWidget* m_userListWidget = nullptr;
    QAction* m_mnuChk[6] = {};
    QMenu* m_pop = nullptr;
    QMenu* m_mnuChat = nullptr;
    QPixmap m_imgChat;
    QTimer m_tmrFocus;
    QTimer m_timer1;
};

} // namespace telvora
