/*
 * Implements the messenger's main list window. It builds the own-state row, the three panel tabs,
 * the status labels and the action links, then connects the IRC control's events to itself and to
 * the channels and users panels with direct connections. Form_Load reads the settings, connects
 * and starts the rejoin timer. IRCServ1_LoginOK probes the server, joins the channels and starts
 * the WHO and mail timers, and IRCServ1_SocketDisconnect stops them again. The own state is the
 * tag chosen in the state menu, kept in m_ownTag and m_ownEntry, and it shows in the nick, the
 * state row and Busy. Most handlers run their work as separate steps of a TrapScope named after
 * the handler.
 */
#include "messenger/main/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOption>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messenger/chat/frmPopup.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/main/Form1Logic.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerIcons.h"
#include "messenger/core/MessengerInfo.h"
#include "messenger/core/MessengerLook.h"
#include "messenger/core/TextCodec.h"
#include "messenger/main/MessengerWindows.h"
#include "messenger/main/PanelTabs.h"
#include "messenger/main/TrafficRouter.h"
#include "messenger/main/frmMOTD.h"
#include "messenger/panels/UserList.h"
#include "messenger/panels/UsersPanel.h"
#include "messenger/main/modSysPMHandle.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/panels/ChannelPanelState.h"
#include "messenger/panels/ChannelsPanel.h"
#include "messenger/panels/WindowsPanel.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowPlacement.h"

