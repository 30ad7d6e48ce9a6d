#include "messenger/chat/frmChanChat.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>

#include "messenger/chat/ChanLayout.h"
#include "messenger/chat/Container.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/chat/WindowBarStyle.h"
#include "messenger/chat/frmEmoticons.h"
#include "messenger/chat/frmPM.h"
#include "messenger/chat/ChatInputLook.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/UserListControl.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modPluginManager.h"
#include "messenger/core/modWinManager.h"

namespace telvora {

namespace {

using Style = WindowBarStyle;

// A channel-list entry without "@" between ProgID and name.
constexpr qint32 ErrBadAddonEntry = 9;

int px(int twips) {
    return Style::toPixelsX(twips);
}
int py(int twips) {
    return Style::toPixelsY(twips);
}

void paintBackground(QWidget* w, quint32 bgr) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Style::fromBgr(bgr));
    w->setPalette(pal);
}

// A caption is plain text, but Qt reads "[*]" as the unsaved-changes mark.
QString plainCaption(QString caption) {
    return caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// The button group's places, in twips, as in the private window.
constexpr int ButtonLeft[4] = {120, 480, 840, 1200};
constexpr int ButtonTop = 45;
constexpr int ButtonSize = 240;
constexpr int TextLeft = 50;
constexpr int TextTop = 60;
constexpr int TextHeight = 230;
constexpr int ArrowHeight = 195;

} // namespace

frmChanChat::frmChanChat(MessengerContext& context, ChanConversation::Links links, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_client(new QWidget(this)),
      m_users(context.services().createUserList ? context.services().createUserList(m_client)
                                                : nullptr),
      m_chat(context.errorTrap(), context.settings(), *this, m_users, std::move(links)),
      m_panelWidth(ChanLayout::ClosedPanel) {
    // The channel windows use the context, so they close before it goes.
    context.onUnload(QStringLiteral("frmChanChat"), [&context] { unloadAll(context); });
    buildWidgets();
    buildMenus();
    installPlugins();
    const double scale = context.timerScale();
    m_tmrFocus.setInterval(qMax(1, qRound(500 * scale)));
    connect(&m_tmrFocus, &QTimer::timeout, this, [this] { m_chat.tmrFocus_Timer(); });
    m_tmrFocus.start();
    m_timer1.setInterval(qMax(1, qRound(1000 * scale)));
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_chat.Timer1_Timer(); });
}

frmChanChat::~frmChanChat() {
    // The add-ons go while the conversation they may still talk to is whole.
    const QList<Container*> panels = m_plugins;
    m_plugins.clear();
    m_chat.plugins().clear();
    qDeleteAll(panels);
    // The table holds plain pointers: leave it before going.
    if (inTable())
        m_context.chanWinManager().UnregisterChan(this);
}

