#include "platform/ui/WindowPlacement.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/ui/DesktopArea.h"
#include "platform/ui/X11Desktop.h"

// After Qt: Xlib's macros (None, Bool, Status) would clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::ui {

namespace {

// How long after showing a window its frame may still arrive (a busy desktop is slow); a window
// that has none by then (frameless, or no window manager) keeps its place.
constexpr int FrameWaitMs = 10000;
constexpr int FrameLookMs = 100;

QScreen* screenOf(const QWidget* window) {
    QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The frame the window manager gave the window, none while it gave none. On X11 it is read
// from the window each time: Qt keeps what it first saw, which may be from before the frame.
QMargins frameOf(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (!handle)
        return {};
    Display* display = X11Desktop::qtDisplay();
    if (!display)
        return handle->frameMargins();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    QMargins margins;
    if (XGetWindowProperty(display, Window(handle->winId()),
                           XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
        // left, right, top, bottom; Xlib hands 32-bit items over as longs.
        const auto* v = reinterpret_cast<const long*>(data);
        margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }
    if (data)
        XFree(data);
    return margins;
}

// Whether a window manager may still give the window a frame. On X11 without a window manager
// (a bare X server, a kiosk) none ever comes, nor to a window that asks to go without one:
// looking for it would only wake the program ten times a second for ten seconds.
bool frameMayCome(const QWidget* window) {
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint))
        return false;
    Display* display = X11Desktop::qtDisplay();
    return !display || X11Desktop(display, 0).hasWindowManager();
}

// Set on a window once it is placed: the first show of a window placed by its code, or placed
// already, is left alone.
constexpr char PlacedProperty[] = "_ardovan_placed";
// How far a new window without a parent steps aside from one of ours in the same place.
constexpr int CascadeStep = 28;

// Moves the window's frame to where the anchor wants it, taking `margins` as its frame; a window
// larger than the area is first made smaller.
void moveFrame(QWidget* window, WindowPlacement::Anchor anchor, int bottomGap,
               const QMargins& margins, const QRect& reference) {
    const QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = DesktopArea::usable(screen);
    const QSize room = area.size().shrunkBy(margins);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    const QPoint at = WindowPlacement::framePosition(area, window->size().grownBy(margins), anchor,
                                                     bottomGap, reference);
    if (window->testAttribute(Qt::WA_WState_Created))
        // The window itself goes inside its frame (Qt's own idea of the frame may be stale).
        window->setGeometry(QRect(at + QPoint(margins.left(), margins.top()), window->size()));
    else
        // Not yet on screen: the window manager puts the frame's corner where move() says.
        window->move(at);
}

// Places a window once more when it is shown at another size than it was placed with (its
// layout grew it), and when the window manager has told its real frame.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget* window, WindowPlacement::Anchor anchor, int bottomGap, const QMargins& used,
               const QRect& reference)
        : QObject(window), m_window(window), m_anchor(anchor), m_bottomGap(bottomGap), m_used(used),
          m_reference(reference), m_size(window->size()) {
        window->installEventFilter(this);
        // Placed while it shows (placeNewWindows): this show is not seen any more.
        if (window->isVisible())
            startLooking();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            startLooking();
            check();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void startLooking() {
        if (m_expiring)
            return;
        m_expiring = true;
        // The frame comes with the window manager's reparenting, which moves nothing when the
        // window keeps its place: look for it now and then while it may come. Where none can
        // come, only the window's own moves and resizes are watched.
        if (frameMayCome(m_window)) {
            auto* look = new QTimer(this);
            connect(look, &QTimer::timeout, this, [this] { check(); });
            look->start(FrameLookMs);
        }
        QTimer::singleShot(FrameWaitMs, this, [this] { deleteLater(); });
    }

    void check() {
        if (m_done || !m_window->isVisible())
            return;
        const QMargins frame = frameOf(m_window);
        const bool known = !frame.isNull();
        const QMargins margins = known ? frame : m_used;
        if (margins != m_used || m_window->size() != m_size) {
            m_used = margins;
            m_size = m_window->size();
            moveFrame(m_window, m_anchor, m_bottomGap, margins, m_reference);
        }
        if (known) {
            m_done = true;
            deleteLater();
        }
    }

    QWidget* m_window;
    WindowPlacement::Anchor m_anchor;
    int m_bottomGap;
    QMargins m_used;
    QRect m_reference;
    QSize m_size;
    bool m_expiring = false;
    bool m_done = false;
};

} // namespace

