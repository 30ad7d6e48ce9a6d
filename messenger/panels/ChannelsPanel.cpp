/*
 * Runs the Channels page: it builds the checkable channel list and its menu, redraws the list from
 * the server's last channel list and the joined set, and turns the member's ticks into PART and
 * JOIN lines once the ticks have been still for a while. Server confirmations edit CurrentList and
 * redraw. Refusals go to a message box, or for keyed channels gather in KeyChanList until a timer
 * opens the key prompt. Drawing runs in slices through the context's sliced work, and m_drawing
 * marks check changes the code makes itself so they are not taken for the member's. m_lostList
 * keeps the joined channels across a dropped connection until rejoinLost sends them again.
 */
#include "messenger/panels/ChannelsPanel.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerLook.h"
#include "messenger/core/SlicedWork.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/panels/ChannelPanelState.h"
#include "messenger/panels/PanelIcons.h"
#include "messenger/panels/frmChanKey.h"
#include "messenger/panels/frmMsgBox.h"
#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

// Settings section of stored channel keys, one entry per channel name; an empty value reads as no
// key.
const QString KeysSection = QStringLiteral("ChanKeys");
const QString JoinError = QStringLiteral("Join error");
// Column 0 carries the check box and icon, column 1 the name that every join, part and key lookup
// reads, column 2 the topic.
constexpr int NameColumn = 1;
constexpr int TopicColumn = 2;

} // namespace

ChannelsPanel::ChannelsPanel(MessengerContext& context, IRCServ& irc, QWidget* parent)
    : QWidget(parent), m_context(context), m_irc(irc), m_listView2(new QTreeWidget(this)),
      m_label19(new QLabel(QStringLiteral("Create"), this)), m_popChan(new QMenu(this)) {
    setObjectName(QStringLiteral("pic2"));
    auto* caption = new QLabel(QStringLiteral("Select the channels you want to join:"), this);
    m_listView2->setObjectName(QStringLiteral("ListView2"));
    m_listView2->setColumnCount(3);
    m_listView2->setHeaderHidden(true);
    m_listView2->setRootIsDecorated(false);
    m_listView2->header()->setStretchLastSection(false);
    m_listView2->setColumnWidth(0, 44);
    m_listView2->setColumnWidth(NameColumn, 100);
    m_listView2->setContextMenuPolicy(Qt::CustomContextMenu);
    m_label19->setObjectName(QStringLiteral("Label19"));
    m_label19->setCursor(Qt::PointingHandCursor);
    MessengerLook::setTextColour(m_label19, MessengerLook::accent());
    // The label has no click signal, so eventFilter turns a mouse release on it into
    // Label19_Click.
    m_label19->installEventFilter(this);

    m_popChanKey = m_popChan->addAction(QStringLiteral("Change Key..."));
    m_popChan->addSeparator();
    m_popChanJoin = m_popChan->addAction(QStringLiteral("Join"));
    m_popChanPart = m_popChan->addAction(QStringLiteral("Part"));
    connect(m_popChanKey, &QAction::triggered, this, &ChannelsPanel::popChanKey_Click);
    connect(m_popChanJoin, &QAction::triggered, this, &ChannelsPanel::popChanJoin_Click);
    connect(m_popChanPart, &QAction::triggered, this, &ChannelsPanel::popChanPart_Click);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_label19);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(m_listView2, 1);
    layout->addLayout(bottom);

    // itemChanged also fires for data the drawing sets. m_drawing and the column test leave only a
    // check box change made by the member. noteCheck records the tick before the list is gathered.
    connect(m_listView2, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int column) {
        if (m_drawing || column != 0)
            return;
        noteCheck(*row);
        ListView2_ItemCheck();
    });
    connect(m_listView2, &QTreeWidget::itemDoubleClicked, this, [this] { ListView2_DblClick(); });
    // Right-clicking a row first makes it current, so the menu acts on the row under the pointer;
    // with no selected row no menu opens.
    connect(m_listView2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* row = m_listView2->itemAt(at))
            m_listView2->setCurrentItem(row);
        if (!selectedRow())
            return;
        preparePopChan();
        m_popChan->popup(m_listView2->viewport()->mapToGlobal(at));
    });

    // Both timers repeat, but each handler stops its own timer first, so each fires once per
    // start.
    m_tmrRefreshUsers.setSingleShot(false);
    m_tmrDisplayKeyChans.setSingleShot(false);
    m_tmrRefreshUsers.setInterval(RefreshUsersInterval);
    m_tmrDisplayKeyChans.setInterval(DisplayKeyChansInterval);
    connect(&m_tmrRefreshUsers, &QTimer::timeout, this, &ChannelsPanel::tmrRefreshUsers_Timer);
    connect(&m_tmrDisplayKeyChans, &QTimer::timeout, this,
            &ChannelsPanel::tmrDisplayKeyChans_Timer);
}