void frmChanChat::buildWidgets() {
    setWindowTitle(QStringLiteral("Channel #Name"));
    setCentralWidget(m_client);
    m_client->setObjectName(QStringLiteral("client"));
    paintBackground(m_client, 0xF9F2EA);
    m_client->installEventFilter(this);
    m_imgChat = frmPM::chatIcon();
    setWindowIcon(m_imgChat);

    m_irc = new IRCWin(m_context, m_client);
    m_irc->setObjectName(QStringLiteral("IRCWin1"));
    m_irc->move(px(ChanLayout::Margin), py(ChanLayout::Margin));
    connect(m_irc, &IRCWin::ReleaseFocus, this, [this] {
        TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCWin1_ReleaseFocus"));
        trap.step([&] { m_text1->setFocus(); });
    });

    if (m_users) {
        m_userListWidget = m_users->widget();
        UserListControl::Events events;
        events.DblClick = [this](const QString& nick) { m_chat.UserList1_DblClick(nick); };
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

    m_picture1 = new QWidget(m_client);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    paintBackground(m_picture1, 0xE7A27B);

    m_picture2 = new QWidget(m_client);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    paintBackground(m_picture2, 0xC7571E);
    m_picture2->setCursor(Qt::PointingHandCursor);
    m_picture2->installEventFilter(this);
    m_label1 = new QLabel(QStringLiteral("<<"), m_picture2);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);
    paintBackground(m_label1, 0xE7A27B);
    QPalette labelPal = m_label1->palette();
    labelPal.setColor(QPalette::WindowText, Style::fromBgr(0x404040));
    m_label1->setPalette(labelPal);
    m_label1->setCursor(Qt::PointingHandCursor);
    m_label1->installEventFilter(this);

    m_picture3 = new QWidget(m_client);
    m_picture3->setObjectName(QStringLiteral("Picture3"));
    paintBackground(m_picture3, 0xF3B5AF);
    m_line1 = new QFrame(m_picture3);
    m_line1->setObjectName(QStringLiteral("Line1"));
    paintBackground(m_line1, 0xE68366);

    m_text1 = new QLineEdit(m_picture3);
    m_text1->setObjectName(QStringLiteral("Text1"));
    ChatInputLook::apply(m_text1);
    m_text1->installEventFilter(this);
    connect(m_text1, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_chat.Text1_Change(text)) {
            m_text1->clear();
            m_text1->setFocus();
        }
    });

    m_picture5 = new QWidget(m_picture3);
    m_picture5->setObjectName(QStringLiteral("Picture5"));
    paintBackground(m_picture5, 0xAA888A);
    const QString tips[4] = {QStringLiteral("Send Text (Enter)"),
                             QStringLiteral("Send Action Text (Ctrl+Enter)"),
                             QStringLiteral("Emotions"), QStringLiteral("Options")};
    const char* names[4] = {"Image2", "Image3", "Image1", "Image4"};
    for (int i = 0; i < 4; ++i) {
        m_image[i] = new QLabel(m_picture5);
        m_image[i]->setObjectName(QLatin1String(names[i]));
        m_image[i]->setPixmap(frmPM::buttonPicture(i));
        m_image[i]->setToolTip(tips[i]);
        m_image[i]->setCursor(Qt::PointingHandCursor);
        m_image[i]->setGeometry(px(ButtonLeft[i]), py(ButtonTop), px(ButtonSize), py(ButtonSize));
        m_image[i]->installEventFilter(this);
    }

    // Element 0 of the add-on panels exists from the start, hidden.
    addContainer();
}

void frmChanChat::buildMenus() {
    m_mnuCheck = new QMenu(this);
    m_mnuCheck->setObjectName(QStringLiteral("mnuCheck"));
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
        m_mnuChk[i] = m_mnuCheck->addAction(QLatin1String(items[i].caption));
        m_mnuChk[i]->setObjectName(QLatin1String(items[i].name));
        m_mnuChk[i]->setCheckable(true);
        const auto click = items[i].click;
        connect(m_mnuChk[i], &QAction::triggered, this, [this, click] { (m_chat.*click)(); });
    }
    tickOptions(m_chat.options());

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

    resize(px(ChanLayout::DesignWidth),
           py(ChanLayout::DesignHeight) + menuBar()->sizeHint().height());
    arrange();
}

Container* frmChanChat::addContainer() {
    auto* c = new Container(m_context, m_picture1);
    const int index = int(m_plugins.size());
    c->setObjectName(QStringLiteral("plugins%1").arg(index));
    c->hide();
    m_plugins.append(c);
    m_chat.plugins().addPanel([c](QString& data) { c->Broadcast(data); });
    connect(c, &Container::DataBroadcast, this,
            [this, index](const QString& data) { m_chat.plugins_DataBroadcast(index, data); });
    connect(c, &Container::Resize, this, [this] {
        TrapScope trap(m_context.errorTrap(), QStringLiteral("plugins_Resize"));
        trap.step([&] { ReArrange(); });
    });
    return c;
}

void frmChanChat::installPlugins() {
    // An error (an entry without "@", for instance) ends the loading quietly; what was
    // installed stays.
    runSilently(QStringLiteral("Form_Load"), [&] {
        for (const QString& entry : m_context.pluginManager().ChanPluginList()) {
            if (entry.isEmpty())
                continue;
            if (!entry.contains(QLatin1Char('@')))
                throw MessengerError(ErrBadAddonEntry, QStringLiteral("Subscript out of range"));
            // Expanded: the add-on column shows the add-ons themselves, not bare title strips
            // over an empty area.
            Install(modPluginManager::progIdOf(entry), modPluginManager::nameOf(entry), true);
        }
    });
}

void frmChanChat::Install(const QString& ProgID, const QString& Name, bool Expand) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Install"));
    const int n = int(m_plugins.size());
    trap.step([&] { addContainer(); });
    trap.step([&] {
        Container* c = m_plugins.at(n - 1);
        c->show();
        c->Init(ProgID, Name, Expand);
    });
    trap.step([&] { ReArrange(); });
}

