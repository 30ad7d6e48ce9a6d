/*
 * Builds and runs the mail panel. Three label "buttons" switch between the mail list (incoming or
 * outgoing) and the announcement view. RefreshMailList reads the mail folder through MailListing,
 * fills ListView3, and reports unread and urgent counts through the mailStatus service. When the
 * incoming unread count changes, it can also open the unread mails and show a popup. Since labels
 * have no clicked signal, eventFilter turns mouse releases on the buttons and links into their
 * handlers. It also opens the context menu on a right click in the list. The transfer line follows
 * MailTransport's statusChanged signal when the mail manager is one.
 */
#include "messenger/mail/frmMailPanel.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerLook.h"
#include "messenger/mail/MailIcons.h"
#include "messenger/mail/MailListing.h"
#include "messenger/mail/MailTransport.h"
#include "platform/ui/Prompts.h"

namespace telvora {

namespace ui = platform::ui;

namespace {

// Background of the button whose view is shown.
const QColor Pressed(175, 181, 243);

void paintButton(QLabel* label, bool pressed) {
    MessengerLook::setBackground(label, pressed ? Pressed : MessengerLook::light());
}

// Makes an underlined, plain-text link label; eventFilter delivers its clicks.
QLabel* link(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setCursor(Qt::PointingHandCursor);
    MessengerLook::setTextColour(label, QColor(0x20, 0x40, 0xa0));
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

} // namespace

frmMailPanel::frmMailPanel(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_list(new QTreeWidget(this)),
      m_picAnn(new QWidget(this)), m_label7(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_popMail(new QMenu(this)),
      m_label4(link(QStringLiteral("Send a mail to one or more of my friends"), this)),
      m_label11(link(QStringLiteral("Post an announcement"), this)),
      m_label15(link(QStringLiteral("Announcement Viewer"), this)) {
    setObjectName(QStringLiteral("MailPanel"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    const QStringList captions{QStringLiteral("Incoming"), QStringLiteral("Outgoing"),
                               QStringLiteral("Announcements")};
    // Each button's position in m_mailBtn is the Index that MailBtn_Click receives; the first
    // starts pressed.
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QLabel(captions.at(i), this);
        button->setObjectName(QStringLiteral("MailBtn%1").arg(i));
        button->setCursor(Qt::PointingHandCursor);
        button->setContentsMargins(11, 3, 12, 3);
        button->installEventFilter(this);
        paintButton(button, i == 0);
        m_mailBtn << button;
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    m_list->setObjectName(QStringLiteral("ListView3"));
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({QString(), QStringLiteral("From"), QStringLiteral("Received"),
                             QStringLiteral("Sent"), QStringLiteral("Subject")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnWidth(0, 24);
    m_list->setColumnWidth(1, 80);
    m_list->setColumnWidth(2, 130);
    m_list->setColumnWidth(3, 130);
    // Installed on the viewport, where the right-button releases for the context menu arrive.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { ListView3_DblClick(); });

    m_picAnn->setObjectName(QStringLiteral("picAnn"));
    m_picAnn->hide();
    {
        // The newest valid announcement: its poster line and message, which the announcements
        // window fills (found there by these names).
        auto* heading = new QLabel(QStringLiteral("Last announcement"), m_picAnn);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        auto* label17 = new QLabel(QStringLiteral("-"), m_picAnn);
        label17->setObjectName(QStringLiteral("Label17"));
        label17->setTextFormat(Qt::PlainText);
        auto* label16 = new QLabel(QStringLiteral("(No announcements)"), m_picAnn);
        label16->setObjectName(QStringLiteral("Label16"));
        label16->setTextFormat(Qt::PlainText);
        label16->setWordWrap(true);
        label16->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* view = new QVBoxLayout(m_picAnn);
        view->addWidget(heading);
        view->addWidget(label17);
        view->addWidget(label16, 1);
    }

    QAction* view = m_popMail->addAction(QStringLiteral("&View message"));
    m_popMail->setDefaultAction(view);
    m_popMail->addSeparator();
    QAction* del = m_popMail->addAction(QStringLiteral("&Delete message"));
    QAction* delAll = m_popMail->addAction(QStringLiteral("&Delete all messages"));
    connect(view, &QAction::triggered, this, &frmMailPanel::ListView3_DblClick);
    connect(del, &QAction::triggered, this, &frmMailPanel::mnuDelMsg_Click);
    connect(delAll, &QAction::triggered, this, &frmMailPanel::mnuDelAll_Click);

    // The exchange's own line; the mail list's counts are on the main window's status line.
    auto* label6 = new QLabel(QStringLiteral("Current action: "), this);
    label6->setObjectName(QStringLiteral("Label6"));
    m_label7->setObjectName(QStringLiteral("Label7"));
    m_label7->setTextFormat(Qt::PlainText);
    auto* action = new QHBoxLayout;
    action->setSpacing(0);
    action->addWidget(label6);
    action->addWidget(m_label7, 1);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(10);
    for (QLabel* l : {m_label4, m_label11, m_label15})
        l->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_picAnn, 1);
    layout->addLayout(action);
    layout->addWidget(m_progress);
    layout->addWidget(m_label4);
    layout->addWidget(m_label11);
    layout->addWidget(m_label15);

    // Without a MailTransport, no status updates are connected and the line shows "Idle" from the
    // start.
    if (auto* transport = dynamic_cast<MailTransport*>(&m_context.mailManager()))
        connect(transport, &MailTransport::statusChanged, this, &frmMailPanel::showTransferState);
    showTransferState();
}

QIcon frmMailPanel::listIcon(int number) {
    // Drawn once for the page: a listing shares them over all its rows.
    auto found = m_icons.find(number);
    if (found == m_icons.end())
        found = m_icons.insert(number, QIcon(MailIcons::listIcon(number)));
    return *found;
}

QString frmMailPanel::mailFolder() const {
    return m_context.path(QStringLiteral("Mail"));
}

void frmMailPanel::showTransferState() {
    const auto* transport = dynamic_cast<const MailTransport*>(&m_context.mailManager());
    m_label7->setText(transport ? transport->status() : QStringLiteral("Idle"));
    m_progress->setVisible(transport && transport->progressShown());
    if (transport)
        m_progress->setValue(qBound(0, qRound(transport->MailProgress), 100));
}

void frmMailPanel::RefreshMailList() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RefreshMailList"));
    // The row's position is kept, not its mail, so after the reload the same row number is
    // selected again if it still exists.
    int selected = -1;
    trap.step([&] {
        if (QTreeWidgetItem* item = m_list->currentItem(); item && item->isSelected())
            selected = m_list->indexOfTopLevelItem(item);
        m_list->clear();
    });
    const bool incoming = MailView == Incoming;
    trap.step([&] {
        // Column 1 is titled "From" for incoming mail and "To" for outgoing mail.
        m_list->headerItem()->setText(1, incoming ? QStringLiteral("From") : QStringLiteral("To"));
    });
    QStringList names;
    trap.step([&] {
        names = MailListing::names(mailFolder(),
                                   incoming ? MailListing::Incoming : MailListing::Outgoing);
    });
    qint16 unread = 0;
    qint16 urgent = 0;
    QString newMail;
    QStringList listed;
    QList<QTreeWidgetItem*> items;
    items.reserve(names.size());
    const QString folder = mailFolder() + QLatin1Char('/');
    for (const QString& name : names) {
        // Once the trap reports an abort, the remaining files are skipped.
        if (trap.aborted())
            break;
        trap.step([&] {
            const QString path = folder + name;
            // Gone since the folder was read (deleted from a viewer): nothing to list.
            if (!QFile::exists(path))
                return;
            listed << name;
            const MailListing::Row row = incoming ? MailListing::listReceived(path, name)
                                                  : MailListing::readOutgoing(path, name);
            if (row.unread) {
                // The counts are 16-bit; reaching 32767 raises error 6 before an increment could
                // wrap.
                if (unread == 32767)
                    throw MessengerError(6, QStringLiteral("Overflow"));
                ++unread;
                // Builds a '|'-terminated list. Example: "a|b|" splits into "a", "b" and "", and
                // the opening loop below stops at the empty name.
                newMail += name + QLatin1Char('|');
            }
            if (row.urgent) {
                if (urgent == 32767)
                    throw MessengerError(6, QStringLiteral("Overflow"));
                ++urgent;
            }
            auto* item =
                new QTreeWidgetItem({QString(), row.from, row.received, row.sent, row.subject});
            item->setIcon(0, listIcon(row.icon));
            item->setData(0, Qt::UserRole, row.key);
            item->setData(0, Qt::UserRole + 1, row.icon);
            items << item;
        });
    }
    // All rows at once: thousands of mails list without a stall.
    m_list->addTopLevelItems(items);
    if (trap.aborted())
        return;
    trap.step([&] {
        const MailListing::Status status =
            MailListing::status(m_mailBtn.at(MailView)->text(), unread, urgent);
        MessengerServices::run(m_context.services().mailStatus, status.text, status.color,
                               status.bold);
    });
    trap.step([&] {
        // Checked against the new row count, because the listing may now be shorter.
        if (selected >= 0 && selected < m_list->topLevelItemCount())
            m_list->setCurrentItem(m_list->topLevelItem(selected));
    });
    // Only an incoming listing whose unread count differs from the last one goes on. A rise or
    // fall to a non-zero count (e.g. 2 to 3, or 3 to 2) opens mail and shows the popup; a drop to
    // 0 is only recorded. The same count twice does nothing.
    if (!incoming || unread == m_lastUnread)
        return;
    m_lastUnread = unread;
    if (unread == 0)
        return;
    SettingsStore& settings = m_context.settings();
    trap.step([&] {
        // DisplayMail defaults to "F", so mails open only when it is exactly "T". Every unread
        // mail is opened, not only the ones that arrived since the last listing.
        if (settings.ReadSetting(QStringLiteral("Settings"), QStringLiteral("DisplayMail"),
                                 QStringLiteral("F")) != QLatin1String("T"))
            return;
        for (const QString& name : newMail.split(QLatin1Char('|'))) {
            if (name.isEmpty())
                break;
            if (openMail)
                openMail(name);
        }
    });
    trap.step([&] {
        // PopupMail defaults to "T"; any value except "F" shows the popup.
        if (settings.ReadSetting(QStringLiteral("Settings"), QStringLiteral("PopupMail"),
                                 QStringLiteral("T")) == QLatin1String("F"))
            return;
        // A click opens the mail that came last, the one the popup tells of.
        m_context.globals().ShowPopup(QStringLiteral("New message"),
                                      MailListing::popupText(unread, urgent),
                                      MailIcons::listIcon(MailListing::IconRead), 1, true,
                                      MailListing::newestReceived(listed), true, 3, 2);
    });
}

void frmMailPanel::MailBtn_Click(int Index) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("MailBtn_Click"));
    trap.step([&] {
        // The announcement view replaces the list, and MailView falls back to Incoming, so the
        // refresh below still lists incoming mail and reports its counts.
        const bool announcements = Index == Announcements;
        m_picAnn->setVisible(announcements);
        m_list->setVisible(!announcements);
        MailView = announcements ? quint8(Incoming) : quint8(Index);
    });
    trap.step([&] { RefreshMailList(); });
    trap.step([&] {
        for (int i = 0; i < m_mailBtn.size(); ++i)
            paintButton(m_mailBtn.at(i), i == Index);
    });
}

void frmMailPanel::ListView3_DblClick() {
    // Any failure here ends the handling without a message.
    runSilently(QStringLiteral("ListView3_DblClick"), [&] {
        QTreeWidgetItem* item = m_list->currentItem();
        if (!item || !item->isSelected())
            return;
        if (openMail)
            openMail(item->data(0, Qt::UserRole).toString());
        // Re-reads the folder after the viewer call, so the list reflects whatever the viewer
        // changed.
        RefreshMailList();
    });
}

void frmMailPanel::mnuDelMsg_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("mnuDelMsg_Click"));
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    if (ui::Prompts::message(QStringLiteral("Do you really want to erase this message?"),
                             QStringLiteral("Erase all"), ui::PromptIcon::Question,
                             ui::PromptButtons::YesNo, this) != ui::PromptAnswer::Yes)
        return;
    // Any running send is cancelled first, whichever view is shown.
    trap.step([&] { m_context.mailManager().CancelMailSend(); });
    trap.step([&] {
        // A file that cannot be removed is reported as error 53.
        if (!QFile::remove(mailFolder() + QLatin1Char('/') + key))
            throw MessengerError(53, QStringLiteral("File not found"));
    });
    trap.step([&] { RefreshMailList(); });
}

void frmMailPanel::mnuDelAll_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("mnuDelAll_Click"));
    const bool incoming = MailView == Incoming;
    if (ui::Prompts::message(
            incoming ? QStringLiteral("Do you really want to erase all incoming messages?")
                     : QStringLiteral("Do you really want to erase all outgoing messages?"),
            QStringLiteral("Erase all"), ui::PromptIcon::Question, ui::PromptButtons::YesNo,
            this) != ui::PromptAnswer::Yes)
        return;
    trap.step([&] { m_context.mailManager().CancelMailSend(); });
    // The names are read again here, and each file is removed in its own step.
    for (const QString& name : MailListing::names(mailFolder(), incoming ? MailListing::Incoming
                                                                         : MailListing::Outgoing)) {
        trap.step([&] {
            if (!QFile::remove(mailFolder() + QLatin1Char('/') + name))
                throw MessengerError(53, QStringLiteral("File not found"));
        });
    }
    trap.step([&] { RefreshMailList(); });
}

void frmMailPanel::Label4_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label4_Click"));
    trap.step([&] {
        MessengerServices::run(m_context.services().StartSend, QString(), QString(), false,
                               QString());
    });
}

void frmMailPanel::Label11_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label11_Click"));
    trap.step([&] { MessengerServices::run(m_context.services().showAnnouncementEditor); });
}

void frmMailPanel::Label15_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label15_Click"));
    trap.step([&] { MessengerServices::run(m_context.services().showAnnouncementList); });
}

bool frmMailPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Anything that is not one of the buttons yields -1, including a null cast result.
        const int button = int(m_mailBtn.indexOf(qobject_cast<QLabel*>(watched)));
        if (button >= 0) {
            MailBtn_Click(button);
            return true;
        }
        if (watched == m_label4 || watched == m_label11 || watched == m_label15) {
            if (watched == m_label4)
                Label4_Click();
            else if (watched == m_label11)
                Label11_Click();
            else
                Label15_Click();
            return true;
        }
        if (watched == m_list->viewport() && mouse->button() == Qt::RightButton &&
            m_list->currentItem()) {
            m_popMail->popup(mouse->globalPosition().toPoint());
            // Returns false, so the list still gets the release after the menu opens.
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace telvora
