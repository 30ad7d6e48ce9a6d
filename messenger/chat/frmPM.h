#pragma once

#include <QList>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "messenger/chat/PMConversation.h"
#include "messenger/core/PMWindow.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;

namespace telvora {

class Container;
class IRCWin;
class MessengerContext;

// The window of one private conversation: the chat view, the input bar with its four buttons
// and the column of add-on panels at the right edge. What it decides lives in PMConversation;
// the window gives it widgets, the private window table and the messenger's links.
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
    void showWindow() override;
    void focusWindow() override;
    void hideWindow() override;
    void restoreWindow() override;
    void unNotice() override { m_chat.unNotice(); }

    // Installs one add-on into the column: `HasMore` keeps a hidden spare panel after it.
    void Install(const QString& Plugin, const QString& Name, bool Expand, bool HasMore);
    // Inserts an emoticon code at the caret of the input box (called by name by the picker).
    Q_INVOKABLE void Emotion(const QString& Code);

    PMConversation& conversation() { return m_chat; }
    IRCWin* IRCWin1() const { return m_irc; }
    QLineEdit* Text1() const { return m_text1; }
    QMenu* mnuCheck() const { return m_mnuCheck; }
    const QList<Container*>& plugins() const { return m_plugins; }
    // The add-on column's width in twips and the strip's arrow.
    int columnWidth() const { return m_columnWidth; }
    QString columnArrow() const;
    QWidget* chatArea() const { return m_picture1; }
    QWidget* inputBar() const { return m_picture3; }
    QWidget* column() const { return m_picture2; }
    QPixmap imgChat() const { return m_imgChat; }
    // What the buttons and the strip do when clicked.
    void Image1_MouseUp();
    void Image2_Click();
    void Image3_Click();
    void Image4_MouseUp();
    void Picture4_Click();
    // A close asked for from the title bar (the close question).
    void Form_QueryUnload() { m_chat.Form_QueryUnload(); }
    // The foreground test of the 500 ms timer.
    void Timer1_Timer() { m_chat.Timer1_Timer(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // PMConversation::Window.
    void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) override;
    void setTimeStamp(bool on) override;
    void setCaption(const QString& caption) override;
    void tickOptions(bool noFocus, bool popup, bool timeStamp) override;
    bool RegisterPM() override;
    void UnregisterPM() override;
    void minimizeWindow() override;
    void unloadWindow() override;
    void bringToFront() override;
    bool isForeground() const override;

    PMConversation::Links withCommands(PMConversation::Links links);
    void buildWidgets();
    void installPlugins();
    Container* addContainer();
    void ReArrange();
    void arrange();
    void sendBox(bool action);
    bool inTable() const;

    MessengerContext& m_context;
    PMConversation m_chat;
    bool m_unloading = false;
    int m_columnWidth;

    QWidget* m_picture1 = nullptr; // chat area
    QWidget* m_picture2 = nullptr; // add-on column
    QWidget* m_picture3 = nullptr; // input bar
    QWidget* m_picture4 = nullptr; // column toggle strip
    QWidget* m_picture5 = nullptr; // button group
    QLabel* m_label1 = nullptr;
    QFrame* m_line1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLabel* m_image[4] = {};
    IRCWin* m_irc = nullptr;
    QMenu* m_mnuCheck = nullptr;
    QAction* m_mnuNoFocus = nullptr;
    QAction* m_mnuPopup = nullptr;
    QAction* m_mnuTimeStamp = nullptr;
    QList<Container*> m_plugins;
    QPixmap m_imgChat;
    QTimer m_timer1;
};

} // namespace telvora
