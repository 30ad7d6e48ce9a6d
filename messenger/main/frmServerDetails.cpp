/*
 * A modal dialog for one server entry. Display fills the fields from an entry with load, runs the
 * dialog and, on OK, builds the edited entry from the fields with entry(). OK only closes the
 * dialog when confirm finds a server address; otherwise a warning shows and focus returns to that
 * field. Every text field is read through fieldText, so the returned entry holds single-line,
 * trimmed values, while load shows stored values unchanged.
 */
#include "messenger/main/frmServerDetails.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

// Every field ends up in an IRC line or in the settings: one line of text, no blanks around.
QString fieldText(const QLineEdit* edit) {
    // Strips CR, LF and NUL wherever they are, then trims: " host\r\n" gives "host".
    QString text = edit->text();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text.trimmed();
}

} // namespace

frmServerDetails::frmServerDetails(QWidget* parent)
    : QDialog(parent), m_host(new QLineEdit(this)), m_port(new QSpinBox(this)),
      m_sysChannel(new QLineEdit(this)), m_sysChannelKey(new QLineEdit(this)),
      m_locationPart(new QLineEdit(this)),
      m_locationBefore(new QCheckBox(QStringLiteral("Put it before my location path"), this)),
      m_nickPrefix(new QLineEdit(this)), m_fixedNick(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Server details"));
    // The range of a TCP port; a stored value outside it is clamped by the spin box when loaded.
    m_port->setRange(1, 65535);
    // Hides the channel key as it is typed; entry() still returns the key itself.
    m_sysChannelKey->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server address:"), m_host);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("System channel:"), m_sysChannel);
    form->addRow(QStringLiteral("Channel key:"), m_sysChannelKey);
    form->addRow(QStringLiteral("Location part:"), m_locationPart);
    form->addRow(QString(), m_locationBefore);
    form->addRow(QStringLiteral("Nick prefix:"), m_nickPrefix);
    form->addRow(QStringLiteral("Fixed nick:"), m_fixedNick);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Enter in any field presses OK, which still goes through confirm.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Checking here keeps the dialog open on an empty address, while Cancel and closing the
        // window skip the check.
        if (confirm())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void frmServerDetails::load(const ServerEntry& entry) {
    m_host->setText(entry.Host);
    m_port->setValue(entry.Port);
    m_sysChannel->setText(entry.SysChannel);
    m_sysChannelKey->setText(entry.SysChannelKey);
    m_locationPart->setText(entry.LocationPart);
    m_locationBefore->setChecked(entry.LocationBefore);
    m_nickPrefix->setText(entry.NickPrefix);
    m_fixedNick->setText(entry.FixedNick);
}

bool frmServerDetails::confirm() {
    // Only the address is required; an address of blanks or line breaks alone counts as empty,
    // because it is checked the way entry() would store it.
    if (fieldText(m_host).isEmpty()) {
        platform::ui::Prompts::message(QStringLiteral("Please enter the server's address."),
                                       QStringLiteral("Error"), platform::ui::PromptIcon::Warning,
                                       platform::ui::PromptButtons::Ok, this);
        m_host->setFocus();
        return false;
    }
    return true;
}

ServerEntry frmServerDetails::entry() const {
    ServerEntry e;
    e.Host = fieldText(m_host);
    e.Port = m_port->value();
    e.SysChannel = fieldText(m_sysChannel);
    e.SysChannelKey = fieldText(m_sysChannelKey);
    e.LocationPart = fieldText(m_locationPart);
    e.LocationBefore = m_locationBefore->isChecked();
    e.NickPrefix = fieldText(m_nickPrefix);
    e.FixedNick = fieldText(m_fixedNick);
    return e;
}

std::optional<ServerEntry> frmServerDetails::Display(const ServerEntry& entry, QWidget* parent) {
    // A local dialog, destroyed on return after entry() has copied the fields out.
    frmServerDetails dialog(parent);
    dialog.load(entry);
    // Cancel, Escape and closing the window all give nothing, so the caller's entry stays
    // unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.entry();
}

} // namespace telvora