namespace telvora {

namespace {

// Every settings read in this window uses this section, including the install default for the
// password.
const QString SettingsSection = QStringLiteral("Settings");

// Twips per pixel of the screen the window is on (15 at 96 dpi).
double twipsPerPixel(const QWidget* w) {
    // Falls back to the primary screen, and to 96 dpi when there is no screen or a zero dpi; for
    // example, 144 dpi gives 1440/144 = 10 twips per pixel.
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

} // namespace

// buildWidgets runs in the body, after the control exists, because the channels panel is built on
// it; the timers are connected here but none is started.
Form1::Form1(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_irc(new IRCServ(context, this)),
      m_traffic(new TrafficRouter(context, *m_irc, this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(MessengerInfo::productName());
    // The windows the messenger opens (chats, mail) open whole on the screen, clear of the
    // notification area; the host asks the same, and once is enough.
    platform::ui::WindowPlacement::placeNewWindows();
    buildWidgets();
    // The router asks for Busy each time it needs it, so applyOwnState's later changes reach it
    // without another setter call.
    m_traffic->setBusy([this] { return Busy; });
    m_traffic->setUserList(m_usersPanel->UserList1());
    // The users panel's refresh runs the same WHO, LUSERS and service-nick probe as the periodic
    // WHO timer.
    m_usersPanel->refreshWho = [this] { tmrWHOUpdate_Timer(); };

    // The window's own intervals go through applyTimerIntervals, which also sets the channels
    // panel's two timers.
    m_irc->setTimerScale(context.timerScale());
    setTimerScale(context.timerScale());
    connect(&m_tmrSysChanJoin, &QTimer::timeout, this, &Form1::tmrSysChanJoin_Timer);
    connect(&m_tmrWHOUpdate, &QTimer::timeout, this, &Form1::tmrWHOUpdate_Timer);
    // The mail timer has no handler in this window: each tick goes to the mailTimerTick service.
    connect(&m_tmMailRefresh, &QTimer::timeout, this,
            [this] { MessengerServices::run(m_context.services().mailTimerTick); });

    // The control raises its events from its own socket and timer handlers; each handler runs
    // to its end before the next line is parsed.
    connect(m_irc, &IRCServ::Logining, this, &Form1::IRCServ1_Logining, Qt::DirectConnection);
    connect(m_irc, &IRCServ::SocketConnect, this, &Form1::IRCServ1_SocketConnect,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::LoginOK, this, &Form1::IRCServ1_LoginOK, Qt::DirectConnection);
    connect(m_irc, &IRCServ::SocketDisconnect, this, &Form1::IRCServ1_SocketDisconnect,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::YouChangeNick, this, &Form1::IRCServ1_YouChangeNick,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::NicknameInUse, this, &Form1::IRCServ1_NicknameInUse,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::NicknameError, this, &Form1::IRCServ1_NicknameError,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::GlobalUsers, this, &Form1::IRCServ1_GlobalUsers, Qt::DirectConnection);
    connect(m_irc, &IRCServ::MOTDReceived, this, &Form1::IRCServ1_MOTDReceived,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::UserNotExist, this, &Form1::IRCServ1_UserNotExist,
            Qt::DirectConnection);

    // The channels panel answers the server's channel list and our own joins, parts and join
    // refusals.
    ChannelsPanel* channels = m_channelsPanel;
    connect(m_irc, &IRCServ::ChannelListReply, channels, &ChannelsPanel::IRCServ1_ChannelListReply,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::YouJoinChannel, channels, &ChannelsPanel::IRCServ1_YouJoinChannel,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::AlreadyInChannel, channels, &ChannelsPanel::IRCServ1_AlreadyInChannel,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::YouPartChannel, channels, &ChannelsPanel::IRCServ1_YouPartChannel,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::YouAreNotInThisChannel, channels,
            &ChannelsPanel::IRCServ1_YouAreNotInThisChannel, Qt::DirectConnection);
    connect(m_irc, &IRCServ::ChannelBanned, channels, &ChannelsPanel::IRCServ1_ChannelBanned,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::ChannelInvitationOnly, channels,
            &ChannelsPanel::IRCServ1_ChannelInvitationOnly, Qt::DirectConnection);
    connect(m_irc, &IRCServ::ChannelKeyRequired, channels,
            &ChannelsPanel::IRCServ1_ChannelKeyRequired, Qt::DirectConnection);
    connect(m_irc, &IRCServ::WHORespond, m_usersPanel, &UsersPanel::IRCServ1_WHORespond,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::WhoisReply, m_usersPanel, &UsersPanel::IRCServ1_WhoisReply,
            Qt::DirectConnection);
    connect(m_irc, &IRCServ::SpecialNoticeArrived, m_usersPanel,
            &UsersPanel::IRCServ1_SpecialNoticeArrived, Qt::DirectConnection);

    // An unloaded window is gone for good: its connection is not opened again before the
    // window is deleted.
    connect(
        m_irc, &IRCServ::AutoRetryConnection, this,
        [this](bool& Cancel) {
            if (m_unloading)
                Cancel = true;
        },
        Qt::DirectConnection);

    // A change in either the chat window list or the channel window list refreshes the windows
    // panel and the popup window bar.
    connect(&m_context.winManager(), &modWinManager::refreshWindows, this, &Form1::RefreshWindows);
    connect(&m_context.chanWinManager(), &modChanWinManager::refreshWindows, this,
            &Form1::RefreshWindows);
}

Form1::~Form1() = default;

void Form1::buildWidgets() {
    // Only the width of 270 survives: the last line of buildWidgets sets the height from
    // CompactHeight in twips.
    resize(270, 386);

    m_imgState = new QLabel(this);
    m_label18 = new QLabel(this);
    // Plain text, so a state name read from the states file is shown as written.
    m_label18->setTextFormat(Qt::PlainText);
    m_imgMailOK = new QLabel(this);
    m_imgMailOK->setObjectName(QStringLiteral("imgMailOK"));
    m_imgMailOK->setPixmap(MessengerIcons::mailOk());
    m_imgMailOK->setToolTip(QStringLiteral("Mail server is running"));
    m_imgMailErr = new QLabel(this);
    m_imgMailErr->setObjectName(QStringLiteral("imgMailErr"));
    m_imgMailErr->setPixmap(MessengerIcons::mailErr());
    m_imgMailErr->setToolTip(QStringLiteral("Message server is down"));
    // Neither mail image shows until a login or the WHO timer calls setMailImages, which then
    // shows exactly one of them.
    m_imgMailOK->hide();
    m_imgMailErr->hide();
    // The own state's row: a click anywhere on it opens the state menu.
    m_picture3 = new QWidget(this);
    m_picture3->setObjectName(QStringLiteral("Picture3"));
    m_picture3->setAutoFillBackground(true);
    QPalette rowColour = m_picture3->palette();
    rowColour.setColor(QPalette::Window, QColor(234, 242, 249));
    m_picture3->setPalette(rowColour);
    m_picture3->setCursor(Qt::PointingHandCursor);
    // eventFilter watches the row and its two text parts and opens the state menu on a mouse
    // release over any of them.
    m_picture3->installEventFilter(this);
    m_imgState->installEventFilter(this);
    m_label18->installEventFilter(this);

    m_popState = new QMenu(this);
    m_popOnline = m_popState->addAction(QStringLiteral("&Online"));
    m_popOnline->setIcon(MessengerIcons::stateIcon(3));
    connect(m_popOnline, &QAction::triggered, this, &Form1::popOnline_Click);
    m_popState->addSeparator()->setObjectName(QStringLiteral("popStep5"));
    // Element 0 of m_popStat is this placeholder. RefreshSettings keeps it, deletes the rest and
    // hides it once any state is loaded, so real states start at index 1.
    m_popStat.append(m_popState->addAction(QStringLiteral("(No custom states)")));
    // Each element knows its place in the control array when it is chosen.
    connect(m_popState, &QMenu::triggered, this, [this](QAction* item) {
        // Online and the separator are not in m_popStat and give -1, so Online is handled only by
        // its own popOnline_Click connection.
        const qsizetype index = m_popStat.indexOf(item);
        if (index >= 0)
            popStat_Click(int(index));
    });

    auto* stateRow = new QHBoxLayout(m_picture3);
    stateRow->setContentsMargins(4, 3, 4, 3);
    for (QLabel* part : {m_imgState, m_label18, m_imgMailOK, m_imgMailErr})
        part->setParent(m_picture3);
    stateRow->addWidget(m_imgState);
    stateRow->addWidget(m_label18, 1);
    stateRow->addWidget(m_imgMailOK);
    stateRow->addWidget(m_imgMailErr);

    auto* tabs = new PanelTabs(this);
    tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs = tabs;

    m_usersPanel = new UsersPanel(m_context, tabs);
    m_windowsPanel = new WindowsPanel(m_context, tabs);

    m_channelsPanel = new ChannelsPanel(m_context, *m_irc, tabs);
    // The panel calls these hooks itself; each call builds a new modSysPMHandle over the shared
    // context.
    m_channelsPanel->SysOK = [this] { modSysPMHandle(m_context).SysOK(); };
    m_channelsPanel->SysErr = [this] { modSysPMHandle(m_context).SysErr(); };
    m_channelsPanel->clearUsers = [this] { UserList1()->Clear(); };

    // lblBtn_Click gets the clicked tab's index and compares it with the page constants, so adding
    // or reordering tabs changes what those clicks do.
    tabs->addTab(m_usersPanel, QStringLiteral("Users"));
    tabs->addTab(m_windowsPanel, QStringLiteral("Windows"));
    tabs->addTab(m_channelsPanel, QStringLiteral("Channels"));
    tabs->setCurrentIndex(UsersPage);
    connect(tabs, &QTabWidget::tabBarClicked, this, &Form1::lblBtn_Click);

    m_label9 = new QLabel(Form1Logic::initialMailStatus(), this);
    m_label9->setObjectName(QStringLiteral("Label9"));
    m_label9->setTextFormat(Qt::PlainText);
    m_label9->installEventFilter(this);
    m_label20 = new QLabel(Form1Logic::initialGlobalUsers(), this);
    m_label20->setTextFormat(Qt::PlainText);

    m_imgStat = new QLabel(this);
    m_label8 = new QLabel(Form1Logic::initialStatus(), this);
    m_label8->setTextFormat(Qt::PlainText);
    // A refusal of the nick with the server's reason may not fit on one line.
    m_label8->setWordWrap(true);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_imgStat);
    statusRow->addWidget(m_label8, 1);
    // Starting disconnected also greys the own-state row, because setConnectionImage calls
    // paintOwnState.
    setConnectionImage(Form1Logic::ImageDisconnected);

    auto* picture1 = new QWidget(this);
    picture1->setObjectName(QStringLiteral("Picture1"));
    buildActionArea(picture1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture3);
    layout->addWidget(tabs, 1);
    layout->addWidget(m_label9);
    layout->addWidget(m_label20);
    layout->addWidget(picture1);
    layout->addLayout(statusRow);
    // At 96 dpi, 15 twips make one pixel; at 144 dpi, 10 do.
    resize(width(), twipsToPixelsY(CompactHeight));
}

void Form1::buildActionArea(QWidget* area) {
    // Each link is a plain-text, accent-coloured label with a hand cursor, and its clicks arrive
    // through eventFilter.
    const auto link = [area, this](const QString& text, const char* name) {
        auto* label = new QLabel(text, area);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setCursor(Qt::PointingHandCursor);
        MessengerLook::setTextColour(label, MessengerLook::accent());
        label->installEventFilter(this);
        return label;
    };
    m_label13 = link(QStringLiteral("More..."), "Label13");
    m_label12 = link(QStringLiteral("Send one or more files to a user on the network"), "Label12");
    m_label12->setWordWrap(true);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label13, 0, Qt::AlignRight);
    layout->addWidget(m_label12);
}

int Form1::twipsToPixelsY(int twips) const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Same conversion as twipsPerPixel but with the vertical dpi, rounded; for example, 5760 twips
    // at 96 dpi are 5760/15 = 384 pixels.
    return qRound(twips / (1440.0 / (dpi > 0 ? dpi : 96.0)));
}

void Form1::Form_Load() {
    // Order matters here. The settings load the retry flag, state list and own tag before
    // Reconnect builds the nick, and the channel list comes after, so CreateChannelList records
    // whether its joins went out before the login.
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Form_Load"));
    trap.step([&] { RefreshSettings(); });
    trap.step([&] { Reconnect(); });
    // The rejoin runs from here until the connection is lost; the disconnect that Reconnect
    // itself runs before the first connection does not count.
    trap.step([&] { m_tmrSysChanJoin.start(); });
    trap.step([&] {
        // The saved channel list, or the default channel when none is saved; IRCServ1_LoginOK
        // reads the same setting with the same default.
        CreateChannelList(m_context.settings().ReadSetting(
            SettingsSection, QStringLiteral("ChanList"), QStringLiteral("#lindevar")));
    });
    trap.step([&] { layOutLists(); });
    trap.step([&] { m_context.globals().HideInactive = true; });
    trap.step([&] { refreshWindowBar(); });
    trap.step([&] { placeAtBottomRight(); });
    trap.step([&] { MessengerServices::run(m_context.services().RefreshMailList); });
    trap.step([&] { MessengerServices::run(m_context.services().loadAnnouncements); });
}

void Form1::layOutLists() {
    // Converts 240 twips of margin to pixels, 16 at 96 dpi. Column 2 of the windows list gets
    // whatever width columns 0 and 1 leave, and the channels list's column 2 gets the same value
    // without its own columns being measured.
    const int margin = qRound(240 / twipsPerPixel(this));
    QTreeWidget& list = ListView1();
    const int width = list.width() - list.columnWidth(0) - list.columnWidth(1) - margin;
    list.setColumnWidth(2, width);
    ListView2().setColumnWidth(2, width);
}

void Form1::placeAtBottomRight() {
    // By the frame, on the screen's available area: the whole window shows, clear of the panels.
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::BottomRight,
                                         qRound(900 / twipsPerPixel(this)));
}

