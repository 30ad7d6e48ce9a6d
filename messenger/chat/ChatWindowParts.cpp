/*
 * Builds the widgets of one chat window (the chat view, the add-on panel with its toggle strip,
 * the input bar with its text box and four picture buttons, and the options menu) and routes their
 * events to the shared ChatConversation. Sizes and places are given in twips and turned into
 * pixels through WindowBarStyle. The build methods set the members the others use: buildInputBar
 * creates m_text1, which the view's ReleaseFocus handler, sendBox and Emotion need, and
 * buildAddonPanel creates m_panel, which addContainer uses as parent. Handlers run their work in
 * TrapScope steps named after the event, and fillLinks separately wires ChatConversation's
 * callbacks to the messenger context.
 */
#include "messenger/chat/ChatWindowParts.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "messenger/chat/ChatInputLook.h"
#include "messenger/chat/Container.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/chat/PMLayout.h"
#include "messenger/chat/WindowBarStyle.h"
#include "messenger/chat/frmEmoticons.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modPluginManager.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace {

using Style = WindowBarStyle;
using platform::ui::WindowFront;

// A channel-list entry without "@" between ProgID and name.
constexpr qint32 ErrBadAddonEntry = 9;

// The input bar's places, in twips: the same in every chat window.
using Bar = PMLayout;

} // namespace

int ChatWindowParts::px(int twips) {
    return Style::toPixelsX(twips);
}

int ChatWindowParts::py(int twips) {
    return Style::toPixelsY(twips);
}

void ChatWindowParts::paintBackground(QWidget* w, quint32 bgr) {
    // Child widgets do not paint their background by default; without this the Window colour set
    // below would not show.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Style::fromBgr(bgr));
    w->setPalette(pal);
}

ChatWindowParts::ChatWindowParts(MessengerContext& context, QWidget* window, ChatConversation& chat)
    : m_context(context), m_window(window), m_chat(chat) {}

IRCWin* ChatWindowParts::buildChatView(QWidget* parent) {
    m_irc = new IRCWin(m_context, parent);
    m_irc->setObjectName(QStringLiteral("IRCWin1"));
    connect(m_irc, &IRCWin::ReleaseFocus, this, [this] {
        TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCWin1_ReleaseFocus"));
        // m_text1 comes from buildInputBar, which must have run before the view sends
        // ReleaseFocus.
        trap.step([&] { m_text1->setFocus(); });
    });
    return m_irc;
}

void ChatWindowParts::buildAddonPanel(QWidget* parent, const QString& panelName,
                                      const QString& stripName, std::function<void()> stripClick) {
    // Called on a left-button release on the strip or its arrow label, as eventFilter decides.
    m_stripClick = std::move(stripClick);
    m_panel = new QWidget(parent);
    m_panel->setObjectName(panelName);
    paintBackground(m_panel, 0xE7A27B);

    m_strip = new QWidget(parent);
    m_strip->setObjectName(stripName);
    paintBackground(m_strip, 0xC7571E);
    m_strip->setCursor(Qt::PointingHandCursor);
    // The strip and its label are both watched, so eventFilter treats a click on either as one
    // strip click.
    m_strip->installEventFilter(this);
    m_label1 = new QLabel(QStringLiteral("<<"), m_strip);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);
    paintBackground(m_label1, 0xE7A27B);
    QPalette labelPal = m_label1->palette();
    labelPal.setColor(QPalette::WindowText, Style::fromBgr(0x404040));
    m_label1->setPalette(labelPal);
    m_label1->setCursor(Qt::PointingHandCursor);
    m_label1->installEventFilter(this);
}

