/*
 * Shows short messages as frameless popups that do not take the focus and close themselves after a
 * delay unless sticky, stacked in columns from the bottom right of the usable screen area.
 * ToastManager creates each popup, passes on its click key through its own clicked signal and
 * holds the popups only through weak pointers. A destroyed popup queues a restack, so the others
 * close its gap on a later turn of the event loop. stackedCorners is pure geometry over the live
 * popups' sizes in the order they were shown.
 */
#include "platform/ui/ToastPopup.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/DesktopArea.h"

namespace platform::ui {

namespace {
constexpr int PopupWidth = 240;
constexpr int Gap = 6;
} // namespace

ToastPopup::ToastPopup(const ToastSpec& spec, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_spec(spec) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing deletes the popup, and its destroyed signal is what tells the manager to restack.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the last popup must not end the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedWidth(PopupWidth);
    if (spec.clickable)
        setCursor(Qt::PointingHandCursor);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    if (!spec.icon.isNull())
        icon->setPixmap(spec.icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setFixedSize(32, 32);
    outer->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    m_caption = new QLabel(spec.caption, this);
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_text = new QLabel(spec.text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // A text too long for the popup loses its end, never its start (where the sender stands).
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* l : {m_caption, m_text}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    column->addWidget(m_caption);
    column->addWidget(m_text);
    outer->addLayout(column, 1);
    column->addStretch(1);
    // As high as the wrapped text needs at the popup's width (adjustSize would measure the
    // text at its unwrapped width and cut lines off), but never above a third of the screen.
    int height = heightForWidth(PopupWidth);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        height = std::min(height, screen->availableGeometry().height() / 3);
    // The layout's minimum beats the screen cap, so even a small screen gets a popup that fits its
    // caption.
    setFixedHeight(std::max(height, minimumSizeHint().height()));

    if (!spec.sticky) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &QWidget::close);
        // A zero or negative duration becomes one millisecond, so such a popup still closes.
        timer->start(std::max(1, spec.durationMs));
    }
}

QString ToastPopup::shownText() const {
    return m_text->text();
}
QString ToastPopup::shownCaption() const {
    return m_caption->text();
}

void ToastPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_spec.background.isNull())
        p.drawPixmap(rect(), m_spec.background);
    else
        p.fillRect(rect(), QColor(0x20, 0x30, 0x50));
    p.setPen(QColor(0x80, 0x90, 0xb0));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ToastPopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Whoever hears the click may run a modal loop in which our time runs out and we go.
    QPointer<ToastPopup> self(this);
    if (m_spec.clickable)
        Q_EMIT clicked(m_spec.key);
    if (self)
        close();
}

ToastManager::ToastManager(QObject* parent) : QObject(parent) {}

ToastManager::~ToastManager() {
    closeAll();
}

ToastPopup* ToastManager::show(const ToastSpec& spec) {
    auto* popup = new ToastPopup(spec);
    connect(popup, &ToastPopup::clicked, this, &ToastManager::clicked);
    // Deferred to the event loop, so the popup is gone before the others move into its place.
    connect(popup, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &ToastManager::restack); });
    m_popups << popup;
    // Placed before it is shown, so the new popup appears at its corner instead of jumping there.
    restack();
    popup->show();
    return popup;
}

QList<ToastPopup*> ToastManager::popups() const {
    QList<ToastPopup*> out;
    for (const QPointer<ToastPopup>& p : m_popups)
        if (p)
            out << p.data();
    return out;
}

void ToastManager::closeAll() {
    for (const QPointer<ToastPopup>& p : std::as_const(m_popups))
        delete p.data();
    m_popups.clear();
}

void ToastManager::restack() {
    // Removing destroyed popups first keeps sizes, corners and popups aligned index by index.
    m_popups.removeAll(QPointer<ToastPopup>());
    const QRect area = DesktopArea::usable(QGuiApplication::primaryScreen());
    // With no usable area the popups stay where they are.
    if (area.isEmpty())
        return;
    const QList<QPoint> corners = stackedCorners(area, popupSizes());
    for (qsizetype i = 0; i < m_popups.size(); ++i)
        m_popups[i]->move(corners[i]);
}

QList<QSize> ToastManager::popupSizes() const {
    QList<QSize> sizes;
    for (const QPointer<ToastPopup>& p : m_popups)
        sizes << p->size();
    return sizes;
}

QList<QPoint> ToastManager::stackedCorners(const QRect& area, const QList<QSize>& sizes) {
    QList<QPoint> corners;
    // right and bottom are inclusive pixel coordinates, hence the +1 when they become a top-left
    // corner.
    int right = area.right() - Gap;
    int bottom = area.bottom() - Gap;
    int columnWidth = 0;
    for (const QSize& size : sizes) {
        // A column that is full goes on to the left of it, from the bottom again.
        if (bottom - size.height() + 1 < area.top() + Gap && columnWidth > 0) {
            // The next column's right edge sits one gap left of this column's widest popup.
            right -= columnWidth + Gap;
            bottom = area.bottom() - Gap;
            columnWidth = 0;
        }
        corners << QPoint(right - size.width() + 1, bottom - size.height() + 1);
        bottom -= size.height() + Gap;
        columnWidth = std::max(columnWidth, size.width());
    }
    return corners;
}

} // namespace platform::ui