void Form1::RefreshSettings() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RefreshSettings"));
    SettingsStore& settings = m_context.settings();
    trap.step([&] {
        // Retry is off only when a stored value other than "T" is found; a missing setting counts
        // as on.
        m_irc->Retry = settings.ReadSetting(SettingsSection, QStringLiteral("AutoRetry"),
                                            QStringLiteral("T")) == QLatin1String("T");
    });
    trap.step([&] {
        // Resets the menu to the placeholder alone: it is shown again, and each loaded state
        // action is deleted, which also takes it out of the menu.
        m_popStat.first()->setVisible(true);
        while (m_popStat.size() > 1)
            delete m_popStat.takeLast();
    });
    trap.step([&] {
        // A missing known-states file is an empty list: only the plain "Online" entry stays.
        const QString file =
            modBasicIO::FixPath(m_context.folder()) + QStringLiteral("System/perflix.lst");
        if (!QFile::exists(file))
            return;
        QString text;
        // A file that exists but cannot be read throws error 75, which ends this step before any
        // state is added.
        if (!TextCodec::readFile(file, &text))
            throw MessengerError(75, QStringLiteral("Path/File access error"));
        // In each tag, the text before the first '|' gives the icon through LeadingNumber, and
        // everything after it is the tag that popStat_Click puts on the nick. The placeholder is
        // hidden as soon as one state is added.
        for (const Form1Logic::StateEntry& entry :
             Form1Logic::stateEntries(TextCodec::splitLines(text))) {
            QAction* item = m_popState->addAction(entry.caption);
            item->setVisible(true);
            item->setEnabled(true);
            item->setData(entry.tag);
            item->setIcon(MessengerIcons::stateIcon(
                int(modBasicIO::LeadingNumber(entry.tag.section(QLatin1Char('|'), 0, 0)))));
            m_popStat.append(item);
            m_popStat.first()->setVisible(false);
        }
    });
    // The state the member chose stays while the new list still offers it.
    trap.step([&] { applyOwnState(); });
    trap.step([&] {
        // The ignore list is replaced as a whole on each refresh; a missing setting gives an empty
        // list.
        m_context.globals().IgnoreList =
            settings.ReadSetting(SettingsSection, QStringLiteral("IgnoreList"), QString());
    });
}

