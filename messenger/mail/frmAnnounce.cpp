/*
 * Dialog for posting an announcement: a category, an expiry in hours (24 to start) and the text.
 * Each handler runs its steps through a TrapScope on the context's error trap. Changing the
 * category and posting both run CheckMax(), which asks AnnouncementRecord for the limit and, when
 * the hours were clamped, shows its message and writes the clamped hours back. Post hands the
 * request to sendToBot only when nothing was clamped, then closes the dialog.
 */
#include "messenger/mail/frmAnnounce.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/mail/AnnouncementRecord.h"
#include "platform/ui/Prompts.h"

namespace telvora {

frmAnnounce::frmAnnounce(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_context(context), m_combo1(new QComboBox(this)),
      m_text2(new QLineEdit(QStringLiteral("24"), this)), m_text1(new QPlainTextEdit(this)),
      m_command1(new QPushButton(QStringLiteral("Post"), this)),
      m_command2(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmAnnounce"));
    setWindowTitle(QStringLiteral("Post an announcement"));
    // Closing deletes the widget, so unload() ends its life and nothing may use it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 300);

    auto* label1 = new QLabel(QStringLiteral("Category:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(false);
    m_combo1->addItems(
        {QStringLiteral("Simple Announcement"), QStringLiteral("Urgent Announcement"),
         QStringLiteral("Morerator Announcement"), QStringLiteral("Administrator Announcement"),
         QStringLiteral("AP-Owner Announcement"), QStringLiteral("Meeting Announcement"),
         QStringLiteral("Query"), QStringLiteral("Information!")});
    auto* label2 = new QLabel(QStringLiteral("Expires in:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setMaximumWidth(70);
    auto* label3 = new QLabel(QStringLiteral("hours"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->installEventFilter(this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setDefault(true);
    m_command1->setAutoDefault(false);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setAutoDefault(false);

    // A user's choice of a new category fires both signals, so CheckMax runs twice. Choosing the
    // same category again fires only activated, and a change made in code fires only
    // currentIndexChanged.
    connect(m_combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(m_combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    connect(m_command1, &QPushButton::clicked, this, &frmAnnounce::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &frmAnnounce::Command2_Click);

    auto* top = new QGridLayout;
    top->addWidget(label1, 0, 0);
    top->addWidget(m_combo1, 0, 1, 1, 2);
    top->addWidget(label2, 1, 0);
    top->addWidget(m_text2, 1, 1);
    top->addWidget(label3, 1, 2);
    top->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_command1);
    buttons->addWidget(m_command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_text1, 1);
    layout->addLayout(buttons);

    // Runs after the signals are connected, so the first limit check sees the finished form.
    Form_Load();
}

void frmAnnounce::Form_Load() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Form_Load"));
    trap.step([&] {
        // The index is already 0 after addItems, so this emits no change; CheckMax is called
        // directly for the starting 24 hours.
        m_combo1->setCurrentIndex(0);
        CheckMax();
    });
}

void frmAnnounce::Combo1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Combo1_Click"));
    trap.step([&] { CheckMax(); });
}

bool frmAnnounce::eventFilter(QObject* watched, QEvent* event) {
    // While the text has the focus, Enter starts a new line there instead of posting.
    if (watched == m_text1 && event->type() == QEvent::FocusIn)
        runSilently(QStringLiteral("Text1_GotFocus"), [this] { m_command1->setDefault(false); });
    else if (watched == m_text1 && event->type() == QEvent::FocusOut)
        runSilently(QStringLiteral("Text1_LostFocus"), [this] { m_command1->setDefault(true); });
    return QWidget::eventFilter(watched, event);
}

void frmAnnounce::CheckMax() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("CheckMax"));
    AnnouncementRecord::Limit limit;
    trap.step([&] {
        // Only the leading number of the hours text counts, checked against the chosen category's
        // index.
        limit = AnnouncementRecord::checkMax(AnnouncementRecord::leadingNumber(m_text2->text()),
                                             m_combo1->currentIndex());
    });
    // Within the limit the field and m_clamped are left untouched.
    if (!limit.clamped())
        return;
    trap.step([&] {
        platform::ui::Prompts::message(limit.message, QStringLiteral("Error"),
                                       platform::ui::PromptIcon::Information,
                                       platform::ui::PromptButtons::Ok, this);
    });
    trap.step([&] {
        m_text2->setText(limit.hours);
        // m_clamped is only set here; Command1_Click clears it before its own check, so a clamp
        // shown after a category change never blocks a later post.
        m_clamped = true;
        m_text2->setFocus();
        m_text2->selectAll();
    });
}

void frmAnnounce::Command1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Command1_Click"));
    trap.step([&] {
        // Cleared first, so only a clamp found by this check can stop the post.
        m_clamped = false;
        CheckMax();
    });
    // Stops when the hours were corrected (the member sees the new value and posts again) or the
    // trap reports an aborted step.
    if (m_clamped || trap.aborted())
        return;
    trap.step([&] {
        const QString request = AnnouncementRecord::postRequest(
            m_text2->text(), m_combo1->currentIndex(), m_text1->toPlainText());
        // With no sendToBot set, the request is dropped, but the form is still cleared and closed.
        if (sendToBot)
            sendToBot(request);
    });
    trap.step([&] {
        m_text1->clear();
        m_text2->clear();
        unload();
    });
}

void frmAnnounce::Command2_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Command2_Click"));
    // Cancel closes without sending anything.
    trap.step([&] { unload(); });
}

void frmAnnounce::unload() {
    // Closed from its own handler: deleted later (WA_DeleteOnClose).
    close();
}

} // namespace telvora
