/*
 * Builds and runs one private-chat window. The constructor builds a PMConversation from the links
 * (with a command runner added when none is given) and a ChatWindowParts for the shared widgets.
 * It then builds the widgets, installs the private-window add-ons and starts a 500 ms timer that
 * drives the conversation's Timer1_Timer. arrange docks the column, strip and bar through the
 * parts, then sizes the chat area from PMLayout::compute in twips, applying only the results that
 * compute returns. The option actions forward to the conversation, which ticks them back through
 * tickOptions; the static members install a window factory, build the messenger links and close
 * every window at shutdown.
 */
#include "messenger/chat/frmPM.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPainterPath>

#include "messenger/chat/IRCWin.h"
#include "messenger/chat/PMLayout.h"
#include "messenger/chat/WindowBarStyle.h"
#include "messenger/core/IconCanvas.h"
#include "messenger/core/modCommands.h"
#include "messenger/core/modPluginManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"

namespace telvora {

namespace {

using Style = WindowBarStyle;
using Parts = ChatWindowParts;

} // namespace

// The four buttons, drawn here rather than shipped as pictures.
QPixmap frmPM::buttonPicture(int which) {
    IconCanvas canvas;
    QPainter& p = canvas.painter();
    // Each picture draws with a white 1.5 pen unless its case sets another.
    p.setPen(QPen(Qt::white, 1.5));
    switch (which) {
    case 0: { // send: an arrow to the right
        QPainterPath path;
        path.moveTo(2, 4);
        path.lineTo(14, 8);
        path.lineTo(2, 12);
        path.lineTo(5, 8);
        path.closeSubpath();
        p.fillPath(path, Qt::white);
        break;
    }
    case 1: // send an action: a star
        // save and restore keep each rotation from adding to the last, so the four lines through
        // the centre (8, 8) lie 45° apart and form eight spokes.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(45 * i);
            p.drawLine(0, -6, 0, 6);
            p.restore();
        }
        break;
    case 2: // emoticons: a face
        p.setBrush(Style::fromBgr(0x00D7FF));
        p.setPen(QPen(Style::fromBgr(0x404040), 1));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawPoint(QPointF(5.5, 6));
        p.drawPoint(QPointF(10.5, 6));
        // Qt arc angles are in sixteenths of a degree: the arc starts at 200° and spans 140°
        // across the lower half of the face.
        p.drawArc(QRectF(4.5, 6, 7, 6), 200 * 16, 140 * 16);
        break;
    // Covers 3 and every other value.
    default: // options: three bars
        for (int y : {4, 8, 12})
            p.drawLine(3, y, 13, y);
        break;
    }
    return canvas.finish();
}

QPixmap frmPM::chatIcon() {
    IconCanvas canvas;
    QPainter& p = canvas.painter();
    p.setBrush(Style::fromBgr(0xC7571E));
    // No pen, so the bubble and its tail are filled only.
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 2, 14, 9), 3, 3);
    QPainterPath tail;
    tail.moveTo(4, 10);
    tail.lineTo(4, 14);
    tail.lineTo(8, 10);
    p.drawPath(tail);
    return canvas.finish();
}

// Members are built in their declared order, so m_context exists when withCommands captures this,
// and m_chat exists before m_parts is given it; the column starts at its design width.
frmPM::frmPM(MessengerContext& context, PMConversation::Links links, QWidget* parent)
    : QWidget(parent), m_context(context),
      m_chat(context.errorTrap(), context.settings(), *this, withCommands(std::move(links))),
      m_parts(context, this, m_chat), m_columnWidth(PMLayout::DesignColumn) {
    // The private windows use the context, so they close before it goes.
    context.onUnload(QStringLiteral("frmPM"), [&context] { unloadAll(context); });
    buildWidgets();
    // The list of add-ons enabled for private windows.
    m_parts.installList(context.pluginManager().PMPluginList(), false);
    m_timer1.setInterval(500);
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_chat.Timer1_Timer(); });
    m_timer1.start();
}

// A RunCommand the caller already set is kept; the added one captures this, so those links must
// not outlive the window.
PMConversation::Links frmPM::withCommands(PMConversation::Links links) {
    // Typed commands go to the messenger's command table with this window as their host.
    if (!links.RunCommand) {
        links.RunCommand = [this](const QString& CommandText, const QString& Target) {
            m_context.commands().RunCommand(CommandText, Target, this);
        };
    }
    return links;
}

frmPM::~frmPM() {
    // The add-ons are dropped first, then the window leaves the table if it is still in it.
    m_parts.dropAddons();
    // The table holds plain pointers: leave it before going.
    if (inTable())
        UnregisterPM();
}