ChannelsPanel::~ChannelsPanel() {
    // A slice still posted captures this, so it is withdrawn before the panel goes.
    m_context.slicedWork().cancel(this);
}

bool ChannelsPanel::isSystemChannel(const QString& channel) const {
    return modBasicIO::SameIrcName(channel, m_context.globals().SysChannel);
}

QString ChannelsPanel::keyOf(const QString& channel) {
    return m_context.settings().ReadSetting(KeysSection, channel, QString());
}

void ChannelsPanel::send(const QString& line) {
    m_irc.SendIRC(line);
}

QTreeWidgetItem* ChannelsPanel::selectedRow() const {
    QTreeWidgetItem* row = m_listView2->currentItem();
    // A row can be current without being selected; only a row that is both counts.
    return row && row->isSelected() ? row : nullptr;
}

frmChanKey* ChannelsPanel::keyPrompt() const {
    // The QPointer turns null when the prompt is deleted; a prompt that is unloading counts as
    // gone too.
    return m_keyPrompt && !m_keyPrompt->unloading() ? m_keyPrompt.data() : nullptr;
}

frmMsgBox* ChannelsPanel::msgBox() const {
    return m_msgBox && !m_msgBox->unloading() ? m_msgBox.data() : nullptr;
}

QList<frmChanKey*> ChannelsPanel::createPrompts() const {
    QList<frmChanKey*> open;
    // Closed prompts leave null entries here until Label19_Click prunes them; they are skipped.
    for (const QPointer<frmChanKey>& prompt : m_createPrompts) {
        if (prompt && !prompt->unloading())
            open << prompt.data();
    }
    return open;
}

// ---- drawing ----

void ChannelsPanel::IRCServ1_ChannelListReply(const QStringList& Channels) {
    // LastList is kept so that later redraws after joins and parts can rebuild the rows without a
    // new server reply.
    LastList = Channels;
    draw();
}

void ChannelsPanel::draw() {
    // A new drawing replaces one still going on.
    m_context.slicedWork().cancel(this);
    // The state is reset before building, so a failed build leaves nothing half drawn. m_drawing
    // keeps the clear and the new check states away from the itemChanged handler.
    m_toDraw.clear();
    m_drawn = 0;
    m_drawing = true;
    const bool ok = runSilently(QStringLiteral("IRCServ1_ChannelListReply"), [&] {
        m_listView2->clear();
        m_toDraw = ChannelPanelState::rows(CurrentList, LastList, m_context.globals().SysChannel);
    });
    m_drawing = false;
    // If clearing or building the rows failed, the list stays empty and no slice is drawn.
    // Otherwise the first slice is drawn at once, and only the rest is posted, with drawSlice's
    // result as the done flag.
    if (!ok)
        return;
    // A long list is drawn in slices between turns of the event loop.
    if (!drawSlice())
        m_context.slicedWork().post(this, [this] { return drawSlice(); });
}