void Form1::Reconnect() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ReConnect"));
    const modDeclerations& g = m_context.globals();
    trap.step([&] {
        // Both the disconnect here and the connect in the last step depend on ReconnectNeeded.
        // Without it, only the real name, nick and password are set for the next connection.
        if (g.ReconnectNeeded)
            m_irc->Disconnect(Form1Logic::reconnectReason());
    });
    // The real name carries the member's location behind a "UL:" prefix.
    trap.step([&] { m_irc->setRealName(QStringLiteral("UL:") + g.UserLocation); });
    trap.step([&] {
        // The start routine set the nick back to the base nick; the chosen state's tag goes on
        // it again, so the nick, the state row and Busy agree.
        modDeclerations& globals = m_context.globals();
        const QString nick = ownNick();
        // Before the login the nick is set outright. While logged in it is sent only when it
        // differs, and MyNick takes whatever nick the control reports.
        if (!m_irc->LogedIn) {
            m_irc->setNickname(nick);
            globals.MyNick = nick;
        } else {
            if (m_irc->Nickname() != nick)
                m_irc->setNickname(nick);
            globals.MyNick = m_irc->Nickname();
        }
    });
    trap.step([&] {
        SettingsStore& settings = m_context.settings();
        // The stored password, or the install default when none is stored.
        m_irc->Pass =
            settings.ReadSetting(SettingsSection, QStringLiteral("Pass"),
                                 settings.installDefault(SettingsSection, QStringLiteral("Pass")));
    });
    trap.step([&] {
        if (g.ReconnectNeeded)
            m_irc->Connect(g.ServerHost, g.ServerPort);
    });
}

void Form1::SendPM(const QString& target, const QString& text, bool ctcp) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("SendPM"));
    trap.step([&] { m_irc->SendText(target, text, ctcp); });
}

