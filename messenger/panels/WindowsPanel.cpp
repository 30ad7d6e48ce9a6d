/*
 * Lists the open private and channel windows as icon, state and name rows, and brings a window
 * forward when its row is clicked. RefreshWindows rebuilds the rows from OpenWindowList::rows over
 * both window managers. A click becomes a 1-based row that is handled later through the queue,
 * then mapped to a private or channel slot by OpenWindowList::target against the window counts at
 * that moment. The check box stores its state in HideInactive and decides whether the other
 * windows are hidden before the chosen one is restored.
 */
#include "messenger/panels/WindowsPanel.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messenger/core/ChanWindow.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/PMWindow.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/panels/OpenWindowList.h"
#include "messenger/panels/PanelIcons.h"

namespace telvora {

WindowsPanel::WindowsPanel(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_listView1(new QTreeWidget(this)),
      m_check1(new QCheckBox(QStringLiteral("Hide inactive windows"), this)) {
    setObjectName(QStringLiteral("pic1"));
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setColumnCount(3);
    m_listView1->setHeaderHidden(true);
    m_listView1->setRootIsDecorated(false);
    m_listView1->header()->setStretchLastSection(false);
    m_listView1->setColumnWidth(0, 24);
    m_listView1->setColumnWidth(1, 110);
    m_check1->setObjectName(QStringLiteral("Check1"));
    // The box starts checked, so clicks hide other windows by default. HideInactive is only
    // written once the user clicks the box, because setChecked does not emit clicked.
    m_check1->setChecked(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listView1, 1);
    layout->addWidget(m_check1);

    // The click is handled once the view is done with its own mouse handling: bringing a
    // window forward can clear its unread mark, which rebuilds this very list.
    connect(m_listView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Rows are counted from 1, so the first row passes 1. Only this number crosses the queue,
        // not the item, which a rebuild may delete before the call runs.
        const int row = m_listView1->indexOfTopLevelItem(item) + 1;
        QMetaObject::invokeMethod(
            this, [this, row] { ListView1_ItemClick(row); }, Qt::QueuedConnection);
    });
    connect(m_check1, &QCheckBox::clicked, this, &WindowsPanel::Check1_Click);
}

void WindowsPanel::RefreshWindows() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RefreshWindows"));
    // Every refresh starts from an empty view; QTreeWidget::clear deletes the old items.
    trap.step([&] { m_listView1->clear(); });
    trap.step([&] {
        for (const OpenWindowList::Row& row :
             OpenWindowList::rows(m_context.winManager(), m_context.chanWinManager())) {
            auto* item = new QTreeWidgetItem(m_listView1);
            item->setIcon(0, PanelIcons::icon(row.icon));
            item->setData(0, Qt::UserRole, row.icon);
            item->setText(1, row.state);
            item->setText(2, row.name);
            // The tooltip text is HTML-escaped because Qt may render tooltip text as rich text.
            // The cell itself shows the state as plain text.
            item->setToolTip(1, row.state.toHtmlEscaped());
        }
    });
}

// Hides all private windows, then all channel windows, skipping empty slots.
void WindowsPanel::hideEveryWindow() {
    const modWinManager& privates = m_context.winManager();
    for (int i = 0; i < privates.PMWindowCount(); ++i) {
        if (PMWindow* w = privates.PMWindows(i))
            w->hideWindow();
    }
    const modChanWinManager& channels = m_context.chanWinManager();
    for (int i = 0; i < channels.ChanWindowCount(); ++i) {
        if (ChanWindow* w = channels.ChanWindows(i))
            w->hideWindow();
    }
}

void WindowsPanel::ListView1_ItemClick(int row) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ListView1_ItemClick"));
    const modWinManager& privates = m_context.winManager();
    const modChanWinManager& channels = m_context.chanWinManager();
    // The window is chosen once, from the row's position now.
    const auto target =
        OpenWindowList::target(row, privates.PMWindowCount(), channels.ChanWindowCount());
    // An empty target means the row matches no window under the current counts, so the click does
    // nothing.
    if (!target)
        return;
    PMWindow* pm = target->isPrivate ? privates.PMWindows(target->slot) : nullptr;
    ChanWindow* chan = target->isPrivate ? nullptr : channels.ChanWindows(target->slot);
    // The slot may have emptied since the list was built; nothing happens then.
    if (!pm && !chan)
        return;
    // With the box checked, everything is hidden first and only the chosen window is restored,
    // leaving it alone on screen.
    if (m_check1->isChecked()) {
        trap.step([&] { hideEveryWindow(); });
        if (pm) {
            trap.step([&] { pm->restoreWindow(); });
            trap.step([&] { pm->unNotice(); });
        } else {
            trap.step([&] { chan->restoreWindow(); });
        }
        return;
    }
    // A window that an earlier click hid is shown again before it gets the focus.
    if (pm) {
        trap.step([&] { pm->showWindow(); });
        trap.step([&] { pm->focusWindow(); });
        trap.step([&] { pm->unNotice(); });
    } else {
        trap.step([&] { chan->showWindow(); });
        trap.step([&] { chan->focusWindow(); });
    }
}

void WindowsPanel::Check1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Check1_Click"));
    // The box's state reaches the shared HideInactive global before any window is touched.
    trap.step([&] { m_context.globals().HideInactive = m_check1->isChecked(); });
    trap.step([&] {
        const modWinManager& privates = m_context.winManager();
        for (int i = 0; i < privates.PMWindowCount(); ++i) {
            if (PMWindow* w = privates.PMWindows(i))
                w->hideWindow();
        }
    });
    // After an aborted step, the selected window is not shown again.
    if (trap.aborted())
        return;
    // The chosen private window comes back where it was; the rest ends silently on a failure.
    runSilently(QStringLiteral("Check1_Click"), [&] {
        // Only a row that is both current and selected counts.
        QTreeWidgetItem* item = m_listView1->currentItem();
        if (!item || !item->isSelected())
            return;
        const modWinManager& privates = m_context.winManager();
        const auto target = OpenWindowList::target(m_listView1->indexOfTopLevelItem(item) + 1,
                                                   privates.PMWindowCount(),
                                                   m_context.chanWinManager().ChanWindowCount());
        // This click hides only private windows, so only a private target needs showing again.
        if (target && target->isPrivate) {
            if (PMWindow* w = privates.PMWindows(target->slot))
                w->showWindow();
        }
    });
}

} // namespace telvora