bool ChannelsPanel::drawSlice() {
    // A failure ends the drawing silently; the rows drawn so far stay.
    m_drawing = true;
    const bool ok = runSilently(QStringLiteral("IRCServ1_ChannelListReply"), [&] {
        // Example: 2500 rows draw as rows 0 to 999, 1000 to 1999, then 2000 to 2499, and only the
        // third slice returns true.
        const qsizetype end = std::min<qsizetype>(m_toDraw.size(), m_drawn + RowsPerSlice);
        QList<QTreeWidgetItem*> items;
        items.reserve(end - m_drawn);
        for (; m_drawn < end; ++m_drawn) {
            const ChannelPanelState::Row& row = m_toDraw.at(m_drawn);
            auto* item = new QTreeWidgetItem;
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The icon shows whether a key is stored now; the settings are read once per row.
            const int icon =
                keyOf(row.name).isEmpty() ? PanelIcons::ChannelIcon : PanelIcons::KeyedChannelIcon;
            item->setIcon(0, rowIcon(icon));
            // The icon index is also kept as row data.
            item->setData(0, Qt::UserRole, icon);
            item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
            item->setText(NameColumn, row.name);
            item->setText(TopicColumn, row.topic);
            // Qt may render a tooltip as rich text, so the topic is escaped to show any markup
            // literally.
            item->setToolTip(TopicColumn, row.topic.toHtmlEscaped());
            items << item;
        }
        m_listView2->addTopLevelItems(items);
    });
    m_drawing = false;
    // A failed slice also ends the drawing. The rows are dropped so that a finished drawing holds
    // no copy.
    const bool done = !ok || m_drawn >= m_toDraw.size();
    if (done)
        m_toDraw.clear();
    return done;
}

void ChannelsPanel::finishDrawing() {
    // Forces the rest of a sliced drawing now; userCheckChange needs every row present before it
    // reads the ticks.
    m_context.slicedWork().finish(this);
}

const QIcon& ChannelsPanel::rowIcon(int index) {
    // Every row shares the two pictures.
    QIcon& icon = index == PanelIcons::KeyedChannelIcon ? m_keyedIcon : m_channelIcon;
    if (icon.isNull())
        icon = QIcon(PanelIcons::icon(index));
    return icon;
}

// ---- joining and leaving ----

void ChannelsPanel::CreateChannelList(const QString& NewList) {
    // The order matters. The users are cleared before the joins, whose NAMES replies refill them.
    // The plan compares CurrentList with NewList, reading each channel's stored key.
    TrapScope trap(m_context.errorTrap(), QStringLiteral("CreateChannelList"));
    trap.step([&] { MessengerServices::run(clearUsers); });
    trap.step([&] { draw(); });
    ChannelPanelState::Plan plan;
    trap.step([&] {
        plan = ChannelPanelState::plan(CurrentList, NewList,
                                       [this](const QString& ch) { return keyOf(ch); });
    });
    for (const QString& line : plan.lines)
        trap.step([&] { send(line); });
    // Channels that are parted lose their windows.
    for (const QString& channel : plan.parted)
        trap.step([&] { m_context.chanWinManager().RemoveChan(channel); });
    // A channel that stays wanted stays joined: a server answers a repeated JOIN with nothing.
    trap.step([&] { CurrentList = plan.kept; });
    trap.step([&] {
        // A failed write is raised as MessengerError inside the step.
        if (!m_context.settings().WriteSetting(QStringLiteral("Settings"),
                                               QStringLiteral("ChanList"), NewList))
            throw MessengerError(75, QStringLiteral("Cannot store the channel list"));
    });
}

void ChannelsPanel::connectionLost() {
    // A connection lost again before a login joined them anew loses none of them.
    for (const QString& channel : ChannelPanelState::names(CurrentList))
        m_lostList = ChannelPanelState::withName(m_lostList, channel);
    // Emptying CurrentList and redrawing shows every row unticked until the rejoin.
    CurrentList.clear();
    draw();
}