void frmChanChat::ReArrange() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ReArrange"));
    trap.step([&] {
        int top = 0;
        for (Container* c : m_plugins) {
            c->move(0, top);
            top += c->height();
        }
    });
}

void frmChanChat::arrange() {
    const int w = m_client->width();
    const int h = m_client->height();
    const int barH = py(ChanLayout::BarHeight);
    const int panelW = px(m_panelWidth);
    const int stripW = px(ChanLayout::StripWidth);
    // The docked panel, strip and bar follow the window.
    m_picture3->setGeometry(0, qMax(0, h - barH), w, barH);
    m_picture1->setGeometry(qMax(0, w - panelW), 0, panelW, qMax(0, h - barH));
    m_picture2->setGeometry(qMax(0, w - panelW - stripW), 0, stripW, qMax(0, h - barH));
    m_label1->setGeometry(0, qMax(0, (m_picture2->height() - py(ArrowHeight)) / 2), stripW,
                          py(ArrowHeight));

    const ChanLayout::Result r = ChanLayout::compute(
        qRound(w * Style::twipsPerPixelX()), qRound(h * Style::twipsPerPixelY()), m_panelWidth,
        qRound(m_irc->width() * Style::twipsPerPixelX()));
    m_line1->setGeometry(0, 0, px(r.lineEnd), 1);
    m_picture5->setGeometry(px(r.buttonsLeft), 0, px(ChanLayout::ButtonsWidth), barH);
    if (r.textWidth)
        m_text1->setGeometry(px(TextLeft), py(TextTop), px(*r.textWidth), py(TextHeight));
    if (r.chatWidth)
        m_irc->resize(px(*r.chatWidth), m_irc->height());
    if (r.userListLeft)
        m_userListWidget->setGeometry(px(*r.userListLeft), py(ChanLayout::Margin),
                                      px(ChanLayout::UserListWidth), m_userListWidget->height());
    if (r.chatHeight) {
        m_irc->resize(m_irc->width(), py(*r.chatHeight));
        m_userListWidget->resize(m_userListWidget->width(), py(*r.chatHeight));
    }
}

QString frmChanChat::panelArrow() const {
    return m_label1->text();
}

void frmChanChat::Picture2_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Picture2_Click"));
    trap.step([&] {
        m_panelWidth = ChanLayout::toggledPanel(m_panelWidth);
        arrange();
        m_label1->setText(ChanLayout::panelOpen(m_panelWidth) ? QStringLiteral(">>")
                                                              : QStringLiteral("<<"));
    });
}

void frmChanChat::sendBox(bool action) {
    const QString text = m_text1->text();
    m_text1->clear();
    m_text1->setFocus();
    if (action)
        m_chat.Image3_Click(text);
    else
        m_chat.Image2_Click(text);
}

void frmChanChat::Image2_Click() {
    sendBox(false);
}

void frmChanChat::Image3_Click() {
    sendBox(true);
}

void frmChanChat::Image1_MouseUp() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image1_MouseUp"));
    trap.step([&] {
        // The picker opens at the button's lower-left corner on the screen, in twips.
        const QPoint corner = m_image[2]->mapToGlobal(QPoint(0, m_image[2]->height()));
        frmEmoticons::Display(m_context, this, corner.x() * Style::twipsPerPixelX(),
                              corner.y() * Style::twipsPerPixelY());
    });
}

void frmChanChat::Image4_MouseUp() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image4_MouseUp"));
    trap.step(
        [&] { m_mnuCheck->popup(m_image[3]->mapToGlobal(QPoint(0, -m_image[3]->height()))); });
}

void frmChanChat::Emotion(const QString& Code) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Emotion"));
    int p = 0;
    trap.step([&] {
        m_text1->setFocus();
        p = m_text1->cursorPosition();
    });
    trap.step([&] {
        const QString text = m_text1->text();
        m_text1->setText(text.left(p) + Code + text.mid(p));
    });
    trap.step([&] { m_text1->setCursorPosition(p + int(Code.size())); });
}

