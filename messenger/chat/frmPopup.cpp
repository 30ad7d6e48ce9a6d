/*
 * The window bar widget builds a fixed set of child widgets: header labels, two panels with their
 * corner images, and one row button per panel to start. Three timers then drive it. The pointer
 * poll (Timer1_Timer) watches for the pointer on the screen's top edge and starts the single-shot
 * show delay. When the delay ends, ShowAll places the bar above the screen and slideStep moves it
 * down until it counts as expanded. Leaving the bar's rectangle ends the hovers and, if the bar is
 * expanded, parks it again through Notice. RefreshWins rebuilds the rows from
 * WindowBarModel::build and then parks the bar; row hovers and clicks come back through the
 * connections made in newRow.
 */
#include "messenger/chat/frmPopup.h"

#include <cstdio>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>

#include "messenger/chat/HButton.h"
#include "messenger/chat/WindowBarIcons.h"
#include "messenger/chat/WindowBarStyle.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modTopMost.h"

namespace telvora {

namespace {

using M = WindowBarModel;

// Twips to pixels on the x axis (py does the y axis); the WindowBarModel constants go through
// these as twips.
int px(double twips) {
    return WindowBarStyle::toPixelsX(twips);
}

int py(double twips) {
    return WindowBarStyle::toPixelsY(twips);
}

// Each of the four values is converted on its own, so width and height round independently of left
// and top.
QRect pxRect(int left, int top, int width, int height) {
    return QRect(px(left), py(top), px(width), py(height));
}

// Without auto-fill a child widget does not draw its Window palette colour; an invalid (default)
// text colour keeps the inherited one.
void paint(QWidget* w, const QColor& background, const QColor& text = QColor()) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, background);
    if (text.isValid())
        pal.setColor(QPalette::WindowText, text);
    w->setPalette(pal);
}

} // namespace