void Form1::SendIRC(const QString& line) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("SendIRC"));
    // A PART sent while the connection is down waits in the queue behind the joins of the
    // login: the channel it leaves must not be among them.
    trap.step([&] {
        for (const QString& channel : ChannelPanelState::partedBy(line))
            m_channelsPanel->memberLeft(channel);
    });
    trap.step([&] { m_irc->SendIRC(line); });
}

void Form1::CreateChannelList(const QString& channels) {
    // IRCServ1_LoginOK reads m_joinsQueued, set here, so the same joins are not sent twice for one
    // login.
    m_channelsPanel->CreateChannelList(channels);
    // Lines sent before the login wait in the control's queue and go out with it.
    m_joinsQueued = !m_irc->LogedIn;
}

void Form1::RefreshWindows() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RefreshWindows"));
    trap.step([&] { m_windowsPanel->RefreshWindows(); });
    trap.step([&] { refreshWindowBar(); });
}

QWidget* Form1::pic(int index) const {
    return m_tabs->widget(index);
}

QTreeWidget& Form1::ListView1() const {
    return m_windowsPanel->ListView1();
}

QTreeWidget& Form1::ListView2() const {
    return m_channelsPanel->ListView2();
}

void Form1::lblBtn_Click(int Index) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("lblBtn_Click"));
    trap.step([&] {
        // The range check stops a click on the tab bar outside any tab, which comes as -1, from
        // changing the page.
        if (Index >= 0 && Index < m_tabs->count())
            m_tabs->setCurrentIndex(Index);
    });
    trap.step([&] {
        // Opening the channels page asks the server for a fresh channel list; the channels panel
        // handles the reply.
        if (Index == ChannelsPage)
            m_irc->SendIRC(QStringLiteral("LIST"));
        else if (Index == MessagesPage)
            MessengerServices::run(m_context.services().RefreshMailList);
    });
}

void Form1::Label13_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label13_Click"));
    // The height is read before the resize so that the move below shifts the window by exactly the
    // change; for example, going from 300 to 450 pixels moves it up 150.
    const int oldHeight = height();
    trap.step([&] {
        // The link's own text holds the state: "More..." means compact, so this click extends the
        // window.
        const bool extend = m_label13->text() == QLatin1String("More...");
        m_label13->setText(extend ? QStringLiteral("...Less") : QStringLiteral("More..."));
        resize(width(), twipsToPixelsY(extend ? ExtendedHeight : CompactHeight));
    });
    // The bottom edge stays where it was, whatever height the window actually got.
    trap.step([&] { move(x(), y() - (height() - oldHeight)); });
}

void Form1::Label12_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label12_Click"));
    trap.step([&] {
        // With no target, no file and neither auto-send nor resolve asked, the send dialog opens
        // for the member to fill in.
        MessengerServices::run(m_context.services().SendFile, QString(), QString(), false, false);
    });
}

QString Form1::label13Text() const {
    return m_label13->text();
}

void Form1::refreshWindowBar() {
    if (frmPopup* bar = windowBar(m_context))
        bar->RefreshWins();
}

void Form1::unload() {
    // m_unloading makes closeEvent accept and cancels any automatic reconnect; stopping the timers
    // keeps ticks from reaching a window that is waiting to be deleted.
    m_unloading = true;
    m_tmrSysChanJoin.stop();
    m_tmrWHOUpdate.stop();
    m_tmMailRefresh.stop();
    hide();
    // The deletion waits for the event loop, so a caller further up the stack, such as a direct
    // IRC event handler, still returns through a live object.
    deleteLater();
}

// ---- the IRC control's events ----

void Form1::IRCServ1_Logining() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_Logining"));
    // The retry logs in with the same nick: the status keeps saying why the last login failed
    // until the server welcomes us. Another nick is a new login.
    if (m_nickRefused && m_refusedNick == m_irc->Nickname())
        return;
    m_nickRefused = false;
    trap.step([&] { m_label8->setText(Form1Logic::logingInStatus()); });
}

void Form1::IRCServ1_SocketConnect() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_SocketConnect"));
    trap.step([&] { setConnectionImage(Form1Logic::ImageSocketConnected); });
    // Runs the same SysErr hook that the channels panel uses, on every new socket.
    trap.step([&] { modSysPMHandle(m_context).SysErr(); });
}

