/*
 * The emoticon picker: a frameless tool window of rich-text cells that shows one page of the
 * emotion table at a time, with a vertical scroll bar whose value is the page index. The
 * constructor builds the cells and the scroll bar, then Form_Load sets the scroll range from the
 * page count and sizes the window, and Reload fills the cells from EmoticonPages::page, keeping
 * m_codes parallel to m_cells. Display records the host, places the window on screen and starts a
 * 1 ms timer that unloads the picker once it has been in front and then loses activation. A cell
 * click calls the host's Emotion by name with that cell's code and then unloads; unload clears the
 * context's picker pointer and closes, which deletes the window.
 */
#include "messenger/chat/frmEmoticons.h"

#include <algorithm>

#include <QApplication>
#include <QScreen>
#include <QScrollBar>

#include "messenger/chat/EmoticonPages.h"
#include "messenger/chat/WindowBarStyle.h"
#include "messenger/core/modEmotions.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "platform/com/Dispatch.h"
#include "platform/ui/DesktopArea.h"
#include "platform/ui/RichTextBox.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/WindowPlacement.h"

namespace telvora {

namespace {

using Style = WindowBarStyle;

// The host window has no member Emotion taking a code.
constexpr qint32 ErrNoSuchMember = 438;

constexpr int ClientWidth = 2160;
constexpr int ClientHeight = 1815;
constexpr int ScrollLeft = 1920;
constexpr int ScrollWidth = 255;

} // namespace

// Every cell gets an empty code slot as it is made, so m_codes and m_cells always have the same
// length; Form_Load comes last because it needs both the cells and the scroll bar.
frmEmoticons::frmEmoticons(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_context(context),
      m_scroll(new QScrollBar(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("frmEmoticons"));
    // unload relies on this: its close() deletes the picker, which is why it first clears the
    // context's pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    // The full grid size; fitToPages may shrink it when everything fits on one page.
    setFixedSize(Style::toPixelsX(ClientWidth), Style::toPixelsY(ClientHeight));
    for (int k = 0; k < EmoticonPages::Cells; ++k) {
        auto* cell = new platform::ui::RichTextBox(this);
        cell->setObjectName(QStringLiteral("Ico%1").arg(k));
        const QPoint at = EmoticonPages::cellPosition(k);
        cell->setGeometry(Style::toPixelsX(at.x()), Style::toPixelsY(at.y()),
                          Style::toPixelsX(EmoticonPages::CellSize),
                          Style::toPixelsY(EmoticonPages::CellSize));
        cell->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        cell->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        cell->viewport()->setCursor(Qt::PointingHandCursor);
        // The lambda captures k, so each cell reports its own index; the button, modifiers and
        // position are ignored.
        connect(
            cell, &platform::ui::RichTextBox::mouseReleased, this,
            [this, k](Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) { Ico_MouseUp(k); });
        m_cells.append(cell);
        m_codes.append(QString());
    }
    m_scroll->setObjectName(QStringLiteral("VScroll1"));
    m_scroll->setGeometry(Style::toPixelsX(ScrollLeft), 0, Style::toPixelsX(ScrollWidth),
                          Style::toPixelsY(ClientHeight));
    // A page step of 1 makes each step of the bar exactly one page, so its value can be used as
    // m_page directly.
    m_scroll->setPageStep(1);
    connect(m_scroll, &QScrollBar::valueChanged, this, &frmEmoticons::VScroll1_Change);

    // The timer is only started by Display, so a picker that has not been displayed never watches
    // the foreground.
    m_timer1.setInterval(1);
    connect(&m_timer1, &QTimer::timeout, this, &frmEmoticons::Timer1_Timer);
    Form_Load();
}

frmEmoticons::~frmEmoticons() = default;

// Null both when nothing is stored and when the stored object is not a frmEmoticons.
frmEmoticons* frmEmoticons::current(MessengerContext& context) {
    return qobject_cast<frmEmoticons*>(context.emoticonPicker().data());
}

// Reuses the stored picker; since unload drops the pointer, the call after a close builds a new
// one.
frmEmoticons* frmEmoticons::Display(MessengerContext& context, QObject* HostForm, double x,
                                    double y) {
    frmEmoticons* picker = current(context);
    if (!picker) {
        picker = new frmEmoticons(context);
        context.emoticonPicker() = picker;
    }
    picker->Display(HostForm, x, y);
    return picker;
}

void frmEmoticons::Form_Load() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Form_Load"));
    trap.step([&] {
        const int max = EmoticonPages::pageMax(m_context.emotions().EmotionCount());
        // Blocks valueChanged so that setRange and setValue do not run VScroll1_Change and Reload
        // here; Form_Load reloads once itself in its last step.
        const QSignalBlocker quiet(m_scroll);
        m_scroll->setRange(0, max);
        // A pageMax of 0 means a single page, so the bar is disabled (and fitToPages hides it).
        m_scroll->setEnabled(max >= 1);
        m_scroll->setValue(0);
        fitToPages(max, m_context.emotions().EmotionCount());
    });
    trap.step([&] { m_page = 0; });
    trap.step([&] { Reload(); });
}

void frmEmoticons::fitToPages(int pageMax, qint32 count) {
    // One page needs no scroll bar, nor the rows its emoticons leave empty (a row stays, for a
    // table without any).
    const bool scrolls = pageMax >= 1;
    // If Columns is 5, 7 emoticons give (7 + 4) / 5 = 2 rows, while 0 emoticons give 0, which the
    // clamp raises to 1.
    const int rows =
        scrolls ? EmoticonPages::Cells / EmoticonPages::Columns
                : std::clamp((int(count) + EmoticonPages::Columns - 1) / EmoticonPages::Columns, 1,
                             EmoticonPages::Cells / EmoticonPages::Columns);
    for (int k = 0; k < m_cells.size(); ++k)
        m_cells[k]->setVisible(k < rows * EmoticonPages::Columns);
    m_scroll->setVisible(scrolls);
    // The pitch between cell origins times the gaps, plus one cell, so there is no gap after the
    // last column or row.
    const int gridWidth =
        EmoticonPages::CellPitch * (EmoticonPages::Columns - 1) + EmoticonPages::CellSize;
    const int gridHeight = EmoticonPages::CellPitch * (rows - 1) + EmoticonPages::CellSize;
    setFixedSize(Style::toPixelsX(scrolls ? ClientWidth : gridWidth),
                 Style::toPixelsY(scrolls ? ClientHeight : gridHeight));
}

void frmEmoticons::Reload() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Reload"));
    trap.step([&] {
        const modEmotions& table = m_context.emotions();
        // cells.at(k) needs page to return at least one entry for every box in m_cells.
        const QList<EmoticonPages::Cell> cells =
            EmoticonPages::page(table.EmotionTable(), table.EmotionCount(), m_page);
        for (int k = 0; k < m_cells.size(); ++k) {
            const EmoticonPages::Cell& cell = cells.at(k);
            m_codes[k] = cell.code;
            // An entry with no document clears its box, so the unused cells of a short last page
            // show nothing.
            if (cell.document.isEmpty())
                m_cells[k]->clear();
            else
                m_cells[k]->setTextRTF(cell.document);
        }
    });
}