// Any platform name beginning with "wayland" in any letter case, such as "wayland-egl", turns the
// bar off; every other name keeps it on.
bool frmPopup::platformSupportsBar(const QString& platformName) {
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

// Members are initialised in their declaration order, so m_picture1 exists before m_image4 and
// m_image5 are parented to it. The default pointer source reads QCursor::pos, in global screen
// pixels.
frmPopup::frmPopup(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context),
      m_available(platformSupportsBar(QGuiApplication::platformName())), m_image3(new QLabel(this)),
      m_label3(new QLabel(this)), m_picture1(new QWidget(this)), m_image4(new QLabel(m_picture1)),
      m_image5(new QLabel(m_picture1)), m_label1(new QLabel(this)), m_picture2(new QWidget(this)),
      m_pointer([] { return QCursor::pos(); }) {
    // A tool window keeps the bar out of the task bar. Window managers pull managed windows back
    // onto the screen, but the bar rests above it, so it places itself without one; it never
    // takes the focus from the member's window.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    // Without this, the show() in Display and ShowAll would activate the bar.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Telvora"));
    paint(this, WindowBarStyle::barColor());
    // The 11-pixel font is inherited by every child label that does not set its own.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);

    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setTextFormat(Qt::PlainText);
    // The text starts after leading blanks; m_image3 overlaps the label's left end and is raised
    // below so it draws on top.
    m_label3->setText(QStringLiteral("      Active windows"));
    m_label3->setGeometry(pxRect(10, 30, M::PanelWidth, M::HeaderHeight));
    m_label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    paint(m_label3, WindowBarStyle::barColor(), WindowBarStyle::headerTextColor());
    m_image3->setObjectName(QStringLiteral("Image3"));
    m_image3->setGeometry(pxRect(20, 0, 240, 240));
    m_image3->setPixmap(WindowBarIcons::headerIcon());
    m_image3->raise();

    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(pxRect(M::PanelLeft, M::Picture1Top, M::PanelWidth, M::FirstRowTop));
    paint(m_picture1, WindowBarStyle::panelColor());
    m_image4->setObjectName(QStringLiteral("Image4"));
    // The negative offsets put most of the corner image outside m_picture1, which clips it, so
    // only its lower-right part shows.
    m_image4->setGeometry(pxRect(-60, -60, 135, 150));
    m_image4->setPixmap(WindowBarIcons::leftCorner());
    m_image5->setObjectName(QStringLiteral("Image5"));
    m_image5->setGeometry(pxRect(2580, 0, 90, 60));
    m_image5->setPixmap(WindowBarIcons::rightCorner());

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setText(QStringLiteral(" Telvora - Notice"));
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setGeometry(pxRect(M::PanelLeft, 0, M::PanelWidth, M::NoticeHeaderHeight));
    paint(m_label1, WindowBarStyle::noticeColor(), WindowBarStyle::headerTextColor());
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setGeometry(pxRect(M::PanelLeft, 0, M::PanelWidth, M::RowHeight));
    paint(m_picture2, WindowBarStyle::panelColor());

    // Clicks on the panels and labels are theirs; only the bar's own background rebuilds it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_image3, m_label3, m_picture1, m_label1, m_picture2})
        w->setAttribute(Qt::WA_NoMousePropagation);

    // Row 0 of each list is made here, with index 0 in its connections; rebuildRows always keeps
    // it and only reuses it.
    m_wins << newRow(m_picture1, false, 0);
    m_wins[0]->move(0, py(M::FirstRowTop));
    m_winNotice << newRow(m_picture2, true, 0);
    m_winNotice[0]->move(0, 0);
    // Rows created after the corner images would stack above them as newer siblings, so the
    // corners are raised again.
    m_image4->raise();
    m_image5->raise();

    // Only the show delay fires once; the poll and the slide repeat until stopped.
    m_tmrShowDelay.setSingleShot(true);
    connect(&m_timer1, &QTimer::timeout, this, &frmPopup::Timer1_Timer);
    connect(&m_tmrShowDelay, &QTimer::timeout, this, &frmPopup::tmrShowDelay_Timer);
    connect(&m_slideTimer, &QTimer::timeout, this, &frmPopup::slideStep);
    applyIntervals();
    // setPointerMotion connects the motion's moved signal, so it must run after the timers are
    // wired.
    setPointerMotion(std::make_unique<platform::ui::PointerMotion>());

    // This height holds only the first panel's header part until the first RefreshWins sizes the
    // bar from its layout.
    resize(px(M::Width), py(M::Picture1Top + M::FirstRowTop) + 1);
    // Left edge of the screen, far above its top; placeAt later moves the bar to the right edge.
    move(screenGeometry().left(), screenGeometry().top() + py(InitialTop));
    Form_Load();
}

frmPopup::~frmPopup() = default;

// Replacing the motion destroys the old object, which drops its connection. While the poll runs, a
// reported move polls at once instead of waiting out a long interval; a null motion adds nothing.
void frmPopup::setPointerMotion(std::unique_ptr<platform::ui::PointerMotion> motion) {
    m_motion = std::move(motion);
    if (m_motion)
        connect(m_motion.get(), &platform::ui::PointerMotion::moved, this, [this] {
            if (m_timer1.isActive())
                Timer1_Timer();
        });
}

void frmPopup::setTimerScale(double scale) {
    m_timerScale = scale;
    applyIntervals();
}

// Only the show delay and the slide step are scaled; for example, a scale of 0.1 gives 50 ms and 1
// ms, while the poll stays at PollInterval.
void frmPopup::applyIntervals() {
    m_timer1.setInterval(PollInterval);
    m_tmrShowDelay.setInterval(qRound(ShowDelay * m_timerScale));
    m_slideTimer.setInterval(qRound(SlideStepInterval * m_timerScale));
}

// Each row's connections capture its list and its position by value, so a row must stay at that
// index for as long as it lives. It starts hidden until rebuildRows shows it.
HButton* frmPopup::newRow(QWidget* panel, bool notice, int index) {
    auto* row = new HButton(panel);
    row->setObjectName(notice ? QStringLiteral("WinNotice") : QStringLiteral("Wins"));
    row->resize(px(M::PanelWidth), py(M::RowHeight));
    row->hide();
    connect(row, &HButton::HOver, this,
            [this, notice, index] { notice ? WinNotice_HOver(index) : Wins_HOver(index); });
    connect(row, &HButton::Click, this,
            [this, notice, index] { notice ? WinNotice_Click(index) : Wins_Click(index); });
    return row;
}

HButton* frmPopup::Wins(int index) const {
    // Out-of-range indices, including the -1 of "no hover", give null, so callers reach only real
    // rows.
    return index >= 0 && index < m_wins.size() ? m_wins[index] : nullptr;
}

HButton* frmPopup::WinNotice(int index) const {
    return index >= 0 && index < m_winNotice.size() ? m_winNotice[index] : nullptr;
}

void frmPopup::Form_Load() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Form_Load"));
    // The image list is loaded once here; rebuildRows reads it by index on every rebuild.
    trap.step([&] { m_imageList = WindowBarIcons::imageList(); });
    trap.step([&] {
        m_hoverWins = -1;
        m_hoverNotice = -1;
        m_expanded = false;
    });
    trap.step([&] {
        // On an unsupported platform the poll never starts and setVisible refuses to show, so the
        // bar stays hidden.
        if (m_available) {
            m_timer1.start();
            return;
        }
        std::fprintf(stderr,
                     "Telvora: the window bar is off: this desktop (%s) does not let a "
                     "program place its windows or read the pointer.\n",
                     qPrintable(QGuiApplication::platformName()));
    });
}

