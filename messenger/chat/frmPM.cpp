#include "messenger/chat/frmPM.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "messenger/chat/Container.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/chat/PMLayout.h"
#include "messenger/chat/WindowBarStyle.h"
#include "messenger/chat/frmEmoticons.h"
#include "messenger/chat/ChatInputLook.h"
#include "messenger/core/modCommands.h"
#include "messenger/core/modPluginManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"

namespace telvora {

namespace {

using Style = WindowBarStyle;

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

} // namespace

// The four buttons, drawn here rather than shipped as pictures.
QPixmap frmPM::buttonPicture(int which) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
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
        p.drawArc(QRectF(4.5, 6, 7, 6), 200 * 16, 140 * 16);
        break;
    default: // options: three bars
        for (int y : {4, 8, 12})
            p.drawLine(3, y, 13, y);
        break;
    }
    return pm;
}

QPixmap frmPM::chatIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Style::fromBgr(0xC7571E));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 2, 14, 9), 3, 3);
    QPainterPath tail;
    tail.moveTo(4, 10);
    tail.lineTo(4, 14);
    tail.lineTo(8, 10);
    p.drawPath(tail);
    return pm;
}

namespace {

// A caption is plain text, but Qt reads "[*]" as the unsaved-changes mark.
QString plainCaption(QString caption) {
    return caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace

frmPM::frmPM(MessengerContext& context, PMConversation::Links links, QWidget* parent)
    : QWidget(parent), m_context(context),
      m_chat(context.errorTrap(), context.settings(), *this, withCommands(std::move(links))),
      m_columnWidth(PMLayout::DesignColumn) {
    // The private windows use the context, so they close before it goes.
    context.onUnload(QStringLiteral("frmPM"), [&context] { unloadAll(context); });
    buildWidgets();
    installPlugins();
    m_timer1.setInterval(500);
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_chat.Timer1_Timer(); });
    m_timer1.start();
}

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
    // The add-ons go while the conversation they may still talk to is whole.
    const QList<Container*> panels = m_plugins;
    m_plugins.clear();
    m_chat.plugins().clear();
    qDeleteAll(panels);
    // The table holds plain pointers: leave it before going.
    if (inTable())
        m_context.winManager().UnregisterPM(this);
}

void frmPM::buildWidgets() {
    setWindowTitle(QStringLiteral("Private chat with %username%"));
    paintBackground(this, 0xF9F2EA);
    m_imgChat = chatIcon();
    setWindowIcon(m_imgChat);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    paintBackground(m_picture2, 0xE7A27B);

    m_picture4 = new QWidget(this);
    m_picture4->setObjectName(QStringLiteral("Picture4"));
    paintBackground(m_picture4, 0xC7571E);
    m_picture4->setCursor(Qt::PointingHandCursor);
    m_picture4->installEventFilter(this);
    m_label1 = new QLabel(QStringLiteral("<<"), m_picture4);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);
    paintBackground(m_label1, 0xE7A27B);
    QPalette labelPal = m_label1->palette();
    labelPal.setColor(QPalette::WindowText, Style::fromBgr(0x404040));
    m_label1->setPalette(labelPal);
    m_label1->setCursor(Qt::PointingHandCursor);
    m_label1->installEventFilter(this);

    m_picture3 = new QWidget(this);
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
        m_image[i]->setPixmap(buttonPicture(i));
        m_image[i]->setToolTip(tips[i]);
        m_image[i]->setCursor(Qt::PointingHandCursor);
        m_image[i]->setGeometry(px(PMLayout::ButtonLeft[i]), py(PMLayout::ButtonTop),
                                px(PMLayout::ButtonSize), py(PMLayout::ButtonSize));
        m_image[i]->installEventFilter(this);
    }

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    paintBackground(m_picture1, 0xE68366);
    m_picture1->move(px(PMLayout::Margin), py(PMLayout::Margin));
    m_irc = new IRCWin(m_context, m_picture1);
    m_irc->setObjectName(QStringLiteral("IRCWin1"));
    connect(m_irc, &IRCWin::ReleaseFocus, this, [this] {
        TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCWin1_ReleaseFocus"));
        trap.step([&] { m_text1->setFocus(); });
    });

    m_mnuCheck = new QMenu(this);
    m_mnuCheck->setObjectName(QStringLiteral("mnuCheck"));
    m_mnuNoFocus = m_mnuCheck->addAction(QStringLiteral("Do not take focus"));
    m_mnuPopup = m_mnuCheck->addAction(QStringLiteral("Popup messages when closed"));
    m_mnuTimeStamp = m_mnuCheck->addAction(QStringLiteral("Timestamp"));
    for (QAction* a : {m_mnuNoFocus, m_mnuPopup, m_mnuTimeStamp})
        a->setCheckable(true);
    m_mnuPopup->setChecked(true);
    connect(m_mnuNoFocus, &QAction::triggered, this, [this] { m_chat.mnuNoFocus_Click(); });
    connect(m_mnuPopup, &QAction::triggered, this, [this] { m_chat.mnuPopup_Click(); });
    connect(m_mnuTimeStamp, &QAction::triggered, this, [this] { m_chat.mnuTimeStamp_Click(); });
    m_mnuCheck->addSeparator();
    QAction* sendFile = m_mnuCheck->addAction(QStringLiteral("Send a file"));
    sendFile->setObjectName(QStringLiteral("mnuSendFile"));
    connect(sendFile, &QAction::triggered, this, [this] { m_chat.mnuSendFile_Click(); });

    // Element 0 of the add-on panels exists from the start, hidden.
    addContainer();

    resize(px(PMLayout::DesignWidth), py(PMLayout::DesignHeight));
    arrange();
}