void frmEmoticons::VScroll1_Change(int value) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("VScroll1_Change"));
    trap.step([&] { m_page = value; });
    trap.step([&] { Reload(); });
}

void frmEmoticons::Display(QObject* HostForm, double x, double y) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    trap.step([&] { m_host = HostForm; });
    trap.step([&] {
        // Beside the emoticon button, but whole on the screen (the button may sit at its edge).
        const QPoint at(qRound(x / Style::twipsPerPixelX()), qRound(y / Style::twipsPerPixelY()));
        // screenAt is null for a point that is off every screen; the primary screen is used
        // instead, and with no screen at all the raw point is used.
        const QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        move(screen ? platform::ui::WindowPlacement::keptOnArea(
                          platform::ui::DesktopArea::usable(screen), QRect(at, size()))
                    : at);
    });
    trap.step([&] { platform::ui::WindowFront::bringToFront(this); });
    trap.step([&] { m_timer1.start(); });
}

void frmEmoticons::Ico_MouseUp(int index) {
    // A release that arrives after unload, while the closed widget still exists, does nothing.
    if (m_unloaded)
        return;
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Ico_MouseUp"));
    trap.step([&] {
        // value() gives an empty code for an index outside m_codes.
        const platform::com::CallResult r =
            platform::com::callByName(m_host, "Emotion", {m_codes.value(index)});
        if (!r.ok)
            throw MessengerError(ErrNoSuchMember,
                                 QStringLiteral("Object doesn't support this property or method"));
    });
    trap.step([&] { unload(); });
}

void frmEmoticons::Timer1_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Timer1_Timer"));
    trap.step([&] {
        // Activation reaches a new window a little after it is shown; the watch begins once
        // the picker has been in front.
        const bool inFront = QApplication::activeWindow() == this;
        // m_wasInFront is never reset, so only losing activation after the first time in front
        // closes the picker.
        if (inFront)
            m_wasInFront = true;
        else if (m_wasInFront)
            unload();
    });
}

void frmEmoticons::unload() {
    // unload can be reached from both a click and the timer; the flag makes a second call do
    // nothing.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_timer1.stop();
    // Cleared only while the pointer still names this picker, so a newer picker is not dropped.
    if (m_context.emoticonPicker() == this)
        m_context.emoticonPicker() = nullptr;
    close(); // deleted on close
}

} // namespace telvora