void frmPM::buildWidgets() {
    setWindowTitle(QStringLiteral("Private chat with %username%"));
    Parts::paintBackground(this, 0xF9F2EA);
    m_imgChat = chatIcon();
    setWindowIcon(m_imgChat);

    // A click on the strip widget named Picture4 toggles the column.
    m_parts.buildAddonPanel(this, QStringLiteral("Picture2"), QStringLiteral("Picture4"),
                            [this] { Picture4_Click(); });
    m_parts.buildInputBar(this, &frmPM::buttonPicture);

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    Parts::paintBackground(m_picture1, 0xE68366);
    m_picture1->move(Parts::px(PMLayout::Margin), Parts::py(PMLayout::Margin));
    m_parts.buildChatView(m_picture1);

    QMenu* options = m_parts.buildOptionsMenu();
    m_mnuNoFocus = options->addAction(QStringLiteral("Do not take focus"));
    m_mnuPopup = options->addAction(QStringLiteral("Popup messages when closed"));
    m_mnuTimeStamp = options->addAction(QStringLiteral("Timestamp"));
    for (QAction* a : {m_mnuNoFocus, m_mnuPopup, m_mnuTimeStamp})
        a->setCheckable(true);
    m_mnuPopup->setChecked(true);
    connect(m_mnuNoFocus, &QAction::triggered, this, [this] { m_chat.mnuNoFocus_Click(); });
    connect(m_mnuPopup, &QAction::triggered, this, [this] { m_chat.mnuPopup_Click(); });
    connect(m_mnuTimeStamp, &QAction::triggered, this, [this] { m_chat.mnuTimeStamp_Click(); });
    options->addSeparator();
    QAction* sendFile = options->addAction(QStringLiteral("Send a file"));
    sendFile->setObjectName(QStringLiteral("mnuSendFile"));
    connect(sendFile, &QAction::triggered, this, [this] { m_chat.mnuSendFile_Click(); });

    // Element 0 of the add-on panels exists from the start, hidden.
    m_parts.addContainer();

    // The explicit arrange lays the window out now, while it is still hidden.
    resize(Parts::px(PMLayout::DesignWidth), Parts::py(PMLayout::DesignHeight));
    arrange();
}

void frmPM::arrange() {
    const int w = width();
    const int h = height();
    // The docked column, strip and bar follow the window.
    m_parts.dock(w, h, m_columnWidth);

    // The pixel size is converted to twips for PMLayout; each result that is empty leaves that
    // part where it is.
    const PMLayout::Result r = PMLayout::compute(
        qRound(w * Style::twipsPerPixelX()), qRound(h * Style::twipsPerPixelY()), m_columnWidth);
    m_parts.placeLine(r.lineEnd);
    // Width and height are set separately, so each keeps the other dimension when only one is
    // given.
    if (r.chatWidth)
        m_picture1->resize(Parts::px(*r.chatWidth), m_picture1->height());
    if (r.chatHeight)
        m_picture1->resize(m_picture1->width(), Parts::py(*r.chatHeight));
    if (r.buttonsLeft)
        m_parts.placeButtons(*r.buttonsLeft);
    // The chat view always fills Picture1 again, after any resize of it.
    IRCWin1()->setGeometry(0, 0, m_picture1->width(), m_picture1->height());
    if (r.textWidth)
        m_parts.placeText(*r.textWidth);
    if (r.arrowTop)
        m_parts.placeArrow(Parts::py(*r.arrowTop));
}

void frmPM::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void frmPM::Picture4_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Picture4_Click"));
    trap.step([&] {
        // The column is toggled first, then the window is relaid and the parts are told whether
        // the column is now open.
        m_columnWidth = PMLayout::toggledColumn(m_columnWidth);
        arrange();
        m_parts.showPanelOpen(PMLayout::columnOpen(m_columnWidth));
    });
}

void frmPM::closeEvent(QCloseEvent* event) {
    // Only a close the user asks for goes through the question; unloading by code goes ahead.
    m_parts.closeAsked(event, !event->spontaneous());
}

void frmPM::tickOptions(bool noFocus, bool popup, bool timeStamp) {
    m_mnuNoFocus->setChecked(noFocus);
    m_mnuPopup->setChecked(popup);
    m_mnuTimeStamp->setChecked(timeStamp);
}

bool frmPM::RegisterPM() {
    // A negative index from the table means the window was not registered.
    return m_context.winManager().RegisterPM(this) >= 0;
}

void frmPM::UnregisterPM() {
    m_context.winManager().UnregisterPM(this);
}

bool frmPM::inTable() const {
    const modWinManager& table = m_context.winManager();
    for (int i = 0; i < table.PMWindowCount(); ++i) {
        // The table stores PMWindow pointers, so this is compared as that base, whose address may
        // differ from the frmPM address.
        if (table.PMWindows(i) == static_cast<const PMWindow*>(this))
            return true;
    }
    return false;
}

void frmPM::minimizeWindow() {
    showMinimized();
}

void frmPM::unloadWindow() {
    // The timer stops first, so the conversation's tick does not run while the window unloads.
    m_timer1.stop();
    m_parts.unloadWindow();
}

void frmPM::installFactory(MessengerContext& context, PMConversation::Links links) {
    context.winManager().setWindowFactory(
        [&context, links]() -> PMWindow* { return new frmPM(context, links); });
}

PMConversation::Links frmPM::messengerLinks(MessengerContext& context) {
    PMConversation::Links links;
    // Its popups are private-chat messages (kind 1).
    ChatWindowParts::fillLinks(
        links, context, [&context] { context.winManager().requestRefresh(); }, 1, &chatIcon);
    links.HideInactive = [&context] { return context.globals().HideInactive; };
    return links;
}

void frmPM::unloadAll(MessengerContext& context) {
    // The accessor lets deleteWindowsOf pick only the windows that belong to this context.
    ChatWindowParts::deleteWindowsOf<frmPM>(context,
                                            [](frmPM* window) { return &window->m_context; });
}

} // namespace telvora