Container* frmPM::addContainer() {
    auto* c = new Container(m_context, m_picture2);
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

void frmPM::installPlugins() {
    // An error ends the installation quietly; what was installed stays.
    runSilently(QStringLiteral("Form_Load"), [&] {
        for (const QString& entry : m_context.pluginManager().PMPluginList()) {
            if (entry.isEmpty())
                continue;
            // Expanded: the add-on column shows the add-ons themselves, not bare title strips
            // over an empty area.
            Install(modPluginManager::progIdOf(entry), modPluginManager::nameOf(entry), true,
                    true);
        }
    });
}

void frmPM::Install(const QString& Plugin, const QString& Name, bool Expand, bool HasMore) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Install"));
    const int n = int(m_plugins.size());
    trap.step([&] {
        if (HasMore)
            addContainer();
    });
    trap.step([&] {
        Container* c = m_plugins.at(n - 1);
        c->show();
        c->Init(Plugin, Name, Expand);
    });
    trap.step([&] { ReArrange(); });
}

void frmPM::ReArrange() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ReArrange"));
    trap.step([&] {
        int top = 0;
        for (Container* c : m_plugins) {
            c->move(0, top);
            top += c->height();
        }
    });
}

void frmPM::arrange() {
    const int w = width();
    const int h = height();
    const double tx = Style::twipsPerPixelX();
    const double ty = Style::twipsPerPixelY();
    const int barH = py(PMLayout::BarHeight);
    const int colW = px(m_columnWidth);
    const int stripW = px(PMLayout::StripWidth);
    // The docked column, strip and bar follow the window.
    m_picture3->setGeometry(0, qMax(0, h - barH), w, barH);
    m_picture2->setGeometry(qMax(0, w - colW), 0, colW, qMax(0, h - barH));
    m_picture4->setGeometry(qMax(0, w - colW - stripW), 0, stripW, qMax(0, h - barH));

    const PMLayout::Result r = PMLayout::compute(qRound(w * tx), qRound(h * ty), m_columnWidth);
    m_line1->setGeometry(0, 0, px(r.lineEnd), 1);
    if (r.chatWidth)
        m_picture1->resize(px(*r.chatWidth), m_picture1->height());
    if (r.chatHeight)
        m_picture1->resize(m_picture1->width(), py(*r.chatHeight));
    if (r.buttonsLeft)
        m_picture5->setGeometry(px(*r.buttonsLeft), 0, px(PMLayout::ButtonsWidth), barH);
    m_irc->setGeometry(0, 0, m_picture1->width(), m_picture1->height());
    if (r.textWidth)
        m_text1->setGeometry(px(PMLayout::TextLeft), py(PMLayout::TextTop), px(*r.textWidth),
                             py(PMLayout::TextHeight));
    if (r.arrowTop)
        m_label1->setGeometry(0, py(*r.arrowTop), stripW, py(PMLayout::ArrowHeight));
}

void frmPM::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

QString frmPM::columnArrow() const {
    return m_label1->text();
}

void frmPM::Picture4_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Picture4_Click"));
    trap.step([&] {
        m_columnWidth = PMLayout::toggledColumn(m_columnWidth);
        arrange();
        m_label1->setText(PMLayout::columnOpen(m_columnWidth) ? QStringLiteral(">>")
                                                              : QStringLiteral("<<"));
    });
}

void frmPM::sendBox(bool action) {
    const QString text = m_text1->text();
    m_text1->clear();
    m_text1->setFocus();
    if (action)
        m_chat.Image3_Click(text);
    else
        m_chat.Image2_Click(text);
}

void frmPM::Image2_Click() {
    sendBox(false);
}

void frmPM::Image3_Click() {
    sendBox(true);
}

void frmPM::Image1_MouseUp() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image1_MouseUp"));
    trap.step([&] {
        // The picker opens at the button's lower-left corner on the screen, in twips.
        const QPoint corner = m_image[2]->mapToGlobal(QPoint(0, m_image[2]->height()));
        frmEmoticons::Display(m_context, this, corner.x() * Style::twipsPerPixelX(),
                              corner.y() * Style::twipsPerPixelY());
    });
}