QPoint WindowPlacement::framePosition(const QRect& area, const QSize& frameSize, Anchor anchor,
                                      int bottomGap, const QRect& reference) {
    QPoint at;
    switch (anchor) {
    case Anchor::Centre:
        at = QPoint(area.x() + (area.width() - frameSize.width()) / 2,
                    area.y() + (area.height() - frameSize.height()) / 2);
        break;
    case Anchor::Over: {
        const QRect over = reference.isValid() ? reference : area;
        at = QPoint(over.x() + (over.width() - frameSize.width()) / 2,
                    over.y() + (over.height() - frameSize.height()) / 2);
        break;
    }
    case Anchor::Kept:
        at = reference.topLeft();
        break;
    case Anchor::BottomRight:
        at = QPoint(area.x() + area.width() - frameSize.width(),
                    area.y() + area.height() - frameSize.height() - bottomGap);
        break;
    }
    return keptOnArea(area, QRect(at, frameSize));
}

QPoint WindowPlacement::keptOnArea(const QRect& area, const QRect& frame) {
    QPoint at = frame.topLeft();
    at.setX(std::max(area.x(), std::min(at.x(), area.x() + area.width() - frame.width())));
    at.setY(std::max(area.y(), std::min(at.y(), area.y() + area.height() - frame.height())));
    return at;
}

QMargins WindowPlacement::guessedFrameMargins() {
    for (const QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || (w->flags() & Qt::FramelessWindowHint))
            continue;
        const QMargins m = w->frameMargins();
        if (!m.isNull())
            return m;
    }
    return {};
}

namespace {

void placeWith(QWidget* window, WindowPlacement::Anchor anchor, int bottomGap,
               const QRect& reference) {
    if (!window)
        return;
    window->setProperty(PlacedProperty, true);
    for (QObject* child : window->children())
        if (auto* earlier = dynamic_cast<FrameWatch*>(child))
            delete earlier;
    // A window on screen already has its frame.
    const QMargins own = window->isVisible() ? frameOf(window) : QMargins();
    if (!own.isNull()) {
        moveFrame(window, anchor, bottomGap, own, reference);
        return;
    }
    const QMargins guessed = WindowPlacement::guessedFrameMargins();
    moveFrame(window, anchor, bottomGap, guessed, reference);
    new FrameWatch(window, anchor, bottomGap, guessed, reference);
}

// The frame of a window of ours as it stands on the screen.
QRect frameRect(const QWidget* window) {
    const QMargins frame = frameOf(window);
    return frame.isNull() ? window->frameGeometry() : window->geometry().marginsAdded(frame);
}

// The windows the window manager frames: the ones placeNewWindows looks after.
bool isFramedWindow(const QWidget* w) {
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) &&
           !(w->windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)) &&
           !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

// The middle of the area for a window of `frameSize`, a step aside for every window of ours
// whose frame already starts there.
QRect cascadedMiddle(const QWidget* window, const QSize& frameSize) {
    const QRect area = DesktopArea::usable(screenOf(window));
    QRect spot(WindowPlacement::framePosition(area, frameSize, WindowPlacement::Anchor::Centre),
               frameSize);
    for (int step = 0; step < 10; ++step) {
        bool taken = false;
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != window && other->isVisible() && isFramedWindow(other) &&
                (frameRect(other).topLeft() - spot.topLeft()).manhattanLength() < 4)
                taken = true;
        if (!taken)
            break;
        spot.translate(CascadeStep, CascadeStep);
    }
    return spot;
}

class NewWindowPlacer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!isFramedWindow(window) || window->property(PlacedProperty).toBool())
            return false;
        using Anchor = WindowPlacement::Anchor;
        if (window->testAttribute(Qt::WA_Moved)) {
            placeWith(window, Anchor::Kept, 0, window->frameGeometry());
            return false;
        }
        const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QSize frameSize = window->size().grownBy(WindowPlacement::guessedFrameMargins());
        placeWith(window, Anchor::Over, 0,
                  parent && parent->isVisible() ? frameRect(parent)
                                                : cascadedMiddle(window, frameSize));
        return false;
    }
};

} // namespace

void WindowPlacement::place(QWidget* window, Anchor anchor, int bottomGap) {
    placeWith(window, anchor, bottomGap, QRect());
}

void WindowPlacement::placeOver(QWidget* window, const QRect& over) {
    placeWith(window, Anchor::Over, 0, over);
}

void WindowPlacement::placeNewWindows() {
    static QPointer<NewWindowPlacer> placer;
    if (!qApp || placer)
        return;
    placer = new NewWindowPlacer(qApp);
    qApp->installEventFilter(placer);
}

} // namespace platform::ui