void frmPopup::setVisible(bool visible) {
    // show() goes through this override, so no path can show the bar where it is unavailable.
    QWidget::setVisible(visible && m_available);
}

bool frmPopup::settingOn(const QString& key) const {
    // A missing setting reads as "T"; only exactly "F" turns it off, and any other value counts as
    // on.
    return m_context.settings().ReadSetting(QStringLiteral("Settings"), key, QStringLiteral("T")) !=
           QLatin1String("F");
}

QRect frmPopup::screenGeometry() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, a 1024 by 768 rectangle at the origin is used.
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

int frmPopup::screenWidthTwips() const {
    // For example, 1920 pixels at 15 twips per pixel gives 28800 twips.
    return qRound(screenGeometry().width() * WindowBarStyle::twipsPerPixelX());
}

// The bar is right-aligned to the screen; for example, on a screen at x 0 that is 1920 wide, a
// 300-pixel bar goes to x 1620. The top is in twips from the screen's top, and a negative value
// puts the bar above it. m_topTwips is the position slideStep advances from.
void frmPopup::placeAt(int topTwips) {
    m_topTwips = topTwips;
    const QRect screen = screenGeometry();
    move(screen.left() + screen.width() - width(), screen.top() + py(topTwips));
}

// Hover looks end with every rebuild: the rows they belonged to are gone or hold other windows.
void frmPopup::endHover() {
    // HOut must run before rebuildRows deletes the rows, while the pointers are still valid.
    if (HButton* row = Wins(m_hoverWins))
        row->HOut();
    if (HButton* row = WinNotice(m_hoverNotice))
        row->HOut();
    m_hoverWins = -1;
    m_hoverNotice = -1;
}

void frmPopup::rebuildRows(QList<HButton*>& rows, QWidget* panel,
                           const std::vector<WindowBarRow>& model, bool notice) {
    // Rows may be the sender of the click that led here: they go once control is back.
    while (rows.size() > 1) {
        HButton* row = rows.takeLast();
        row->hide();
        row->deleteLater();
    }
    // Model row 0 reuses the kept row 0 and later model rows get new buttons with their own index.
    // Every row takes row 0's size. An empty model adds no row and leaves row 0 as it was.
    for (size_t i = 0; i < model.size(); ++i) {
        const WindowBarRow& r = model[i];
        if (i > 0)
            rows << newRow(panel, notice, static_cast<int>(i));
        HButton* row = rows.last();
        row->setGeometry(0, py(r.top), rows[0]->width(), rows[0]->height());
        // Image numbers are 1-based; value() gives a null pixmap for 0 or any number past the
        // list, so such a row has no icon.
        row->setImage(m_imageList.value(r.image - 1));
        row->setInactiveImage(m_imageList.value(r.inactiveImage - 1));
        row->setCaption(r.caption);
        row->setTag(r.tag);
        // The tooltip is cleared explicitly so that a reused row 0 does not keep the previous
        // window's tip.
        row->setToolTipText(r.hasToolTip ? r.toolTip : QString());
        row->show();
    }
}

// The order matters. Hovers end before any row is deleted, the layout is built before the rows
// read it, the panels are sized from it next, and Notice parks the bar last, using the new height.
void frmPopup::RefreshWins() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RefreshWins"));
    trap.step([&] { endHover(); });
    // Row 0 is hidden so that an empty window list shows no stale row; rebuildRows shows it again
    // when the list has rows.
    trap.step([&] { m_wins[0]->hide(); });
    trap.step([&] {
        m_layout = WindowBarModel::build(m_context.winManager(), m_context.chanWinManager(),
                                         qRound(WindowBarStyle::twipsPerPixelY()));
    });
    trap.step([&] { rebuildRows(m_wins, m_picture1, m_layout.wins, false); });
    trap.step([&] { rebuildRows(m_winNotice, m_picture2, m_layout.notices, true); });
    trap.step([&] {
        m_picture1->resize(m_picture1->width(), py(m_layout.picture1Height));
        m_label1->move(m_label1->x(), py(m_layout.label1Top));
        m_picture2->move(m_picture2->x(), py(m_layout.picture2Top));
        m_label1->setVisible(m_layout.noticeVisible);
        m_picture2->setVisible(m_layout.noticeVisible);
        // A hidden notice panel keeps its old height.
        if (m_layout.noticeVisible)
            m_picture2->resize(m_picture2->width(), py(m_layout.picture2Height));
        resize(width(), py(m_layout.height));
    });
    trap.step([&] { Notice(); });
}

