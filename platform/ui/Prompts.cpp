/*
 * Routes every prompt (a message box, a line of input, a file to open or save, a font) through
 * ask(). ask() passes the request to an installed handler when there is one; it returns the safe
 * answer while closing or when there is no QApplication; otherwise it shows a real Qt dialog. The
 * convenience functions each fill in a PromptRequest and read what they need from the reply.
 * setClosing(true) makes later prompts answer at once and also ends the dialogs already open,
 * using the safe button that each real message box stores in a property. The handler and the
 * closing flag are process-wide function-local statics.
 */
#include "platform/ui/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

namespace platform::ui {

namespace {

// Built on first use, so setHandler() can be called at any point. It stays empty until set, and an
// empty std::function tests false in ask().
PromptHandler& handler() {
    static PromptHandler h;
    return h;
}

bool& closing() {
    static bool c = false;
    return c;
}

// Marks a real message box with the button of its safe answer, for setClosing.
const char* const SafeButtonProperty = "promptsSafeButton";

// None, and any value not listed, gives NoIcon.
QMessageBox::Icon toIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Any value not listed falls back to a single Ok button.
QMessageBox::StandardButtons toButtons(PromptButtons b) {
    switch (b) {
    case PromptButtons::Ok:
        return QMessageBox::Ok;
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case PromptButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case PromptButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton toButton(PromptAnswer a) {
    switch (a) {
    case PromptAnswer::Ok:
        return QMessageBox::Ok;
    case PromptAnswer::Cancel:
        return QMessageBox::Cancel;
    case PromptAnswer::Yes:
        return QMessageBox::Yes;
    case PromptAnswer::No:
        return QMessageBox::No;
    case PromptAnswer::Abort:
        return QMessageBox::Abort;
    case PromptAnswer::Retry:
        return QMessageBox::Retry;
    case PromptAnswer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

// The button Enter presses unless the request names another: the first of the set, as on the
// platform the boxes come from. Qt would take the first accepting button instead, Retry of
// Abort/Retry/Ignore, and Enter on the error box would then run the failing step again.
PromptAnswer firstAnswer(PromptButtons b) {
    switch (b) {
    case PromptButtons::Ok:
    case PromptButtons::OkCancel:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::Yes;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    case PromptButtons::RetryCancel:
        return PromptAnswer::Retry;
    }
    return PromptAnswer::Ok;
}

// Every button not listed, Ok among them, maps to PromptAnswer::Ok.
PromptAnswer fromButton(int b) {
    switch (b) {
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    case QMessageBox::Abort:
        return PromptAnswer::Abort;
    case QMessageBox::Retry:
        return PromptAnswer::Retry;
    case QMessageBox::Ignore:
        return PromptAnswer::Ignore;
    default:
        return PromptAnswer::Ok;
    }
}

PromptReply showReal(const PromptRequest& r) {
    PromptReply reply;
    switch (r.kind) {
    case PromptKind::Message: {
        // On the heap: a parent that goes while the box is open (the program shutting down)
        // takes the box with it, and the answer is then the safe one.
        QPointer<QMessageBox> box =
            new QMessageBox(toIcon(r.icon), r.title, r.text, toButtons(r.buttons), r.parent);
        box->setTextFormat(Qt::PlainText);
        // An explicit defaultAnswer wins; otherwise the first button of the set, so
        // Abort/Retry/Ignore makes Abort the Enter button.
        box->setDefaultButton(toButton(r.defaultAnswer.value_or(firstAnswer(r.buttons))));
        // Stored as an int so that setClosing() can find and click this box's safe button.
        box->setProperty(SafeButtonProperty, int(toButton(Prompts::safeAnswer(r))));
        const int button = box->exec();
        // A null QPointer means the box was deleted during exec(), so the safe answer is used
        // instead of the button value; the delete below then does nothing.
        reply.answer = box ? fromButton(button) : Prompts::safeAnswer(r);
        delete box.data();
        break;
    }
    case PromptKind::Input: {
        bool ok = false;
        const QString t = QInputDialog::getText(r.parent, r.title, r.text,
                                                r.secret ? QLineEdit::Password : QLineEdit::Normal,
                                                r.defaultText, &ok);
        // The text is kept only when OK was pressed; a cancel gives an empty string.
        reply.answer = ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
        reply.text = ok ? t : QString();
        break;
    }
    case PromptKind::OpenFile:
        reply.text = QFileDialog::getOpenFileName(r.parent, r.title, r.defaultText, r.filter);
        // The file dialogs return an empty path when cancelled, so an empty path is what decides
        // the answer.
        reply.answer = reply.text.isEmpty() ? PromptAnswer::Cancel : PromptAnswer::Ok;
        break;
    case PromptKind::SaveFile:
        reply.text = QFileDialog::getSaveFileName(r.parent, r.title, r.defaultText, r.filter);
        reply.answer = reply.text.isEmpty() ? PromptAnswer::Cancel : PromptAnswer::Ok;
        break;
    case PromptKind::Font: {
        QFont shown;
        // The current font travels in defaultText as QFont::toString() text; if it does not parse,
        // the dialog starts from a default QFont.
        shown.fromString(r.defaultText);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, shown, r.parent, r.title);
        reply.answer = ok ? PromptAnswer::Ok : PromptAnswer::Cancel;
        reply.text = ok ? chosen.toString() : QString();
        break;
    }
    }
    return reply;
}

} // namespace

PromptReply Prompts::ask(const PromptRequest& request) {
    if (handler())
        return handler()(request);
    // The handler is checked first, so an installed handler still receives requests while closing.
    // The closing flag acts like having no windows, so no new dialog opens during shutdown.
    if (closing() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows to show them in (a console tool): the safe answer is the first button.
        PromptReply reply;
        reply.answer = Prompts::safeAnswer(request);
        return reply;
    }
    return showReal(request);
}

PromptAnswer Prompts::message(const QString& text, const QString& title, PromptIcon icon,
                              PromptButtons buttons, QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.icon = icon;
    r.buttons = buttons;
    r.title = title;
    r.text = text;
    r.parent = parent;
    return ask(r).answer;
}

QString Prompts::input(const QString& text, const QString& title, const QString& defaultText,
                       QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::Input;
    r.buttons = PromptButtons::OkCancel;
    r.title = title;
    r.text = text;
    r.defaultText = defaultText;
    r.parent = parent;
    const PromptReply reply = ask(r);
    // A cancel and an OK with empty text both give an empty string to the caller.
    return reply.answer == PromptAnswer::Ok ? reply.text : QString();
}

QString Prompts::openFile(const QString& title, const QString& filter, QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::OpenFile;
    r.title = title;
    r.filter = filter;
    r.parent = parent;
    return ask(r).text;
}

QString Prompts::saveFile(const QString& title, const QString& suggested, const QString& filter,
                          QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::SaveFile;
    r.title = title;
    r.defaultText = suggested;
    r.filter = filter;
    r.parent = parent;
    return ask(r).text;
}

std::optional<QFont> Prompts::font(const QFont& current, QWidget* parent) {
    PromptRequest r;
    r.kind = PromptKind::Font;
    r.buttons = PromptButtons::OkCancel;
    r.title = QStringLiteral("Font");
    r.defaultText = current.toString();
    r.parent = parent;
    const PromptReply reply = ask(r);
    QFont chosen;
    // No font is returned on a cancel, and also when the reply is Ok but its text does not parse
    // as a font, as a handler's reply might not.
    if (reply.answer != PromptAnswer::Ok || !chosen.fromString(reply.text))
        return std::nullopt;
    return chosen;
}

// Prompts other than messages always get Cancel. A message gets the declining answer: No for the
// Yes/No sets, Abort for Abort/Retry/Ignore, Cancel for the sets that have it, and Ok when Ok is
// the only button.
PromptAnswer Prompts::safeAnswer(const PromptRequest& r) {
    if (r.kind != PromptKind::Message)
        return PromptAnswer::Cancel;
    switch (r.buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoCancel:
        return PromptAnswer::No;
    case PromptButtons::AbortRetryIgnore:
        return PromptAnswer::Abort;
    case PromptButtons::OkCancel:
    case PromptButtons::RetryCancel:
        return PromptAnswer::Cancel;
    }
    return PromptAnswer::Ok;
}

void Prompts::setClosing(bool on) {
    closing() = on;
    // Turning closing off only clears the flag; without a QApplication there are no widgets to
    // end.
    if (!on || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Every open dialog, not only the top one: each answer ends its own loop once the loops
    // above it have ended.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Message boxes from showReal() have their stored safe button clicked, so their exec()
        // returns that button. Other dialogs are rejected when they are modal in either sense, and
        // non-modal ones are left open.
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        const QVariant safe = box ? box->property(SafeButtonProperty) : QVariant();
        QAbstractButton* button =
            safe.isValid() ? box->button(QMessageBox::StandardButton(safe.toInt())) : nullptr;
        if (button)
            button->click();
        else if (dialog->isModal() || dialog->windowModality() != Qt::NonModal)
            dialog->reject();
    }
}

bool Prompts::isClosing() {
    return closing();
}

// Installing an empty handler brings back the real dialogs.
void Prompts::setHandler(PromptHandler h) {
    handler() = std::move(h);
}

bool Prompts::hasHandler() {
    return bool(handler());
}

// Returns a copy, so a caller can keep it to put back later or wrap it in a handler of its own.
PromptHandler Prompts::currentHandler() {
    return handler();
}

} // namespace platform::ui