void ChannelsPanel::rejoinLost(const QString& savedList) {
    const QStringList lines = ChannelPanelState::rejoin(
        m_lostList, savedList, [this](const QString& ch) { return keyOf(ch); });
    // The lost list is used once, so a second call sends nothing.
    m_lostList.clear();
    for (const QString& line : lines)
        send(line);
}

void ChannelsPanel::memberLeft(const QString& Channel) {
    m_lostList = ChannelPanelState::withoutName(m_lostList, Channel);
    // As an untick applied on this page does: the next login does not join it again.
    const QString saved = m_context.settings().ReadSetting(
        QStringLiteral("Settings"), QStringLiteral("ChanList"), QStringLiteral("#lindevar"));
    // The setting is written only when it names the channel. A failed write throws to the caller,
    // since no trap is open here.
    if (ChannelPanelState::listHas(saved, Channel) &&
        !m_context.settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("ChanList"),
                                           ChannelPanelState::withoutName(saved, Channel)))
        throw MessengerError(75, QStringLiteral("Cannot store the channel list"));
}

void ChannelsPanel::IRCServ1_YouJoinChannel(const QString& Channel) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_YouJoinChannel"));
    // The system channel never enters CurrentList or the rows; only SysOK runs.
    if (isSystemChannel(Channel)) {
        trap.step([&] { MessengerServices::run(SysOK); });
        return;
    }
    trap.step([&] { CurrentList = ChannelPanelState::withName(CurrentList, Channel); });
    // draw rebuilds every row from LastList and CurrentList, which ticks the confirmed channel.
    trap.step([&] { draw(); });
}

void ChannelsPanel::IRCServ1_YouPartChannel(const QString& Channel) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_YouPartChannel"));
    trap.step([&] {
        // SysErr runs for the system channel, and the steps below still run for it.
        if (isSystemChannel(Channel))
            MessengerServices::run(SysErr);
    });
    trap.step([&] { m_context.chanWinManager().RemoveChan(Channel); });
    trap.step([&] { CurrentList = ChannelPanelState::withoutName(CurrentList, Channel); });
    trap.step([&] { draw(); });
}

void ChannelsPanel::IRCServ1_YouAreNotInThisChannel(const QString& Chanel) {
    // Being told we are not in a channel is handled as a part, so its window, entry and tick all
    // go.
    IRCServ1_YouPartChannel(Chanel);
}

void ChannelsPanel::queueMessage(const QString& text, qint32 icon) {
    // One message box is shared, and a new one is made only when none is loaded.
    if (!m_msgBox || m_msgBox->unloading())
        m_msgBox = new frmMsgBox(m_context, this);
    m_msgBox->Display(text, JoinError, icon);
}

void ChannelsPanel::IRCServ1_ChannelBanned(const QString& Channel) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_ChannelBanned"));
    if (isSystemChannel(Channel)) {
        trap.step([&] { MessengerServices::run(SysErr); });
        return;
    }
    trap.step([&] {
        queueMessage(QStringLiteral("You cannot join channel ") + Channel +
                         QStringLiteral(" because you are banned from it!"),
                     2);
    });
    // CurrentList drops the refused channel so the next plan does not take it as joined.
    trap.step([&] { CurrentList = ChannelPanelState::withoutName(CurrentList, Channel); });
}

void ChannelsPanel::IRCServ1_ChannelInvitationOnly(const QString& Channel) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_ChannelInvitationOnly"));
    if (isSystemChannel(Channel)) {
        trap.step([&] { MessengerServices::run(SysOK); });
        return;
    }
    trap.step([&] {
        queueMessage(QStringLiteral("You cannot join channel ") + Channel +
                         QStringLiteral(" because it accepts only users with invitation!"),
                     4);
    });
    trap.step([&] { CurrentList = ChannelPanelState::withoutName(CurrentList, Channel); });
}

