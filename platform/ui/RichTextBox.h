#pragma once

#include <QTextEdit>

namespace platform::ui {

// A read-only rich text view that loads RTF through our own reader and hands a selection out as
// RTF through our own writer. It reports double-clicks and mouse-ups after it has handled them
// itself (word selection, end of a drag), so its owner sees the final selection.
class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // Replaces the content with a whole RTF document; on bad input false, with what could be
    // read shown and the reason in errorString().
    bool setTextRTF(const QString& rtf);
    // The selection as a whole RTF document.
    QString selRTF() const;
    QString errorString() const { return m_error; }

signals:
    void doubleClicked(const QPoint& position);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                       const QPoint& position);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_error;
};

} // namespace platform::ui
