/*
 * A modal dialog that edits one known-port entry of the form port, Tab, description. Display
 * creates it on the heap and calls load to split the entry into the two boxes, then runs exec. OK
 * goes through confirm, which accepts only when the port text reads as a number and then builds
 * the result. Cancel clears the result, so a cancelled dialog yields "". An event filter on both
 * boxes selects their whole text when they take the focus.
 */
#include "host/settings/frmPortModify.h"

#include "platform/ui/Prompts.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ardovan {

// The flags ask for a title bar without the usual system-menu buttons.
frmPortModify::frmPortModify(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_port(new QLineEdit(this)), m_description(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Port Settings"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port number:"), m_port);
    form->addRow(QStringLiteral("Description:"), m_description);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Accepts only when confirm succeeds; otherwise the dialog stays open after its warning.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (confirm())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        // Cleared so that result() reads "" after a cancel.
        m_result.clear();
        reject();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // At least 320 pixels wide, and fixed, so the dialog cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    m_port->installEventFilter(this);
    m_description->installEventFilter(this);
}

bool frmPortModify::eventFilter(QObject* watched, QEvent* event) {
    // Entering a box selects its whole text.
    if (event->type() == QEvent::FocusIn) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

bool frmPortModify::isNumeric(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

void frmPortModify::load(const QString& portStr) {
    // "80\tHTTP" fills "80" and "HTTP"; text after a second Tab stays in the description; with no
    // Tab everything goes to the port box.
    const qsizetype tab = portStr.indexOf(QLatin1Char('\t'));
    m_port->setText(tab < 0 ? portStr : portStr.left(tab));
    m_description->setText(tab < 0 ? QString() : portStr.mid(tab + 1));
    // Cleared so that a reused dialog never returns an earlier entry.
    m_result.clear();
}

bool frmPortModify::confirm() {
    if (!isNumeric(m_port->text())) {
        // The box may outlive us (the host shutting down while it is open).
        QPointer<frmPortModify> self(this);
        platform::ui::Prompts::message(QStringLiteral("'") + m_port->text() +
                                           QStringLiteral("' is not a valid number!"),
                                       QStringLiteral("Error"), platform::ui::PromptIcon::Warning,
                                       platform::ui::PromptButtons::Ok, this);
        // Only touches the box if the dialog survived the message box.
        if (self)
            m_port->setFocus();
        return false;
    }
    // The port text is kept as typed, untrimmed: "8080" and "Proxy" give "8080\tProxy".
    m_result = m_port->text() + QLatin1Char('\t') + m_description->text();
    return true;
}

QString frmPortModify::Display(const QString& portStr, QWidget* parent) {
    // On the heap: a parent that goes while the dialog is open (the host shutting down) takes
    // the dialog with it, which then counts as cancelled.
    QPointer<frmPortModify> dialog = new frmPortModify(parent);
    dialog->load(portStr);
    // Focus starts in the port box, where the event filter selects its text.
    dialog->m_port->setFocus();
    const int code = dialog->exec();
    // The parent took the dialog with it during exec; this reads as a cancel.
    if (!dialog)
        return QString();
    const QString result = code == QDialog::Accepted ? dialog->result() : QString();
    // Deleted explicitly, because a long-lived parent would otherwise keep every finished dialog.
    delete dialog.data();
    return result;
}

} // namespace ardovan