void ChatWindowParts::buildInputBar(QWidget* parent, QPixmap (*picture)(int which)) {
    m_bar = new QWidget(parent);
    m_bar->setObjectName(QStringLiteral("Picture3"));
    paintBackground(m_bar, 0xF3B5AF);
    m_line1 = new QFrame(m_bar);
    m_line1->setObjectName(QStringLiteral("Line1"));
    paintBackground(m_line1, 0xE68366);

    m_text1 = new QLineEdit(m_bar);
    m_text1->setObjectName(QStringLiteral("Text1"));
    ChatInputLook::apply(m_text1);
    m_text1->installEventFilter(this);
    connect(m_text1, &QLineEdit::textChanged, this, [this](const QString& text) {
        // When Text1_Change returns true the box is emptied; clearing a non-empty box emits
        // textChanged once more with an empty text.
        if (m_chat.Text1_Change(text)) {
            m_text1->clear();
            m_text1->setFocus();
        }
    });

    m_buttons = new QWidget(m_bar);
    m_buttons->setObjectName(QStringLiteral("Picture5"));
    paintBackground(m_buttons, 0xAA888A);
    const QString tips[4] = {QStringLiteral("Send Text (Enter)"),
                             QStringLiteral("Send Action Text (Ctrl+Enter)"),
                             QStringLiteral("Emotions"), QStringLiteral("Options")};
    const char* names[4] = {"Image2", "Image3", "Image1", "Image4"};
    // Index 0 is Send, 1 the action send, 2 the emoticon picker and 3 the options menu;
    // eventFilter and the MouseUp handlers rely on this order, not on the object names.
    for (int i = 0; i < 4; ++i) {
        m_image[i] = new QLabel(m_buttons);
        m_image[i]->setObjectName(QLatin1String(names[i]));
        m_image[i]->setPixmap(picture(i));
        m_image[i]->setToolTip(tips[i]);
        m_image[i]->setCursor(Qt::PointingHandCursor);
        m_image[i]->setGeometry(px(Bar::ButtonLeft[i]), py(Bar::ButtonTop), px(Bar::ButtonSize),
                                py(Bar::ButtonSize));
        m_image[i]->installEventFilter(this);
    }
}

QMenu* ChatWindowParts::buildOptionsMenu() {
    m_mnuCheck = new QMenu(m_window);
    m_mnuCheck->setObjectName(QStringLiteral("mnuCheck"));
    return m_mnuCheck;
}

Container* ChatWindowParts::addContainer() {
    auto* c = new Container(m_context, m_panel);
    // The index is fixed at creation and names this panel in plugins_DataBroadcast; it matches the
    // panel's place in m_chat.plugins() because both lists grow together and dropAddons clears
    // both.
    const int index = int(m_plugins.size());
    c->setObjectName(QStringLiteral("plugins%1").arg(index));
    c->hide();
    m_plugins.append(c);
    // The conversation holds this lambda and reaches the container through it, so it has to be
    // cleared before the container is deleted, as dropAddons does.
    m_chat.plugins().addPanel([c](QString& data) { c->Broadcast(data); });
    connect(c, &Container::DataBroadcast, this,
            [this, index](const QString& data) { m_chat.plugins_DataBroadcast(index, data); });
    connect(c, &Container::Resize, this, [this] {
        TrapScope trap(m_context.errorTrap(), QStringLiteral("plugins_Resize"));
        trap.step([&] { ReArrange(); });
    });
    return c;
}

void ChatWindowParts::Install(const QString& ProgID, const QString& Name, bool Expand,
                              bool addSpare) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Install"));
    // Counted before a spare is added: the add-on goes into the container that was last before the
    // call, and with addSpare a new hidden container takes that place as the next spare.
    const int n = int(m_plugins.size());
    trap.step([&] {
        if (addSpare)
            addContainer();
    });
    trap.step([&] {
        Container* c = m_plugins.at(n - 1);
        c->show();
        c->Init(ProgID, Name, Expand);
    });
    trap.step([&] { ReArrange(); });
}

void ChatWindowParts::installList(const QStringList& entries, bool needsAt) {
    runSilently(QStringLiteral("Form_Load"), [&] {
        for (const QString& entry : entries) {
            if (entry.isEmpty())
                continue;
            // The throw leaves the loop, so entries after a bad one are not installed.
            if (needsAt && !entry.contains(QLatin1Char('@')))
                throw MessengerError(ErrBadAddonEntry, QStringLiteral("Subscript out of range"));
            // Collapsed: each panel shows its title until the member opens it.
            Install(modPluginManager::progIdOf(entry), modPluginManager::nameOf(entry), false,
                    true);
        }
    });
}

void ChatWindowParts::ReArrange() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ReArrange"));
    trap.step([&] {
        int top = 0;
        // Containers are stacked top down in list order, each at the sum of the heights above it;
        // a Resize from any container reruns this.
        for (Container* c : m_plugins) {
            c->move(0, top);
            top += c->height();
        }
    });
}

void ChatWindowParts::dropAddons() {
    // Both registries are emptied before deletion, so nothing reached during qDeleteAll finds
    // these containers or the broadcast lambdas that capture them.
    const QList<Container*> panels = m_plugins;
    m_plugins.clear();
    m_chat.plugins().clear();
    qDeleteAll(panels);
}

