/*
 * A channel chat window in Qt widgets around a ChanConversation: the window hands that
 * conversation its menu clicks, user list events and timer ticks and passes itself as the
 * conversation's window. The constructor builds the widgets, then the menus, installs the channel
 * add-ons and starts the focus timer; the flash timer runs only through setFlashTimer. Resizes of
 * the client area go through arrange, which converts pixel sizes to twips for ChanLayout and
 * applies its results back in pixels. The destructor leaves the channel table if the window is in
 * it, and unloadAll deletes the channel windows when the context unloads.
 */
#include "messenger/chat/frmChanChat.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

#include "messenger/chat/ChanLayout.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/chat/WindowBarStyle.h"
#include "messenger/chat/frmPM.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/UserListControl.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modPluginManager.h"
#include "messenger/core/modWinManager.h"

namespace telvora {

namespace {

using Style = WindowBarStyle;
using Parts = ChatWindowParts;

} // namespace

// The user list comes from the services only when its factory is set; otherwise it stays null and
// buildWidgets places a plain widget instead.
frmChanChat::frmChanChat(MessengerContext& context, ChanConversation::Links links, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_client(new QWidget(this)),
      m_users(context.services().createUserList ? context.services().createUserList(m_client)
                                                : nullptr),
      m_chat(context.errorTrap(), context.settings(), *this, m_users, std::move(links)),
      m_parts(context, this, m_chat), m_panelWidth(ChanLayout::ClosedPanel) {
    // The channel windows use the context, so they close before it goes.
    context.onUnload(QStringLiteral("frmChanChat"), [&context] { unloadAll(context); });
    buildWidgets();
    buildMenus();
    // An entry without "@" ends the loading.
    m_parts.installList(context.pluginManager().ChanPluginList(), true);
    // Intervals follow the context's timer scale and are kept at least 1 ms: a scale of 0.0001
    // rounds 500 to 0, which becomes 1.
    const double scale = context.timerScale();
    m_tmrFocus.setInterval(qMax(1, qRound(500 * scale)));
    connect(&m_tmrFocus, &QTimer::timeout, this, [this] { m_chat.tmrFocus_Timer(); });
    m_tmrFocus.start();
    m_timer1.setInterval(qMax(1, qRound(1000 * scale)));
    // Timer1 is connected but not started; setFlashTimer starts and stops it.
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_chat.Timer1_Timer(); });
}

frmChanChat::~frmChanChat() {
    // Add-ons go first, while the window's child widgets still exist.
    m_parts.dropAddons();
    // The table holds plain pointers: leave it before going.
    if (inTable())
        UnregisterChan();
}

void frmChanChat::buildWidgets() {
    setWindowTitle(QStringLiteral("Channel #Name"));
    setCentralWidget(m_client);
    m_client->setObjectName(QStringLiteral("client"));
    Parts::paintBackground(m_client, 0xF9F2EA);
    // The filter catches the client's resizes, which drive arrange.
    m_client->installEventFilter(this);
    m_imgChat = frmPM::chatIcon();
    setWindowIcon(m_imgChat);

    m_parts.buildChatView(m_client)->move(Parts::px(ChanLayout::Margin),
                                          Parts::py(ChanLayout::Margin));

    // With a list, double-clicks and mouse releases go to the conversation; without one a blank
    // widget takes its name and place, so arrange always has a widget to size.
    if (m_users) {
        m_userListWidget = m_users->widget();
        UserListControl::Events events;
        events.DblClick = [this](const QString& nick) { m_chat.UserList1_DblClick(nick); };
        // The menu pops up only when the conversation answers true; x and y come in twips relative
        // to the list, so they are turned into pixels, offset by the list's position and mapped to
        // the screen.
        events.MouseUp = [this](const QString& nick, Qt::MouseButton button, double x, double y) {
            if (!m_chat.UserList1_MouseUp(nick, button))
                return;
            const QPoint at = m_userListWidget->pos() + QPoint(qRound(x / Style::twipsPerPixelX()),
                                                               qRound(y / Style::twipsPerPixelY()));
            m_pop->popup(m_client->mapToGlobal(at));
        };
        m_users->setEvents(std::move(events));
    } else {
        m_userListWidget = new QWidget(m_client);
    }
    m_userListWidget->setObjectName(QStringLiteral("UserList1"));

    m_parts.buildAddonPanel(m_client, QStringLiteral("Picture1"), QStringLiteral("Picture2"),
                            [this] { Picture2_Click(); });
    m_parts.buildInputBar(m_client, &frmPM::buttonPicture);

    // Element 0 of the add-on panels exists from the start, hidden.
    m_parts.addContainer();
}

