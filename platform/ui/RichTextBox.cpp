/*
 * Shows RTF through a read-only QTextEdit whose own undo history is off. It loads content by
 * running RtfReader over the widget's document, hands the selection out through RtfWriter, and
 * re-emits double-clicks and mouse releases as signals once the base class has handled them.
 */
#include "platform/ui/RichTextBox.h"

#include <QMouseEvent>

#include "platform/ui/RtfReader.h"
#include "platform/ui/RtfWriter.h"

namespace platform::ui {

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    // A long conversation must not pile up an undo history nobody can use.
    setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
}

bool RichTextBox::setTextRTF(const QString& rtf) {
    RtfReader reader(document());
    const bool ok = reader.read(rtf);
    // Copied on success too: read() clears the reader's error first, so a good load leaves
    // errorString() empty.
    m_error = reader.errorString();
    return ok;
}

QString RichTextBox::selRTF() const {
    return RtfWriter::selection(textCursor());
}

void RichTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QTextEdit::mouseDoubleClickEvent(event);
    emit doubleClicked(event->position().toPoint());
}

void RichTextBox::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    emit mouseReleased(event->button(), event->modifiers(), event->position().toPoint());
}

} // namespace platform::ui