void frmPM::Image4_MouseUp() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image4_MouseUp"));
    trap.step(
        [&] { m_mnuCheck->popup(m_image[3]->mapToGlobal(QPoint(0, -m_image[3]->height()))); });
}

void frmPM::Emotion(const QString& Code) {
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

bool frmPM::eventFilter(QObject* watched, QEvent* event) {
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
        watched == m_picture4 || watched == m_label1 ||
        std::find(std::begin(m_image), std::end(m_image), watched) != std::end(m_image);
    // The press is taken, so the release comes back to the same button.
    if (clickable && event->type() == QEvent::MouseButtonPress)
        return true;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == m_image[0] && mouse->button() == Qt::LeftButton) {
            Image2_Click();
            return true;
        }
        if (watched == m_image[1] && mouse->button() == Qt::LeftButton) {
            Image3_Click();
            return true;
        }
        if (watched == m_image[2]) {
            Image1_MouseUp();
            return true;
        }
        if (watched == m_image[3]) {
            Image4_MouseUp();
            return true;
        }
        if ((watched == m_picture4 || watched == m_label1) && mouse->button() == Qt::LeftButton) {
            Picture4_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmPM::closeEvent(QCloseEvent* event) {
    // Only a close the user asks for goes through the question; unloading by code goes ahead.
    if (m_unloading || !event->spontaneous()) {
        event->accept();
        return;
    }
    event->ignore();
    m_chat.Form_QueryUnload();
}

void frmPM::AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) {
    m_irc->AddIRCLine(Text, ForeColor, BackColor);
}

void frmPM::setTimeStamp(bool on) {
    m_irc->setTimeStamp(on);
}

void frmPM::setCaption(const QString& caption) {
    setWindowTitle(plainCaption(caption));
}

void frmPM::tickOptions(bool noFocus, bool popup, bool timeStamp) {
    m_mnuNoFocus->setChecked(noFocus);
    m_mnuPopup->setChecked(popup);
    m_mnuTimeStamp->setChecked(timeStamp);
}

bool frmPM::RegisterPM() {
    return m_context.winManager().RegisterPM(this) >= 0;
}

void frmPM::UnregisterPM() {
    m_context.winManager().UnregisterPM(this);
}

bool frmPM::inTable() const {
    const modWinManager& table = m_context.winManager();
    for (int i = 0; i < table.PMWindowCount(); ++i) {
        if (table.PMWindows(i) == static_cast<const PMWindow*>(this))
            return true;
    }
    return false;
}

void frmPM::showWindow() {
    if (isMinimized())
        showNormal();
    else
        show();
}

void frmPM::focusWindow() {
    raise();
    activateWindow();
    m_text1->setFocus();
}

void frmPM::hideWindow() {
    hide();
}

void frmPM::minimizeWindow() {
    showMinimized();
}

void frmPM::unloadWindow() {
    m_unloading = true;
    m_timer1.stop();
    hide();
    deleteLater();
}

void frmPM::bringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool frmPM::isForeground() const {
    return QApplication::activeWindow() == this;
}

void frmPM::installFactory(MessengerContext& context, PMConversation::Links links) {
    context.winManager().setWindowFactory(
        [&context, links]() -> PMWindow* { return new frmPM(context, links); });
}

PMConversation::Links frmPM::messengerLinks(MessengerContext& context) {
    PMConversation::Links links;
    links.SendPM = [&context](const QString& Target, const QString& Text, bool IsSpecial) {
        MessengerServices::run(context.services().SendPM, Target, Text, IsSpecial);
    };
    links.MyNick = [&context] { return context.globals().MyNick; };
    links.HideInactive = [&context] { return context.globals().HideInactive; };
    links.colours = [&context] {
        const modDeclerations& g = context.globals();
        PMConversation::Colours c;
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
    links.RefreshWindows = [&context] { context.winManager().requestRefresh(); };
    links.ShowPopup = [&context](const QString& Caption, const QString& Text) {
        // A private-chat message (kind 1) with the "type" sound, neither sticky nor clickable.
        context.globals().ShowPopup(Caption, Text, chatIcon(), 2, false, QString(), false, 1, 0);
    };
    links.SendFile = [&context](const QString& Target, const QString& File, bool autoSend,
                                bool resolve) {
        MessengerServices::run(context.services().SendFile, Target, File, autoSend, resolve);
    };
    return links;
}

void frmPM::unloadAll(MessengerContext& context) {
    // Found among the live top-level windows, so a table slot holding something else is never
    // touched.
    QList<QPointer<frmPM>> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<frmPM*>(top);
        if (window && &window->m_context == &context)
            windows.append(window);
    }
    for (const QPointer<frmPM>& window : windows)
        delete window.data(); // leaves the table on its way
}

} // namespace telvora