void frmChanChat::buildMenus() {
    QMenu* options = m_parts.buildOptionsMenu();
    // The six option items come from one table whose order must match the tick array in
    // tickOptions: beep, flash, show, no focus, popup, time stamp.
    const struct {
        const char* name;
        const char* caption;
        void (ChanConversation::*click)();
    } items[6] = {
        {"mnuChkBeep", "Beep on incoming messages", &ChanConversation::mnuChkBeep_Click},
        {"mnuChkFlash", "Flash on incoming messages", &ChanConversation::mnuChkFlash_Click},
        {"mnuChkshow", "Show form on incoming messages", &ChanConversation::mnuChkshow_Click},
        {"mnuNoFocus", "Do not take focus", &ChanConversation::mnuNoFocus_Click},
        {"mnuPopup", "Popup messages when hidden", &ChanConversation::mnuPopup_Click},
        {"mnuTimeStamp", "Time stamp", &ChanConversation::mnuTimeStamp_Click},
    };
    for (int i = 0; i < 6; ++i) {
        m_mnuChk[i] = options->addAction(QLatin1String(items[i].caption));
        m_mnuChk[i]->setObjectName(QLatin1String(items[i].name));
        m_mnuChk[i]->setCheckable(true);
        const auto click = items[i].click;
        // The member pointer is captured by value, so each action calls its own conversation
        // member.
        connect(m_mnuChk[i], &QAction::triggered, this, [this, click] { (m_chat.*click)(); });
    }
    // The ticks start from the conversation's current options.
    tickOptions(m_chat.options());

    // A null click leaves the item without a handler, as for the disabled command placeholder.
    const auto item = [this](QMenu* menu, const char* name, const char* caption,
                             void (ChanConversation::*click)()) {
        QAction* a = menu->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(name));
        if (click)
            connect(a, &QAction::triggered, this, [this, click] { (m_chat.*click)(); });
        return a;
    };

    m_pop = new QMenu(this);
    m_pop->setObjectName(QStringLiteral("pop"));
    item(m_pop, "mnuPM", "Start Private &Chat", &ChanConversation::mnuPM_Click);
    m_pop->addSeparator();
    item(m_pop, "mnuSendFile", "Send &file", &ChanConversation::mnuSendFile_Click);
    item(m_pop, "mnuInfo", "&Info", &ChanConversation::mnuInfo_Click);
    m_pop->addSeparator();
    item(m_pop, "mnuCmd", "(No commands)", nullptr)->setEnabled(false);

    m_mnuChat = menuBar()->addMenu(QStringLiteral("&Chat"));
    m_mnuChat->setObjectName(QStringLiteral("mnuChat"));
    item(m_mnuChat, "mnuSendFileUser", "&Send a file to user...",
         &ChanConversation::mnuSendFileUser_Click);
    m_mnuChat->addSeparator();
    item(m_mnuChat, "mnuPart", "&Part channel", &ChanConversation::mnuPart_Click);
    item(m_mnuChat, "mnuClose", "&Close window", &ChanConversation::mnuClose_Click);
    m_mnuChat->addSeparator();
    item(m_mnuChat, "mnuHide", "&Hide window", &ChanConversation::mnuHide_Click);

    // The menu bar's height is added so the client area itself gets the design size.
    resize(Parts::px(ChanLayout::DesignWidth),
           Parts::py(ChanLayout::DesignHeight) + menuBar()->sizeHint().height());
    arrange();
}