void Form1::IRCServ1_LoginOK() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_LoginOK"));
    const modDeclerations& g = m_context.globals();
    // A welcome clears any refused nick, so later disconnects show the normal disconnected status
    // again.
    m_nickRefused = false;
    trap.step([&] { m_irc->SendIRC(QStringLiteral("WHO")); });
    trap.step([&] { m_irc->SendIRC(QStringLiteral("LUSERS")); });
    trap.step([&] { setMailImages(true); });
    // The probe to the service nick: if the server answers that this user does not exist,
    // IRCServ1_UserNotExist switches to the mail error image.
    trap.step([&] { m_irc->SendText(modDeclerations::ServiceNick(), QStringLiteral(". . .")); });
    // The system channel is joined on every login, and also on each tick of tmrSysChanJoin while
    // that timer runs.
    trap.step([&] { m_irc->SendIRC(Form1Logic::sysJoinLine(g.SysChannel, g.SysChannelKey)); });
    trap.step([&] { m_tmrWHOUpdate.start(); });
    trap.step([&] { setConnectionImage(Form1Logic::ImageLoggedIn); });
    trap.step([&] { m_tmMailRefresh.start(); });
    // After a reconnect the server knows none of our channels: join the saved ones again,
    // unless the joins of the last list still wait in the queue for this very login, and then
    // those joined by hand, whose windows are still open.
    QString saved;
    trap.step([&] {
        saved = m_context.settings().ReadSetting(SettingsSection, QStringLiteral("ChanList"),
                                                 QStringLiteral("#lindevar"));
    });
    trap.step([&] {
        // If Form_Load's list went out before this login, its joins are already queued; otherwise
        // the saved list is built again, which sends its joins now.
        if (!m_joinsQueued)
            CreateChannelList(saved);
        // Cleared in either case, so every later reconnect builds the list again.
        m_joinsQueued = false;
    });
    trap.step([&] { m_channelsPanel->rejoinLost(saved); });
    trap.step([&] { m_label8->setText(Form1Logic::runningStatus()); });
}

void Form1::IRCServ1_SocketDisconnect() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_SocketDisconnect"));
    trap.step([&] { m_tmrWHOUpdate.stop(); });
    trap.step([&] { setConnectionImage(Form1Logic::ImageDisconnected); });
    // Only Form_Load starts this timer, so after the first disconnect the system channel is joined
    // only by IRCServ1_LoginOK.
    trap.step([&] { m_tmrSysChanJoin.stop(); });
    trap.step([&] { m_tmMailRefresh.stop(); });
    trap.step([&] { m_channelsPanel->connectionLost(); });
    // The server drops a login whose nick it refused; the connection image says the link is
    // down, the status still says why.
    trap.step([&] {
        if (!m_nickRefused)
            m_label8->setText(Form1Logic::disconnectedStatus());
    });
}

void Form1::IRCServ1_YouChangeNick(const QString& NewNick) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_YouChangeNick"));
    trap.step([&] { m_context.globals().MyNick = NewNick; });
}

void Form1::IRCServ1_NicknameInUse(QString& Alternate) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_NicknameInUse"));
    // No other nick is offered: mail and the other members know the member by this one, and
    // the retry asks for it again. A nick change refused while logged in leaves the old nick.
    Q_UNUSED(Alternate);
    if (m_irc->LogedIn)
        return;
    trap.step([&] { nickRefused(Form1Logic::nickInUseReason(m_irc->Nickname())); });
}

void Form1::IRCServ1_NicknameError(const QString& Text) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_NicknameError"));
    if (m_irc->LogedIn)
        return;
    trap.step([&] { nickRefused(Text); });
}

void Form1::nickRefused(const QString& reason) {
    // The status always shows the latest reason, but the popup appears only for the first refusal
    // of a given nick, so retries with the same nick stay quiet.
    const QString status = Form1Logic::nickRefusedStatus(reason);
    m_label8->setText(status);
    const QString nick = m_irc->Nickname();
    if (m_nickRefused && m_refusedNick == nick)
        return;
    m_nickRefused = true;
    m_refusedNick = nick;
    m_context.globals().ShowPopup(MessengerInfo::productName(), status,
                                  MessengerIcons::connectionImage(Form1Logic::ImageDisconnected), 0,
                                  false, QString(), false, 0, 0);
}

void Form1::IRCServ1_GlobalUsers(const QString& Text) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_GlobalUsers"));
    trap.step([&] {
        // A text without a count leaves the label as it is.
        if (const auto number = Form1Logic::globalUsers(Text))
            m_label20->setText(QStringLiteral("Global users: ") + *number);
    });
}

void Form1::IRCServ1_MOTDReceived(const QString& Text) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_MOTDReceived"));
    trap.step([&] { MessengerServices::run(m_context.services().DisplayMOTD, Text); });
}

void Form1::DisplayMOTD(const QString& Text) {
    // Made on first use with this form as parent and reused for every later message of the day.
    if (!m_motd)
        m_motd = new frmMOTD(m_context, this);
    m_motd->Display(Text);
}

frmMOTD* Form1::motd() const {
    return m_motd;
}

UserList* Form1::UserList1() const {
    return m_usersPanel->UserList1();
}

// ---- the own state ----

QString Form1::ownNick() const {
    const QString& base = m_context.globals().BaseNick;
    // For example, base nick "ann" with tag "DND" gives "ann[DND]"; with no tag the base nick
    // stands alone.
    return m_ownTag.isEmpty() ? base : base + QLatin1Char('[') + m_ownTag + QLatin1Char(']');
}