void ChatWindowParts::sendBox(bool action) {
    // The box is emptied and refocused before the conversation gets the text, whatever its handler
    // then does.
    const QString text = m_text1->text();
    m_text1->clear();
    m_text1->setFocus();
    if (action)
        m_chat.Image3_Click(text);
    else
        m_chat.Image2_Click(text);
}

void ChatWindowParts::Image1_MouseUp() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image1_MouseUp"));
    trap.step([&] {
        // The picker opens at the button's lower-left corner on the screen, in twips.
        const QPoint corner = m_image[2]->mapToGlobal(QPoint(0, m_image[2]->height()));
        frmEmoticons::Display(m_context, m_window, corner.x() * Style::twipsPerPixelX(),
                              corner.y() * Style::twipsPerPixelY());
    });
}

void ChatWindowParts::Image4_MouseUp() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image4_MouseUp"));
    // The menu's corner is put one button height above the button's top, so it opens over the bar
    // rather than below it.
    trap.step(
        [&] { m_mnuCheck->popup(m_image[3]->mapToGlobal(QPoint(0, -m_image[3]->height()))); });
}

void ChatWindowParts::Emotion(const QString& Code) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Emotion"));
    int p = 0;
    trap.step([&] {
        m_text1->setFocus();
        p = m_text1->cursorPosition();
    });
    trap.step([&] {
        const QString text = m_text1->text();
        // setText moves the caret to the end, so the next step puts it back just after the code:
        // "hello" with the caret at 2 and ":)" gives "he:)llo" with the caret at 4.
        m_text1->setText(text.left(p) + Code + text.mid(p));
    });
    trap.step([&] { m_text1->setCursorPosition(p + int(Code.size())); });
}

void ChatWindowParts::dock(int width, int height, int panelWidth) {
    const int barH = py(Bar::BarHeight);
    const int panelW = px(panelWidth);
    const int stripW = px(Bar::StripWidth);
    // Traced for a 500 by 400 window with bar 30, panel 150 and strip 10 pixels: bar at (0, 370,
    // 500, 30), panel at (350, 0, 150, 370), strip at (340, 0, 10, 370); qMax keeps places and
    // heights from going negative in a window smaller than the bar or panel.
    m_bar->setGeometry(0, qMax(0, height - barH), width, barH);
    m_panel->setGeometry(qMax(0, width - panelW), 0, panelW, qMax(0, height - barH));
    m_strip->setGeometry(qMax(0, width - panelW - stripW), 0, stripW, qMax(0, height - barH));
}

void ChatWindowParts::placeLine(int endTwips) {
    // A one-pixel line along the bar's top edge, from its left end to the given width.
    m_line1->setGeometry(0, 0, px(endTwips), 1);
}

void ChatWindowParts::placeButtons(int leftTwips) {
    m_buttons->setGeometry(px(leftTwips), 0, px(Bar::ButtonsWidth), py(Bar::BarHeight));
}

void ChatWindowParts::placeText(int widthTwips) {
    m_text1->setGeometry(px(Bar::TextLeft), py(Bar::TextTop), px(widthTwips), py(Bar::TextHeight));
}

void ChatWindowParts::placeArrow(int topPixels) {
    m_label1->setGeometry(0, topPixels, px(Bar::StripWidth), py(Bar::ArrowHeight));
}

void ChatWindowParts::centreArrow() {
    // A 370-pixel strip with a 20-pixel arrow puts the arrow at 175; a strip shorter than the
    // arrow puts it at 0.
    placeArrow(qMax(0, (m_strip->height() - py(Bar::ArrowHeight)) / 2));
}

void ChatWindowParts::showPanelOpen(bool open) {
    m_label1->setText(open ? QStringLiteral(">>") : QStringLiteral("<<"));
}

QString ChatWindowParts::arrow() const {
    // The panel's open state is read back from the label's text, ">>" meaning open.
    return m_label1->text();
}

void ChatWindowParts::closeAsked(QCloseEvent* event, bool goAhead) {
    // After unloadWindow, or when the caller allows it, the close goes ahead; otherwise it is
    // refused and left to Form_QueryUnload, which may end in unloadWindow.
    if (m_unloading || goAhead) {
        event->accept();
        return;
    }
    event->ignore();
    m_chat.Form_QueryUnload();
}

void ChatWindowParts::unloadWindow() {
    // Set first so any close request during unloading is accepted by closeAsked; deleteLater lets
    // the current event finish before the window goes.
    m_unloading = true;
    m_window->hide();
    m_window->deleteLater();
}

void ChatWindowParts::AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) {
    m_irc->AddIRCLine(Text, ForeColor, BackColor);
}

