#pragma once

#include <functional>

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include "messenger/chat/ChatConversation.h"

class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;

namespace telvora {

class Container;
class IRCWin;
class MessengerContext;

// The parts every chat window owns alike, whatever its kind of widget (the private window is a
// bare widget, the channel window a main window with a menu bar): the chat view, the add-on
// panel with the strip that opens it, the input bar with its box and four buttons, and the
// options menu. The parts wire these widgets to the window's ChatConversation; the window places
// them (its own layout), adds what only it has and keeps its documented names as its interface.
// Each window builds the parts in its own order, since the order is the widgets' stacking order.
class ChatWindowParts : public QObject {
    Q_OBJECT
public:
    // `window` is the top-level window: the emoticon picker's owner and the window shown, raised
    // and restored.
    ChatWindowParts(MessengerContext& context, QWidget* window, ChatConversation& chat);

    // The chat view "IRCWin1" in `parent`; it hands the focus back to the input box.
    IRCWin* buildChatView(QWidget* parent);
    // The add-on panel and the strip that opens and closes it (with its arrow "Label1"), in
    // `parent`; `stripClick` is the strip's click.
    void buildAddonPanel(QWidget* parent, const QString& panelName, const QString& stripName,
                         std::function<void()> stripClick);
    // The input bar "Picture3": the line "Line1", the box "Text1" and the button group
    // "Picture5" with "Image2" (send), "Image3" (send an action), "Image1" (emoticons) and
    // "Image4" (options), drawn by `picture` (0 to 3 in that order).
    void buildInputBar(QWidget* parent, QPixmap (*picture)(int which));
    // The options menu "mnuCheck" that "Image4" opens; the window adds its items.
    QMenu* buildOptionsMenu();

    // A new hidden add-on panel ("plugins<index>") at the end of the panel's stack.
    Container* addContainer();
    // Shows one add-on in the last panel, after adding a spare panel when `addSpare`.
    void Install(const QString& ProgID, const QString& Name, bool Expand, bool addSpare);
    // Installs the entries of an add-on list ("ProgID@Name") with a spare panel after each. An
    // error ends the installation quietly; what was installed stays. With `needsAt` an entry
    // without "@" is such an error.
    void installList(const QStringList& entries, bool needsAt);
    // Stacks the add-on panels from the top.
    void ReArrange();
    // Deletes the add-on panels while the conversation they may still talk to is whole.
    void dropAddons();

    // The buttons: send the box as text or as an action, open the emoticon picker at the
    // button, open the options menu above its button.
    void sendBox(bool action);
    void Image1_MouseUp();
    void Image4_MouseUp();
    // Inserts an emoticon code at the caret of the input box.
    void Emotion(const QString& Code);

    // Docks the input bar along the bottom of a `width` x `height` client (pixels), the panel
    // (`panelWidth` twips wide) along its right edge and the strip beside it.
    void dock(int width, int height, int panelWidth);
    // The line over the bar, the button group, the box and the strip's arrow, in twips (the
    // arrow's top in pixels).
    void placeLine(int endTwips);
    void placeButtons(int leftTwips);
    void placeText(int widthTwips);
    void placeArrow(int topPixels);
    // The arrow in the middle of the strip's height.
    void centreArrow();
    // The strip's arrow: ">>" while the panel is open.
    void showPanelOpen(bool open);
    QString arrow() const;

    // What both windows do to themselves alike. A close goes ahead while the window unloads or
    // when `goAhead`; otherwise it is the conversation's close question.
    void closeAsked(QCloseEvent* event, bool goAhead);
    // Closes the window for good: hidden now, deleted later.
    void unloadWindow();
    void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor);
    void setTimeStamp(bool on);
    // Every show the member asks for: shown, no longer minimised, in front and activated, with
    // the keyboard in the input box. restoreWindow also takes a maximised window back to normal.
    void showWindow();
    void restoreWindow();
    void focusWindow();
    // The same for text that arrived, but the window already active keeps its caret where it is.
    void bringToFront();
    // Shown without taking the keyboard, when it was hidden: for text that arrived.
    void showInBackground();
    bool isForeground() const;
    void setCaption(const QString& caption);

    IRCWin* chatView() const { return m_irc; }
    QWidget* panel() const { return m_panel; }
    QWidget* strip() const { return m_strip; }
    QWidget* inputBar() const { return m_bar; }
    QWidget* buttons() const { return m_buttons; }
    QLineEdit* text() const { return m_text1; }
    QMenu* optionsMenu() const { return m_mnuCheck; }
    const QList<Container*>& plugins() const { return m_plugins; }

    // The links every chat window of `context` uses: SendPM, MyNick, the colours, the popup
    // (`popupKind`, with `icon`), SendFile; `refresh` rebuilds the open-windows list.
    static void fillLinks(ChatConversation::Links& links, MessengerContext& context,
                          std::function<void()> refresh, int popupKind, QPixmap (*icon)());
    // Deletes every top-level window W of `context` (`contextOf` tells a window's context).
    template <typename W>
    static void deleteWindowsOf(MessengerContext& context,
                                const std::function<MessengerContext*(W*)>& contextOf) {
        // Found among the live top-level windows, so a table slot holding something else is
        // never touched.
        QList<QPointer<W>> windows;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<W*>(top);
            if (window && contextOf(window) == &context)
                windows.append(window);
        }
        for (const QPointer<W>& window : windows)
            delete window.data(); // leaves the table on its way
    }

    // Twips to pixels, and a widget's plain background (a BGR colour).
    static int px(int twips);
    static int py(int twips);
    static void paintBackground(QWidget* w, quint32 bgr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessengerContext& m_context;
    QWidget* m_window;
    ChatConversation& m_chat;
    std::function<void()> m_stripClick;
    bool m_unloading = false;

    IRCWin* m_irc = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_strip = nullptr;
    QLabel* m_label1 = nullptr;
    QWidget* m_bar = nullptr;
    QFrame* m_line1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QWidget* m_buttons = nullptr;
    QLabel* m_image[4] = {};
    QMenu* m_mnuCheck = nullptr;
    QList<Container*> m_plugins;
};

} // namespace telvora