void Form1::openStateMenu(const QString& procedure) {
    TrapScope trap(m_context.errorTrap(), procedure);
    // Below the row, its right edge on the row's.
    trap.step([&] {
        // The row's bottom-right corner in global coordinates; subtracting the menu's width lines
        // up the menu's right edge with the row's.
        const QPoint corner =
            m_picture3->mapToGlobal(QPoint(m_picture3->width(), m_picture3->height()));
        m_popState->popup(corner - QPoint(m_popState->sizeHint().width(), 0));
    });
}

void Form1::popOnline_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popOnline_Click"));
    trap.step([&] {
        // Clearing both the tag and the chosen entry makes applyOwnState show the plain online
        // state.
        m_ownTag.clear();
        m_ownEntry.clear();
    });
    trap.step([&] { m_irc->setNickname(ownNick()); });
    trap.step([&] { applyOwnState(); });
    trap.step([&] {
        // While logged in, MyNick waits for the server's confirmation, which
        // IRCServ1_YouChangeNick sets.
        if (!m_irc->LogedIn)
            m_context.globals().MyNick = ownNick();
    });
}

void Form1::popStat_Click(int Index) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popStat_Click"));
    // "(No custom states)" carries no state.
    if (Index < 1 || Index >= m_popStat.size())
        return;
    trap.step([&] {
        // The whole entry is kept along with the tag so that applyOwnState can tell apart entries
        // sharing one tag.
        m_ownEntry = m_popStat.at(Index)->data().toString();
        m_ownTag = m_ownEntry.section(QLatin1Char('|'), 1);
    });
    trap.step([&] { m_irc->setNickname(ownNick()); });
    trap.step([&] { applyOwnState(); });
    trap.step([&] {
        if (!m_irc->LogedIn)
            m_context.globals().MyNick = ownNick();
    });
}

void Form1::applyOwnState() {
    int icon = modNickDecode::OnlineIcon;
    QString name = modNickDecode::OnlineStatus();
    if (!m_ownTag.isEmpty()) {
        // Several entries may share a tag with their own icons: the chosen one shows. After a
        // reload of the list, the same entry if it is still there, else one with the tag.
        qsizetype chosen = -1;
        // Index 0 is the placeholder, so both searches start at 1; the second search runs only
        // when the first finds nothing.
        for (qsizetype i = 1; i < m_popStat.size() && chosen < 0; ++i)
            if (m_popStat.at(i)->data().toString() == m_ownEntry)
                chosen = i;
        for (qsizetype i = 1; i < m_popStat.size() && chosen < 0; ++i)
            if (m_popStat.at(i)->data().toString().section(QLatin1Char('|'), 1) == m_ownTag)
                chosen = i;
        // A tag the list no longer offers falls back to Online; this method leaves the nick as it
        // is.
        if (chosen < 0) {
            m_ownTag.clear();
            m_ownEntry.clear();
        } else {
            m_ownEntry = m_popStat.at(chosen)->data().toString();
            icon = int(modBasicIO::LeadingNumber(m_ownEntry.section(QLatin1Char('|'), 0, 0)));
            name = Form1Logic::properCase(m_ownTag);
        }
    }
    m_ownStateIcon = icon;
    m_label18->setText(name);
    // Busy is true only for the tag DND, compared without regard to case.
    Busy = m_ownTag.toUpper() == QLatin1String("DND");
    paintOwnState();
}

void Form1::IRCServ1_UserNotExist(const QString& Nickname) {
    // Only the service nick's absence switches to the mail error image; any other unknown nick
    // changes nothing.
    runSilently(QStringLiteral("IRCServ1_UserNotExist"), [&] {
        if (modDeclerations::isServiceNick(Nickname))
            setMailImages(false);
    });
}

void Form1::tmrSysChanJoin_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrSysChanJoin_Timer"));
    const modDeclerations& g = m_context.globals();
    trap.step([&] { m_irc->SendIRC(Form1Logic::sysJoinLine(g.SysChannel, g.SysChannelKey)); });
}

void Form1::tmrWHOUpdate_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrWHOUpdate_Timer"));
    trap.step([&] { m_irc->SendIRC(QStringLiteral("WHO")); });
    trap.step([&] { m_irc->SendIRC(QStringLiteral("LUSERS")); });
    // The bot counts as there again until the server says otherwise to the next line.
    trap.step([&] { setMailImages(true); });
    trap.step([&] { m_irc->SendText(modDeclerations::ServiceNick(), QStringLiteral(". . .")); });
}

void Form1::Label9_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label9_Click"));
    trap.step([&] { m_irc->SendIRC(QStringLiteral("LUSERS")); });
}

// ---- window events ----

void Form1::closeEvent(QCloseEvent* event) {
    // m_unloading is set only by unload, so only that path lets the close go through.
    if (m_unloading) {
        event->accept();
        return;
    }
    // The close box only hides the window; the messenger keeps running.
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Form_QueryUnload"));
    event->ignore();
    trap.step([&] { hide(); });
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A hidden window's lists have no size of their own yet: lay them out again once shown.
    layOutLists();
}