bool frmChanChat::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_client && event->type() == QEvent::Resize) {
        // Layout steps the controls refuse are skipped; nothing is reported.
        runSilently(QStringLiteral("Form_Resize"), [&] { arrange(); });
        return false;
    }
    if (watched == m_text1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool action = key->modifiers().testFlag(Qt::ControlModifier);
            const QString text = m_text1->text();
            m_text1->clear();
            m_text1->setFocus();
            m_chat.Text1_KeyPress(text, action);
            return true;
        }
        return false;
    }
    const bool clickable =
        watched == m_picture2 || watched == m_label1 ||
        std::find(std::begin(m_image), std::end(m_image), watched) != std::end(m_image);
    // The press is taken, so the release comes back to the same button.
    if (clickable && event->type() == QEvent::MouseButtonPress)
        return true;
    if (clickable && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool left = mouse->button() == Qt::LeftButton;
        if (watched == m_image[0] && left)
            Image2_Click();
        else if (watched == m_image[1] && left)
            Image3_Click();
        else if (watched == m_image[2])
            Image1_MouseUp();
        else if (watched == m_image[3])
            Image4_MouseUp();
        else if ((watched == m_picture2 || watched == m_label1) && left)
            Picture2_Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmChanChat::closeEvent(QCloseEvent* event) {
    // The close box only hides; the program unloads the window without closing it.
    if (m_unloading) {
        event->accept();
        return;
    }
    event->ignore();
    m_chat.Form_QueryUnload();
}

void frmChanChat::AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) {
    m_irc->AddIRCLine(Text, ForeColor, BackColor);
}

void frmChanChat::setTimeStamp(bool on) {
    m_irc->setTimeStamp(on);
}

void frmChanChat::setCaption(const QString& caption) {
    setWindowTitle(plainCaption(caption));
}

void frmChanChat::tickOptions(const ChanConversation::Options& o) {
    const bool ticks[6] = {o.beep, o.flash, o.show, o.noFocus, o.popup, o.timeStamp};
    for (int i = 0; i < 6; ++i)
        m_mnuChk[i]->setChecked(ticks[i]);
}

bool frmChanChat::RegisterChan() {
    return m_context.chanWinManager().RegisterChan(this) >= 0;
}

void frmChanChat::UnregisterChan() {
    m_context.chanWinManager().UnregisterChan(this);
}

bool frmChanChat::inTable() const {
    return m_context.chanWinManager().indexOf(this) >= 0;
}

void frmChanChat::showWindow() {
    if (isMinimized())
        showNormal();
    else
        show();
}

void frmChanChat::hideWindow() {
    hide();
}

void frmChanChat::restoreWindow() {
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    update();
}

void frmChanChat::focusWindow() {
    raise();
    activateWindow();
    m_text1->setFocus();
}

void frmChanChat::unloadWindow() {
    m_unloading = true;
    m_tmrFocus.stop();
    m_timer1.stop();
    hide();
    deleteLater();
}

void frmChanChat::bringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool frmChanChat::isForeground() const {
    return QApplication::activeWindow() == this;
}

void frmChanChat::beep() {
    QApplication::beep();
}

void frmChanChat::setFlashTimer(bool on) {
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
    context.chanWinManager().setWindowFactory(
        [&context, links]() -> ChanWindow* { return new frmChanChat(context, links); });
}

ChanConversation::Links frmChanChat::messengerLinks(MessengerContext& context) {
    ChanConversation::Links links;
    links.SendPM = [&context](const QString& Target, const QString& Text, bool IsSpecial) {
        MessengerServices::run(context.services().SendPM, Target, Text, IsSpecial);
    };
    links.SendIRC = [&context](const QString& Line) {
        MessengerServices::run(context.services().SendIRC, Line);
    };
    links.MyNick = [&context] { return context.globals().MyNick; };
    links.colours = [&context] {
        const modDeclerations& g = context.globals();
        ChanConversation::Colours c;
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
    links.RefreshWindows = [&context] { context.chanWinManager().requestRefresh(); };
    links.ShowPopup = [&context](const QString& Caption, const QString& Text) {
        // A channel message (kind 2) with the "type" sound, neither sticky nor clickable.
        context.globals().ShowPopup(Caption, Text, frmPM::chatIcon(), 2, false, QString(), false, 2,
                                    0);
    };
    links.StartPM = [&context](const QString& Nick) { context.winManager().StartPM(Nick); };
    links.SendFile = [&context](const QString& Nick, const QString& Address, bool a, bool b) {
        MessengerServices::run(context.services().SendFile, Nick, Address, a, b);
    };
    return links;
}

void frmChanChat::unloadAll(MessengerContext& context) {
    // Found among the live top-level windows, so a table slot holding something else is never
    // touched.
    QList<QPointer<frmChanChat>> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<frmChanChat*>(top);
        if (window && &window->m_context == &context)
            windows.append(window);
    }
    for (const QPointer<frmChanChat>& window : windows)
        delete window.data(); // leaves the table on its way
}

} // namespace telvora