void frmPopup::Notice() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Notice"));
    // While sliding the bar is on its way down; the slide places it.
    if (m_expanded || m_sliding)
        return;
    // The bar first goes fully above the screen, so with NoticeBar off it stays out of sight.
    trap.step([&] { placeAt(-m_layout.height); });
    if (!settingOn(QStringLiteral("NoticeBar")))
        return;
    trap.step([&] { placeAt(WindowBarModel::parkedTop(m_layout)); });
    trap.step([&] { Display(); });
}

void frmPopup::Display() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    // QPointer becomes null if the window is destroyed while the bar shows, so it is never
    // reactivated after deletion.
    QPointer<QWidget> foreground;
    trap.step([&] { foreground = QApplication::activeWindow(); });
    trap.step([&] { show(); });
    trap.step([&] {
        modTopMost::SetTopMost(this, true);
        raise();
    });
    // A rebuild of the bar never takes the focus from the member's window.
    trap.step([&] {
        if (foreground && foreground != QApplication::activeWindow())
            foreground->activateWindow();
    });
}

void frmPopup::Timer1_Timer() {
    // The same path runs from the timer and from reported pointer moves; each poll chooses the
    // next interval.
    const QPoint global = m_pointer();
    pollPointer(global);
    schedulePoll(global);
}

void frmPopup::pollPointer(const QPoint& global) {
    // Runs every few milliseconds: failures are ignored, nothing here may show a box.
    const QRect screen = screenGeometry();
    // The top-edge test works in coordinates relative to the screen's top-left corner.
    const QPoint p = global - screen.topLeft();
    if (!m_expanded && !m_sliding &&
        WindowBarModel::pointerOnTopEdge(p, screenWidthTwips(), WindowBarStyle::twipsPerPixelX())) {
        // A running delay is not restarted, so resting on the edge fires ShowAll ShowDelay ms
        // after the pointer first arrived.
        if (!m_tmrShowDelay.isActive())
            m_tmrShowDelay.start();
        return;
    }
    // The bar and everything on it cover its own rectangle.
    const bool onBar = isVisible() && frameGeometry().contains(global);
    if (onBar)
        return;
    // Any poll that finds the pointer neither on the edge nor on the bar ends the hovers, parks an
    // expanded bar, and cancels a pending show delay.
    if (HButton* row = Wins(m_hoverWins))
        row->HOut();
    m_hoverWins = -1;
    if (HButton* row = WinNotice(m_hoverNotice))
        row->HOut();
    m_hoverNotice = -1;
    if (m_expanded) {
        m_expanded = false;
        Notice();
    }
    m_tmrShowDelay.stop();
}

bool frmPopup::pointerNearBar(const QPoint& global) const {
    // The corner the bar rests in and sees the pointer from, with a margin the pointer needs a
    // moment to cross; and the bar itself wherever it stands.
    const QRect screen = screenGeometry();
    // For example, with the screen's right edge at 1919 and a 300-pixel bar, the corner spans x
    // 1469 to 1919 and the top 150 pixels.
    const QRect corner(screen.right() - width() - NearPixels, screen.top(),
                       width() + NearPixels + 1, NearPixels);
    if (corner.contains(global))
        return true;
    // Growing the visible bar's frame by NearPixels on each side keeps the fast poll running
    // around it wherever it stands.
    return isVisible() && frameGeometry()
                              .adjusted(-NearPixels, -NearPixels, NearPixels, NearPixels)
                              .contains(global);
}