void Form1::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Each single typed character goes to KeyType along with m_typed; when KeyType reports a
    // match, the about box shows.
    if (text.size() == 1 && Form1Logic::KeyType(m_typed, text.at(0))) {
        platform::ui::Prompts::message(
            MessengerInfo::companyName() + QStringLiteral("\r\n") + MessengerInfo::productName() +
                QLatin1Char(' ') + MessengerInfo::versionText() + QStringLiteral("\r\n\r\n") +
                MessengerInfo::aboutStatement(),
            QStringLiteral("About hidden egg"), platform::ui::PromptIcon::Information,
            platform::ui::PromptButtons::Ok, this);
    }
    // The key is passed on whether or not the about box showed.
    QWidget::keyPressEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // Clicks act on the button's release; a handled click returns true, so the watched widget
    // never sees that event.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_label9) {
            Label9_Click();
            return true;
        }
        if (watched == m_label13) {
            Label13_Click();
            return true;
        }
        if (watched == m_label12) {
            Label12_Click();
            return true;
        }
        if (watched == m_imgState) {
            openStateMenu(QStringLiteral("imgState_Click"));
            return true;
        }
        if (watched == m_label18) {
            openStateMenu(QStringLiteral("Label18_Click"));
            return true;
        }
        // The row's own area, and parts of it that take no click themselves (the mail images).
        if (watched == m_picture3) {
            openStateMenu(QStringLiteral("Picture3_Click"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- display ----

void Form1::setConnectionImage(int index) {
    // The image index also decides ownStateLive, so the state row is repainted with every change
    // of image.
    m_connectionImage = index;
    m_imgStat->setPixmap(MessengerIcons::connectionImage(index));
    paintOwnState();
}

void Form1::paintOwnState() {
    // The own state is what others see: until the login it is only the state to come, so the
    // row is greyed (it still opens the state menu).
    const bool live = ownStateLive();
    QPixmap icon = MessengerIcons::stateIcon(m_ownStateIcon);
    QPalette palette = this->palette();
    if (!live) {
        QStyleOption option;
        option.initFrom(m_imgState);
        // The style's disabled-icon rules generate the greyed icon from the normal state icon.
        icon = style()->generatedIconPixmap(QIcon::Disabled, icon, &option);
        palette.setColor(QPalette::WindowText,
                         palette.color(QPalette::Disabled, QPalette::WindowText));
    }
    // Icon 0 leaves the earlier pixmap in place.
    if (m_ownStateIcon != 0)
        m_imgState->setPixmap(icon);
    m_label18->setPalette(palette);
}

bool Form1::ownStateLive() const {
    return m_connectionImage == Form1Logic::ImageLoggedIn;
}

// After any call, exactly one of the two mail images is set to show.
void Form1::setMailImages(bool botThere) {
    m_imgMailOK->setVisible(botThere);
    m_imgMailErr->setVisible(!botThere);
}

QString Form1::statusText() const {
    return m_label8->text();
}

bool Form1::mailOkShown() const {
    // isHidden reads the widget's own flag, so these answers stay correct while the whole window
    // is hidden.
    return !m_imgMailOK->isHidden();
}

bool Form1::mailErrShown() const {
    return !m_imgMailErr->isHidden();
}

QString Form1::globalUsersText() const {
    return m_label20->text();
}

QString Form1::mailStatusText() const {
    return m_label9->text();
}

void Form1::setMailStatus(const QString& text, const QColor& color, bool bold) {
    // Each call sets text, colour and boldness together, replacing all three.
    m_label9->setText(text);
    QFont font = m_label9->font();
    font.setBold(bold);
    m_label9->setFont(font);
    QPalette palette = m_label9->palette();
    palette.setColor(QPalette::WindowText, color);
    m_label9->setPalette(palette);
}

QString Form1::ownStateText() const {
    return m_label18->text();
}

void Form1::setTimerScale(double scale) {
    m_timerScale = scale;
    applyTimerIntervals();
}

void Form1::applyTimerIntervals() {
    // Never below 1 ms: a 60000 ms interval at scale 0.001 becomes 60 ms, and at 0.000001 it
    // becomes 1 ms.
    const auto scaled = [this](int ms) { return qMax(1, qRound(ms * m_timerScale)); };
    m_tmrSysChanJoin.setInterval(scaled(SysChanJoinInterval));
    m_tmrWHOUpdate.setInterval(scaled(WHOUpdateInterval));
    m_tmMailRefresh.setInterval(scaled(m_mailCheckPeriod));
    // The check covers a call made before buildWidgets has created the panel.
    if (m_channelsPanel) {
        m_channelsPanel->tmrRefreshUsers().setInterval(scaled(ChannelsPanel::RefreshUsersInterval));
        m_channelsPanel->tmrDisplayKeyChans().setInterval(
            scaled(ChannelsPanel::DisplayKeyChansInterval));
    }
}

// The new period applies at once to the mail timer, whether it is running or stopped.
void Form1::setMailCheckPeriod(int milliseconds) {
    m_mailCheckPeriod = milliseconds;
    applyTimerIntervals();
}

} // namespace telvora