void frmChanChat::arrange() {
    const int w = m_client->width();
    const int h = m_client->height();
    // The docked panel, strip and bar follow the window.
    m_parts.dock(w, h, m_panelWidth);
    m_parts.centreArrow();

    IRCWin* chat = IRCWin1();
    // ChanLayout works in twips: at 15 twips per pixel a 500 pixel client is 7500 twips wide, and
    // each result comes back to pixels through px and py.
    const ChanLayout::Result r = ChanLayout::compute(
        qRound(w * Style::twipsPerPixelX()), qRound(h * Style::twipsPerPixelY()), m_panelWidth,
        qRound(chat->width() * Style::twipsPerPixelX()));
    m_parts.placeLine(r.lineEnd);
    m_parts.placeButtons(r.buttonsLeft);
    // An empty result, from a size that would be negative on a small window, leaves that control
    // as it was.
    if (r.textWidth)
        m_parts.placeText(*r.textWidth);
    // Width and height are set in separate steps, each keeping the other dimension as it is.
    if (r.chatWidth)
        chat->resize(Parts::px(*r.chatWidth), chat->height());
    if (r.userListLeft)
        m_userListWidget->setGeometry(Parts::px(*r.userListLeft), Parts::py(ChanLayout::Margin),
                                      Parts::px(ChanLayout::UserListWidth),
                                      m_userListWidget->height());
    // The user list takes the chat's height so the two stay level.
    if (r.chatHeight) {
        chat->resize(chat->width(), Parts::py(*r.chatHeight));
        m_userListWidget->resize(m_userListWidget->width(), Parts::py(*r.chatHeight));
    }
}

void frmChanChat::Picture2_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Picture2_Click"));
    trap.step([&] {
        // The panel width changes before arrange, so the chat and list follow the new width before
        // the strip's arrow is switched.
        m_panelWidth = ChanLayout::toggledPanel(m_panelWidth);
        arrange();
        m_parts.showPanelOpen(ChanLayout::panelOpen(m_panelWidth));
    });
}

bool frmChanChat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_client && event->type() == QEvent::Resize) {
        // Layout steps the controls refuse are skipped; nothing is reported.
        runSilently(QStringLiteral("Form_Resize"), [&] { arrange(); });
        // Returning false lets the client handle its own resize as well.
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmChanChat::closeEvent(QCloseEvent* event) {
    // The close box only hides; the program unloads the window without closing it.
    m_parts.closeAsked(event, false);
}

void frmChanChat::tickOptions(const ChanConversation::Options& o) {
    // This order must match the items table in buildMenus.
    const bool ticks[6] = {o.beep, o.flash, o.show, o.noFocus, o.popup, o.timeStamp};
    for (int i = 0; i < 6; ++i)
        m_mnuChk[i]->setChecked(ticks[i]);
}

bool frmChanChat::RegisterChan() {
    // A negative index from the table means the window was not entered.
    return m_context.chanWinManager().RegisterChan(this) >= 0;
}

void frmChanChat::UnregisterChan() {
    m_context.chanWinManager().UnregisterChan(this);
}

bool frmChanChat::inTable() const {
    return m_context.chanWinManager().indexOf(this) >= 0;
}

void frmChanChat::unloadWindow() {
    m_tmrFocus.stop();
    m_timer1.stop();
    m_parts.unloadWindow();
}

void frmChanChat::beep() {
    QApplication::beep();
}

void frmChanChat::setFlashTimer(bool on) {
    // Starting only when idle keeps repeated calls from restarting the interval, since
    // QTimer::start restarts a running timer.
    if (on && !m_timer1.isActive())
        m_timer1.start();
    else if (!on)
        m_timer1.stop();
}

void frmChanChat::FlashWindow(bool invert) {
    // No caption can be inverted here: the desktop is asked to mark the window instead.
    m_flashed = invert && !m_flashed;
    if (m_flashed)
        QApplication::alert(this);
}

void frmChanChat::installFactory(MessengerContext& context, ChanConversation::Links links) {
    // The links are captured by value, so every window the factory makes gets its own copy.
    context.chanWinManager().setWindowFactory(
        [&context, links]() -> ChanWindow* { return new frmChanChat(context, links); });
}

ChanConversation::Links frmChanChat::messengerLinks(MessengerContext& context) {
    ChanConversation::Links links;
    // Its popups are channel messages (kind 2).
    ChatWindowParts::fillLinks(
        links, context, [&context] { context.chanWinManager().requestRefresh(); }, 2,
        &frmPM::chatIcon);
    links.SendIRC = [&context](const QString& Line) {
        MessengerServices::run(context.services().SendIRC, Line);
    };
    // A private chat is started through the private window table, not through this window.
    links.StartPM = [&context](const QString& Nick) { context.winManager().StartPM(Nick); };
    return links;
}

void frmChanChat::unloadAll(MessengerContext& context) {
    // Each window's context is handed to deleteWindowsOf so windows can be matched to the context
    // that is unloading.
    ChatWindowParts::deleteWindowsOf<frmChanChat>(
        context, [](frmChanChat* window) { return &window->m_context; });
}

} // namespace telvora