void frmPopup::schedulePoll(const QPoint& global) {
    if (!m_available)
        return;
    // Fast only while the pointer can reach the bar soon or the bar has something going on;
    // away from it a slower look is enough, and slower still while the pointer rests. Where the
    // platform tells when the pointer moves, a resting pointer far away is not asked for at
    // all: its first move brings the poll back at once.
    int next = PollInterval;
    bool resting = false;
    if (!pointerNearBar(global) && !m_tmrShowDelay.isActive() && !m_sliding && !m_expanded &&
        m_hoverWins == -1 && m_hoverNotice == -1) {
        // Starting from FarPollInterval, a still pointer doubles the interval from 100 to 200, 400
        // and then 500 ms. At 500 it counts as resting, and with motion reports the next poll
        // waits ParkedPollInterval. Any move resets the interval to 100.
        next = global != m_lastPointer
                   ? FarPollInterval
                   : qBound(FarPollInterval, m_timer1.interval() * 2, RestPollInterval);
        resting = global == m_lastPointer && next == RestPollInterval;
    }
    m_lastPointer = global;
    if (resting && m_motion && m_motion->isAvailable()) {
        if (!m_motion->isArmed())
            m_motion->arm();
        next = ParkedPollInterval;
    } else if (m_motion && m_motion->isArmed()) {
        m_motion->disarm();
    }
    // Restarting only on a change keeps calls from the hover handlers from pushing back the next
    // poll at the same interval.
    if (m_timer1.interval() != next || !m_timer1.isActive())
        m_timer1.start(next);
}

void frmPopup::tmrShowDelay_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrShowDelay_Timer"));
    // EnableBar is checked here and again in ShowAll, so a setting turned off during the delay
    // still stops the slide.
    trap.step([&] { m_tmrShowDelay.stop(); });
    if (m_sliding || m_expanded)
        return;
    trap.step([&] {
        if (settingOn(QStringLiteral("EnableBar")))
            ShowAll();
    });
}

void frmPopup::ShowAll() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ShowAll"));
    if (!settingOn(QStringLiteral("EnableBar")) || !m_available)
        return;
    // The slide starts with the whole bar above the screen, whatever its parked position was.
    trap.step([&] { placeAt(-m_layout.height); });
    trap.step([&] { show(); });
    trap.step([&] {
        modTopMost::SetTopMost(this, true);
        raise();
    });
    // The slide runs on a timer so the message loop keeps going between its steps.
    trap.step([&] {
        m_sliding = true;
        m_slideTimer.start();
    });
}

void frmPopup::slideStep() {
    // Each step starts from the top placed last; the slide ends on the first step whose top is 0
    // or below the screen's top, and the bar then counts as expanded.
    placeAt(WindowBarModel::nextSlideTop(m_topTwips));
    if (m_topTwips < 0)
        return;
    m_slideTimer.stop();
    m_sliding = false;
    m_expanded = true;
}

void frmPopup::Wins_HOver(int Index) {
    // Only one row in both lists is hovered at a time, so the previous look ends first; the poll
    // is rescheduled so it turns fast at once.
    if (HButton* row = Wins(m_hoverWins))
        row->HOut();
    if (HButton* row = WinNotice(m_hoverNotice))
        row->HOut();
    m_hoverWins = static_cast<qint16>(Index);
    m_hoverNotice = -1;
    schedulePoll(m_lastPointer);
}

void frmPopup::WinNotice_HOver(int Index) {
    if (HButton* row = Wins(m_hoverWins))
        row->HOut();
    if (HButton* row = WinNotice(m_hoverNotice))
        row->HOut();
    m_hoverNotice = static_cast<qint16>(Index);
    m_hoverWins = -1;
    schedulePoll(m_lastPointer);
}

void frmPopup::Wins_Click(int Index) {
    rowClick(QStringLiteral("Wins_Click"), Wins(Index));
}

void frmPopup::WinNotice_Click(int Index) {
    rowClick(QStringLiteral("WinNotice_Click"), WinNotice(Index));
}

// The row is null when the index is past the current list. Tags that parse to no target, empty
// slots, and a missing window in the chosen table all return without a change. The window is shown
// before it is given the focus.
void frmPopup::rowClick(const QString& procedure, const HButton* row) {
    TrapScope trap(m_context.errorTrap(), procedure);
    std::optional<WindowBarTarget> target;
    trap.step([&] {
        if (row)
            target = WindowBarModel::parseTag(row->Tag());
    });
    // A tag that names no open window is left alone.
    if (!target)
        return;
    if (target->channel) {
        ChanWindow* w = m_context.chanWinManager().ChanWindows(target->slot);
        if (!w)
            return;
        trap.step([&] { w->showWindow(); });
        trap.step([&] { w->focusWindow(); });
    } else {
        PMWindow* w = m_context.winManager().PMWindows(target->slot);
        if (!w)
            return;
        trap.step([&] { w->showWindow(); });
        trap.step([&] { w->focusWindow(); });
    }
}

void frmPopup::Form_Click() {
    RefreshWins();
}

void frmPopup::mouseReleaseEvent(QMouseEvent* event) {
    // A release dragged outside the bar is ignored; the panels and labels stop their own releases
    // before they reach here.
    if (rect().contains(event->position().toPoint()))
        Form_Click();
}

} // namespace telvora