void ChannelsPanel::IRCServ1_ChannelKeyRequired(const QString& Channel) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("IRCServ1_ChannelKeyRequired"));
    if (isSystemChannel(Channel)) {
        trap.step([&] { MessengerServices::run(SysErr); });
        return;
    }
    trap.step([&] {
        // A name the prompt's list cannot keep apart is not asked for.
        if (ChannelPanelState::storable(Channel))
            KeyChanList += Channel + QLatin1Char('|');
    });
    // The timer is not restarted by later refusals, so refusals within five seconds of the first
    // one share one prompt. For example, refusals at 0 s and 3 s both appear at 5 s.
    trap.step([&] {
        if (!m_tmrDisplayKeyChans.isActive())
            m_tmrDisplayKeyChans.start();
    });
}

void ChannelsPanel::tmrDisplayKeyChans_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrDisplayKeyChans_Timer"));
    trap.step([&] { m_tmrDisplayKeyChans.stop(); });
    trap.step([&] {
        // One key prompt is reused. It receives the whole "name|" list gathered so far, and the
        // list is then emptied for the next batch.
        if (!m_keyPrompt || m_keyPrompt->unloading())
            m_keyPrompt = new frmChanKey(
                m_context, [this](const QString& line) { send(line); }, this);
        m_keyPrompt->ExecList(KeyChanList);
    });
    trap.step([&] { KeyChanList.clear(); });
}

// ---- the member's changes ----

void ChannelsPanel::ListView2_ItemCheck() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ListView2_ItemCheck"));
    trap.step([&] { userCheckChange(); });
}

void ChannelsPanel::userCheckChange() {
    // Rows still waiting to be drawn would otherwise be missing from the gathered ticks and be
    // parted.
    finishDrawing();
    QStringList checked;
    for (int i = 0; i < m_listView2->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_listView2->topLevelItem(i);
        if (row->checkState(0) == Qt::Checked)
            checked << row->text(NameColumn);
    }
    PendingList = ChannelPanelState::joined(checked);
    // Restarted on every change: the list is applied five seconds after the last one.
    m_tmrRefreshUsers.stop();
    m_tmrRefreshUsers.start();
}

void ChannelsPanel::noteCheck(const QTreeWidgetItem& row) {
    const QString channel = row.text(NameColumn);
    // A re-tick removes the channel from m_untickedList and an untick adds it back, so only the
    // last state counts.
    m_untickedList = row.checkState(0) == Qt::Checked
                         ? ChannelPanelState::withoutName(m_untickedList, channel)
                         : ChannelPanelState::withName(m_untickedList, channel);
}

void ChannelsPanel::tmrRefreshUsers_Timer() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("tmrRefreshUsers_Timer"));
    trap.step([&] { m_tmrRefreshUsers.stop(); });
    // While the connection is down the lost channels show unticked only because the server
    // forgot them: checks applied then part nothing, and leave out only the lost channels the
    // member unticked himself. The others stay wanted, joined and saved with the new list.
    QString wanted = PendingList;
    // Example: with #a and #b lost, only #c ticked, and #a unticked by the member, #a leaves the
    // lost list and #b is added to wanted beside #c.
    trap.step([&] {
        for (const QString& channel : ChannelPanelState::names(m_lostList)) {
            if (ChannelPanelState::listHas(PendingList, channel))
                continue;
            if (ChannelPanelState::listHas(m_untickedList, channel))
                m_lostList = ChannelPanelState::withoutName(m_lostList, channel);
            else
                wanted = ChannelPanelState::withName(wanted, channel);
        }
    });
    // The record of unticks covers only one applied list.
    trap.step([&] { m_untickedList.clear(); });
    trap.step([&] { CreateChannelList(wanted); });
}

