/*
 * The send dialog's behaviour. The constructor builds the target box, the file list and five
 * buttons, then Form_Load fills the box from the stored recent targets. SendData prefills a target
 * and a file, and either sends at once or disables the box while the peer address wait runs.
 * ResolveIP or Timer1_Timer ends that wait, whichever comes first. Add, Remove and Clear keep
 * m_files and List1 in step row for row, and updateSend recomputes Send's state after each change.
 * Command4_Click remembers the target, refuses while another transfer runs, and otherwise hands
 * the paths to startTransfer and closes.
 */
#include "messenger/mail/frmSendFile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/PeerAddressWait.h"
#include "messenger/core/modBasicIO.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

using platform::ui::PromptIcon;
using platform::ui::Prompts;

namespace {

// Section and key of the setting that holds the recent targets as "a|b|" text; each is built once,
// on first use.
const QString& storageSection() {
    static const QString section = QStringLiteral("Storage");
    return section;
}
const QString& sendListKey() {
    static const QString key = QStringLiteral("SendList");
    return key;
}

} // namespace

frmSendFile::frmSendFile(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context) {
    setObjectName(QStringLiteral("frmSendFile"));
    setWindowTitle(QStringLiteral("Peer to peer file transfer"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);

    auto* frame1 = new QGroupBox(QStringLiteral("Remote machine"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* row = new QHBoxLayout(frame1);
    auto* label1 = new QLabel(QStringLiteral("IP / Host name :"), frame1);
    label1->setObjectName(QStringLiteral("Label1"));
    row->addWidget(label1);
    m_text1 = new QComboBox(frame1);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setEditable(true);
    m_text1->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(m_text1, 1);
    top->addWidget(frame1);

    auto* frame2 = new QGroupBox(QStringLiteral("Send file list"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* files = new QHBoxLayout(frame2);
    m_list1 = new QListWidget(frame2);
    m_list1->setObjectName(QStringLiteral("List1"));
    files->addWidget(m_list1, 1);
    auto* side = new QVBoxLayout;
    const char* captions[] = {"Add", "Remove", "Clear", "Send", "Abort"};
    // The buttons are made in caption order, so m_commands[i] is Command(i+1). Add, Remove and
    // Clear go beside the list; Send and Abort go in the bottom row.
    for (int i = 0; i < 5; ++i) {
        m_commands[i] = new QPushButton(QLatin1String(captions[i]), this);
        m_commands[i]->setObjectName(QStringLiteral("Command%1").arg(i + 1));
    }
    for (int i = 0; i < 3; ++i)
        side->addWidget(m_commands[i]);
    side->addStretch();
    files->addLayout(side);
    top->addWidget(frame2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_command4 = m_commands[3];
    m_command4->setDefault(true);
    m_command4->setEnabled(false);
    buttons->addWidget(m_command4);
    buttons->addWidget(m_commands[4]);
    top->addLayout(buttons);
    resize(440, 300);

    connect(m_commands[0], &QPushButton::clicked, this, &frmSendFile::Command1_Click);
    connect(m_commands[1], &QPushButton::clicked, this, &frmSendFile::Command2_Click);
    connect(m_commands[2], &QPushButton::clicked, this, &frmSendFile::Command3_Click);
    connect(m_commands[3], &QPushButton::clicked, this, &frmSendFile::Command4_Click);
    connect(m_commands[4], &QPushButton::clicked, this, &frmSendFile::Command5_Click);
    connect(m_text1, &QComboBox::editTextChanged, this, &frmSendFile::updateSend);
    connect(m_list1, &QListWidget::itemSelectionChanged, this, &frmSendFile::updateSend);

    m_timer1.setSingleShot(true);
    // The wait scales with the context's timer scale and never drops below 1 ms. A scale of 0.001
    // gives qRound(5) = 5 ms, and a scale of 0 gives 1 ms rather than a zero interval.
    m_timer1.setInterval(qMax(1, qRound(ResolveWaitMs * context.timerScale())));
    connect(&m_timer1, &QTimer::timeout, this, &frmSendFile::Timer1_Timer);
    // The lookup's answer arrives through this signal while the dialog exists.
    connect(&context.peerAddressWait(), &PeerAddressWait::addressResolved, this,
            &frmSendFile::ResolveIP);
    // The default chooser is the open-file prompt. It is replaceable because it is a public
    // member, and Command1_Click treats an empty path as a cancel.
    chooseFile = [this] {
        return Prompts::openFile(QStringLiteral("Add a file"), QStringLiteral("All files (*)"),
                                 this);
    };
    // Form_Load runs last, so the combo box it fills already exists.
    Form_Load();
}

frmSendFile::~frmSendFile() {
    // A dialog that goes while it waits ends the wait.
    if (m_timer1.isActive())
        m_context.peerAddressWait().endWait();
}

// Numbering is 1-based like the object names: command(1) is Add and command(5) is Abort; any other
// n gives null.
QPushButton* frmSendFile::command(int n) const {
    return n >= 1 && n <= 5 ? m_commands[n - 1] : nullptr;
}

// Reading stops at the first empty piece or after MaxRecentTargets entries. For example, "a|b||c|"
// gives a and b, because the empty piece between b and c ends the list; the trailing "|" of normal
// text ends it the same way.
QStringList frmSendFile::recentTargets(const QString& stored) {
    QStringList targets;
    for (const QString& entry : stored.split(QLatin1Char('|'))) {
        if (entry.isEmpty() || targets.size() >= MaxRecentTargets)
            break;
        targets << entry;
    }
    return targets;
}

// Example: stored "a|b|" with target "c" gives "c|a|b|", and with target "b" gives "a|b|"
// unchanged. Once 21 targets are kept, a new one pushes the oldest off the end. Empty pieces are
// dropped on the split, so the trailing "|" adds no entry.
QString frmSendFile::rememberTarget(const QString& stored, const QString& target) {
    QStringList entries = stored.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (!entries.contains(target))
        entries.prepend(target);
    entries = entries.mid(0, MaxRecentTargets);
    return entries.join(QLatin1Char('|')) + QLatin1Char('|');
}

void frmSendFile::Form_Load() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Form_Load"));
    m_files.clear();
    QString stored;
    trap.step([&] {
        stored = m_context.settings().ReadSetting(storageSection(), sendListKey(), QString());
    });
    m_text1->clear();
    m_text1->addItems(recentTargets(stored));
    // The edit text is emptied after addItems, so the box does not show the first recent target as
    // if it were chosen.
    m_text1->setEditText(QString());
}

// Also runs on every edit of the box and every change of the list's selection, so Send follows the
// target and the file count.
void frmSendFile::updateSend() {
    // While the box waits for the peer's address it holds no target.
    m_command4->setEnabled(m_text1->isEnabled() && !m_text1->currentText().isEmpty() &&
                           m_list1->count() > 0);
}

// The box is re-enabled and the old file list dropped before anything else. With autoSend, the
// dialog goes straight through Command4_Click's checks and is then hidden, whether or not the send
// went out.
void frmSendFile::SendData(const QString& target, const QString& file, bool autoSend,
                           bool resolve) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("SendData"));
    m_text1->setEnabled(true);
    m_text1->setEditText(target);
    m_files.clear();
    m_list1->clear();
    if (!file.isEmpty()) {
        // Only the name part (SplitFile with 0) is listed; the full path is kept in m_files at the
        // same index.
        m_list1->addItem(modBasicIO::SplitFile(file, 0));
        m_files << file;
    }
    updateSend();
    if (autoSend) {
        Command4_Click();
        hide();
        return;
    }
    // The target is replaced by a placeholder and the box is disabled. updateSend then keeps Send
    // off until ResolveIP or the timeout enables the box again.
    if (resolve) {
        m_context.peerAddressWait().awaitAddress(target);
        m_timer1.start();
        m_text1->setEditText(QStringLiteral("(Resolving...)"));
        m_text1->setEnabled(false);
        updateSend();
    }
    platform::ui::WindowFront::bringToFront(this);
}

void frmSendFile::ResolveIP(const QString& ip) {
    m_text1->setEnabled(true);
    // Stopping the timer here keeps a later timeout from clearing the address that just arrived.
    m_timer1.stop();
    m_text1->setEditText(ip);
    m_context.peerAddressWait().endWait();
    updateSend();
}

// On timeout the placeholder is cleared and the box gets focus, so the member can type the address
// himself.
void frmSendFile::Timer1_Timer() {
    m_text1->setEditText(QString());
    m_text1->setEnabled(true);
    m_text1->setFocus();
    m_timer1.stop();
    m_context.peerAddressWait().endWait();
    updateSend();
}

void frmSendFile::Command1_Click() {
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty())
        return;
    m_files << path;
    m_list1->addItem(modBasicIO::SplitFile(path, 0));
    updateSend();
}

void frmSendFile::Command2_Click() {
    const int i = m_list1->currentRow();
    // Nothing is removed without a selected current row. The same index is removed from both lists
    // so they stay aligned, and the size check skips rows beyond m_files.
    if (i < 0 || m_list1->selectedItems().isEmpty() || i >= m_files.size())
        return;
    m_files.removeAt(i);
    delete m_list1->takeItem(i);
    updateSend();
}

void frmSendFile::Command3_Click() {
    m_files.clear();
    m_list1->clear();
    updateSend();
}

void frmSendFile::Command4_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Command4_Click"));
    const QString target = m_text1->currentText().trimmed();
    // The target is the trimmed text. A disabled box means the address is still being resolved, so
    // nothing goes.
    if (target.isEmpty() || m_files.isEmpty() || !m_text1->isEnabled())
        return;
    trap.step([&] {
        SettingsStore& settings = m_context.settings();
        const QString stored = settings.ReadSetting(storageSection(), sendListKey(), QString());
        // The setting is written only when the stored text actually changes.
        const QString remembered = rememberTarget(stored, target);
        // A "|" would split the stored list; no host name or address has one.
        if (remembered != stored && !target.contains(QLatin1Char('|')))
            settings.WriteSetting(storageSection(), sendListKey(), remembered);
    });
    if (m_context.globals().TransferInProgress) {
        // Re-showing brings back a dialog that SendData's autoSend hid, so the message has a
        // visible parent. The dialog stays open with its list for a later try.
        show();
        Prompts::message(QStringLiteral("You cannot send file(s) a this moment because another "
                                        "file transfer is in progress. Please send them later"),
                         QStringLiteral("Send file"), PromptIcon::Information,
                         platform::ui::PromptButtons::Ok, this);
        return;
    }
    if (startTransfer)
        startTransfer(m_files, target);
    unload();
}

void frmSendFile::Command5_Click() {
    unload();
}

// The wait is ended before closing. Because of WA_DeleteOnClose, close deletes the dialog, and the
// destructor then finds the timer already stopped.
void frmSendFile::unload() {
    m_timer1.stop();
    m_context.peerAddressWait().endWait();
    close();
}

} // namespace telvora