void ChatWindowParts::setTimeStamp(bool on) {
    m_irc->setTimeStamp(on);
}

void ChatWindowParts::showWindow() {
    focusWindow();
}

void ChatWindowParts::showInBackground() {
    WindowFront::showInBackground(m_window);
}

void ChatWindowParts::restoreWindow() {
    // Only the minimised and maximised bits are cleared; any other state bits stay.
    m_window->setWindowState(m_window->windowState() &
                             ~(Qt::WindowMinimized | Qt::WindowMaximized));
    focusWindow();
    m_window->update();
}

void ChatWindowParts::focusWindow() {
    WindowFront::bringToFront(m_window);
    // Until the window manager activates the window this names the widget that gets the keys.
    m_text1->setFocus();
}

void ChatWindowParts::bringToFront() {
    // Text for the window the member is in leaves his caret where he put it (a selection in
    // the log, a user picked in the list); only a window that comes to the front gets it in
    // its input box.
    if (isForeground())
        WindowFront::bringToFront(m_window);
    else
        focusWindow();
}

bool ChatWindowParts::isForeground() const {
    // Compares with the application's active window, so it is false whenever another application
    // has the focus.
    return QApplication::activeWindow() == m_window;
}

void ChatWindowParts::setCaption(const QString& caption) {
    // A caption is plain text, but Qt reads "[*]" as the unsaved-changes mark.
    QString plain = caption;
    // "a [*] b" becomes "a [*][*] b", which Qt shows as "a [*] b".
    m_window->setWindowTitle(plain.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

bool ChatWindowParts::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text1) {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Return and keypad Enter both send; holding Ctrl makes it an action.
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const bool action = key->modifiers().testFlag(Qt::ControlModifier);
        const QString text = m_text1->text();
        m_text1->clear();
        m_text1->setFocus();
        m_chat.Text1_KeyPress(text, action);
        // Returning true keeps the key from reaching the line edit itself.
        return true;
    }
    const bool onStrip = watched == m_strip || watched == m_label1;
    const bool clickable =
        onStrip || std::find(std::begin(m_image), std::end(m_image), watched) != std::end(m_image);
    // The press is taken, so the release comes back to the same button.
    if (clickable && event->type() == QEvent::MouseButtonPress)
        return true;
    if (clickable && event->type() == QEvent::MouseButtonRelease) {
        const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // The two send buttons answer only the left button; the emoticon and options buttons
        // answer any button.
        if (watched == m_image[0] && left)
            sendBox(false);
        else if (watched == m_image[1] && left)
            sendBox(true);
        else if (watched == m_image[2])
            Image1_MouseUp();
        else if (watched == m_image[3])
            Image4_MouseUp();
        else if (onStrip && left && m_stripClick)
            m_stripClick();
        // Every release on a clickable widget is taken, even one that no branch above handles.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ChatWindowParts::fillLinks(ChatConversation::Links& links, MessengerContext& context,
                                std::function<void()> refresh, int popupKind, QPixmap (*icon)()) {
    // Every link captures the context by reference, so the context must outlive the links.
    links.SendPM = [&context](const QString& Target, const QString& Text, bool IsSpecial) {
        MessengerServices::run(context.services().SendPM, Target, Text, IsSpecial);
    };
    links.MyNick = [&context] { return context.globals().MyNick; };
    // The colours are read from the globals on each call, so the conversation always gets the
    // current settings.
    links.colours = [&context] {
        const modDeclerations& g = context.globals();
        ChatConversation::Colours c;
        c.PMTextColor = g.PMTextColor;
        c.PMBackColor = g.PMBackColor;
        c.AddonTextColor = g.AddonTextColor;
        c.AddonBackColor = g.AddonBackColor;
        c.ActionTextColor = g.ActionTextColor;
        c.ActionBackColor = g.ActionBackColor;
        c.OwnTextColor = g.OwnTextColor;
        c.OwnBackColor = g.OwnBackColor;
        return c;
    };
    links.RefreshWindows = std::move(refresh);
    links.ShowPopup = [&context, popupKind, icon](const QString& Caption, const QString& Text) {
        // With the "type" sound, neither sticky nor clickable.
        context.globals().ShowPopup(Caption, Text, icon(), 2, false, QString(), false, popupKind,
                                    0);
    };
    links.SendFile = [&context](const QString& Target, const QString& File, bool autoSend,
                                bool resolve) {
        MessengerServices::run(context.services().SendFile, Target, File, autoSend, resolve);
    };
}

} // namespace telvora