void ChannelsPanel::preparePopChan() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ListView2_MouseUp"));
    trap.step([&] {
        const QTreeWidgetItem* row = selectedRow();
        // Join is offered only for unticked rows, Part only for ticked ones, and Key for any
        // selected row.
        const bool checked = row && row->checkState(0) == Qt::Checked;
        m_popChanJoin->setEnabled(row && !checked);
        m_popChanPart->setEnabled(row && checked);
        m_popChanKey->setEnabled(row != nullptr);
    });
}

void ChannelsPanel::popChanJoin_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popChanJoin_Click"));
    trap.step([&] {
        if (QTreeWidgetItem* row = selectedRow()) {
            // The check is set with m_drawing up so itemChanged ignores it; noteCheck and
            // userCheckChange then run directly, once.
            m_drawing = true;
            row->setCheckState(0, Qt::Checked);
            m_drawing = false;
            noteCheck(*row);
            userCheckChange();
        }
    });
}

void ChannelsPanel::popChanPart_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popChanPart_Click"));
    trap.step([&] {
        if (QTreeWidgetItem* row = selectedRow()) {
            m_drawing = true;
            row->setCheckState(0, Qt::Unchecked);
            m_drawing = false;
            noteCheck(*row);
            userCheckChange();
        }
    });
}

void ChannelsPanel::popChanKey_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("popChanKey_Click"));
    trap.step([&] {
        const QTreeWidgetItem* row = selectedRow();
        if (!row)
            return;
        const QString channel = row->text(NameColumn);
        platform::ui::PromptRequest request;
        request.kind = platform::ui::PromptKind::Input;
        request.buttons = platform::ui::PromptButtons::OkCancel;
        request.title = QStringLiteral("New key");
        request.text =
            QStringLiteral("Please enter the key to use as default for channel ") + channel;
        request.defaultText = keyOf(channel);
        request.secret = true;
        request.parent = this;
        const platform::ui::PromptReply reply = platform::ui::Prompts::ask(request);
        // Cancel and an empty answer both give an empty key and lead to the clear question.
        const QString key = reply.answer == platform::ui::PromptAnswer::Ok ? reply.text : QString();
        // Answering No keeps the stored key. Yes stores the empty key, which keyOf reads as none.
        if (key.isEmpty() &&
            platform::ui::Prompts::message(
                QStringLiteral("Do you want to clear channel key?"), QStringLiteral("Channel Key"),
                platform::ui::PromptIcon::Information, platform::ui::PromptButtons::YesNo,
                this) != platform::ui::PromptAnswer::Yes)
            return;
        if (!m_context.settings().WriteSetting(KeysSection, channel, key))
            throw MessengerError(75, QStringLiteral("The channel key could not be stored"));
    });
}

void ChannelsPanel::ListView2_DblClick() {
    // A double-click skips the ticks and the timer: it opens the window and sends JOIN without a
    // key, then NAMES. Failures are not reported. The row is ticked when the server confirms.
    runSilently(QStringLiteral("ListView2_DblClick"), [&] {
        const QTreeWidgetItem* row = selectedRow();
        if (!row)
            return;
        const QString channel = row->text(NameColumn);
        m_context.chanWinManager().StartChan(channel);
        send(QStringLiteral("JOIN ") + channel);
        send(QStringLiteral("NAMES ") + channel);
    });
}

void ChannelsPanel::Label19_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label19_Click"));
    trap.step([&] {
        // Unlike the shared key prompt, each Create opens a new prompt, and each is tracked in
        // m_createPrompts.
        auto* prompt = new frmChanKey(
            m_context, [this](const QString& line) { send(line); }, this);
        // Nulls left by closed prompts are pruned so the list does not grow.
        m_createPrompts.removeAll(nullptr);
        m_createPrompts << prompt;
        prompt->JoinNew();
    });
}

bool ChannelsPanel::eventFilter(QObject* watched, QEvent* event) {
    // The release is consumed so the label does nothing further with it.
    if (watched == m_label19 && event->type() == QEvent::MouseButtonRelease) {
        Label19_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace telvora
