/*
 * One row of a window bar: an active and an inactive icon, a sliding band behind them (Label1), a
 * frame and a caption that takes the mouse. The band's position and state live in m_band. Timer1
 * steps it in and Timer2 steps it out, each every millisecond. After every change, applyBand
 * copies that state onto the widgets and starts or stops the timers. Mouse events on the caption
 * drive the hover, the pressed colour and the MouseUp, Click and DblClick signals.
 */
#include "messenger/chat/HButton.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include "messenger/chat/WindowBarStyle.h"
#include "messenger/core/MessengerLook.h"

namespace telvora {

namespace {

// Design places of the constituent controls, in twips.
constexpr int IconLeft = 120;
constexpr int IconSize = 240;
constexpr int CaptionLeft = 480;
constexpr int CaptionTop = 50;
constexpr int BandHeight = 495;

// Text that Qt would render as rich text is escaped and wrapped in "<qt>", so the tool tip shows
// its markup literally.
QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text)
               ? QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>")
               : text;
}

} // namespace

QString HButton::defaultCaption() {
    return QStringLiteral("User blablabla is talking to you! Dont you lisen to him??");
}

HButton::HButton(QWidget* parent)
    : QWidget(parent), m_imgInactive(new QLabel(this)), m_imgActive(new QLabel(this)),
      m_label1(new QLabel(this)), m_shape1(new QFrame(this)), m_label2(new QLabel(this)) {
    m_imgInactive->setObjectName(QStringLiteral("imgInactive"));
    m_imgActive->setObjectName(QStringLiteral("imgActive"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_label2->setObjectName(QStringLiteral("Label2"));

    m_label1->setAutoFillBackground(true);
    // The band is sent to the back so the icons and caption are drawn over it.
    m_label1->lower();
    for (QLabel* icon : {m_imgInactive, m_imgActive}) {
        icon->setGeometry(WindowBarStyle::toPixelsX(IconLeft), 0,
                          WindowBarStyle::toPixelsX(IconSize), WindowBarStyle::toPixelsY(IconSize));
        // The icons, like the frame below, let the mouse through to the row behind them.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_imgActive->hide();
    // A plain 1-pixel box in the frame colour over a see-through inside.
    m_shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_shape1->setLineWidth(1);
    MessengerLook::setTextColour(m_shape1, WindowBarStyle::frameColor());
    m_shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shape1->hide();

    m_label2->setTextFormat(Qt::PlainText);
    m_label2->setText(defaultCaption());
    m_label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label2->setMouseTracking(true);
    m_label2->setCursor(Qt::PointingHandCursor);
    m_label2->installEventFilter(this);
    m_label2->raise();
    setCaptionColor(WindowBarStyle::captionColor());

    m_timer1.setInterval(1);
    m_timer2.setInterval(1);
    connect(&m_timer1, &QTimer::timeout, this, &HButton::Timer1_Timer);
    connect(&m_timer2, &QTimer::timeout, this, &HButton::Timer2_Timer);

    resize(WindowBarStyle::toPixelsX(HButtonBand::DesignWidth), WindowBarStyle::toPixelsY(1500));
    // Puts the widgets in the band's starting state before any mouse event arrives.
    applyBand();
}

QString HButton::Caption() const {
    return m_label2->text();
}

void HButton::setCaption(const QString& caption) {
    m_label2->setText(caption);
}

void HButton::setImage(const QPixmap& image) {
    m_image = image;
    m_imgActive->setPixmap(image);
}

void HButton::setInactiveImage(const QPixmap& image) {
    m_inactiveImage = image;
    m_imgInactive->setPixmap(image);
}

void HButton::setToolTipText(const QString& text) {
    setToolTip(plainToolTip(text));
}

void HButton::HOut() {
    m_band.HOut();
    applyBand();
}

void HButton::Timer1_Timer() {
    m_band.Timer1_Timer();
    applyBand();
}

void HButton::Timer2_Timer() {
    m_band.Timer2_Timer();
    applyBand();
}

// Every band change ends here; it repositions and recolours the band, then picks which icon and
// whether the frame show.
void HButton::applyBand() {
    m_label1->setGeometry(WindowBarStyle::toPixelsX(m_band.left()), 0,
                          WindowBarStyle::toPixelsX(HButtonBand::DesignWidth),
                          WindowBarStyle::toPixelsY(BandHeight));
    QPalette pal = m_label1->palette();
    pal.setColor(QPalette::Window, m_band.highlighted() ? WindowBarStyle::bandHoverColor()
                                                        : WindowBarStyle::bandRestColor());
    m_label1->setPalette(pal);
    m_imgActive->setVisible(m_band.activeIcon());
    m_imgInactive->setVisible(!m_band.activeIcon());
    m_shape1->setVisible(m_band.frameVisible());
    // Nobody sees a hidden row's band move: it takes its end place at once, and no timer wakes
    // the program for it.
    if (!isVisible() && (m_band.slidingIn() || m_band.slidingOut())) {
        // Each loop is capped at 1000 steps, so a band that keeps reporting a slide cannot hold
        // the program here; the second applyBand then shows the end state and stops the timers.
        for (int step = 0; step < 1000 && m_band.slidingIn(); ++step)
            m_band.Timer1_Timer();
        for (int step = 0; step < 1000 && m_band.slidingOut(); ++step)
            m_band.Timer2_Timer();
        applyBand();
        return;
    }
    // A timer is started or stopped only when its state differs from the band's, so an already
    // running timer is not restarted.
    if (m_band.slidingIn() != m_timer1.isActive())
        m_band.slidingIn() ? m_timer1.start() : m_timer1.stop();
    if (m_band.slidingOut() != m_timer2.isActive())
        m_band.slidingOut() ? m_timer2.start() : m_timer2.stop();
}

void HButton::setCaptionColor(const QColor& color) {
    QPalette pal = m_label2->palette();
    pal.setColor(QPalette::WindowText, color);
    m_label2->setPalette(pal);
}

// Hiding a row mid-slide finishes the slide at once through applyBand's hidden branch and stops
// both timers.
void HButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    applyBand();
}

void HButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int left = WindowBarStyle::toPixelsX(CaptionLeft);
    const int top = WindowBarStyle::toPixelsY(CaptionTop);
    // The caption starts at its design offset but is as large as the whole row, so clicks anywhere
    // right of and below that offset reach it.
    m_label2->setGeometry(left, top, width(), height());
    m_shape1->setGeometry(0, 0, width(), height());
    // The band measures in twips, so it is given the row's width converted from pixels.
    m_band.setInnerWidth(width() * WindowBarStyle::twipsPerPixelX());
}

bool HButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_label2)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove:
        // HOver is emitted only when the band reports a change, not on every movement inside the
        // caption.
        if (m_band.pointerMoved()) {
            applyBand();
            emit HOver();
        }
        // Returning false lets the caption still receive the move.
        return false;
    case QEvent::MouseButtonPress:
        setCaptionColor(WindowBarStyle::captionPressedColor());
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QPointF p = me->position();
        // The position is reported in twips, for example 10 pixels at 15 twips a pixel gives 150.
        emit MouseUp(static_cast<qint16>(me->button()), static_cast<qint16>(me->modifiers() >> 25),
                     static_cast<float>(p.x() * WindowBarStyle::twipsPerPixelX()),
                     static_cast<float>(p.y() * WindowBarStyle::twipsPerPixelY()));
        setCaptionColor(WindowBarStyle::captionColor());
        // Click follows only when the release lands inside the caption, so dragging off it and
        // releasing sends MouseUp alone.
        if (m_label2->rect().contains(p.toPoint()))
            emit Click();
        return true;
    }
    case QEvent::MouseButtonDblClick:
        emit DblClick();
        return true;
    default:
        return false;
    }
}

// The icon area has no mouse handling; the row keeps its clicks from reaching the bar behind.
void HButton::mousePressEvent(QMouseEvent* event) {
    // Accepting the event keeps the press from reaching the widget behind the row.
    event->accept();
}

void HButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void HButton::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace telvora
