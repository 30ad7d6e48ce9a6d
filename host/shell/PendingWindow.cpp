/*
 * Builds a placeholder top-level window with a title, the given text and an OK button that closes
 * it. It deletes itself when closed, and closing it never ends the application, even when it is
 * the last window.
 */
#include "host/shell/PendingWindow.h"

#include "host/core/HostContext.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardovan {

PendingWindow::PendingWindow(const QString& caption, const QString& what, QWidget* parent)
    : QWidget(parent, Qt::Window), m_what(what) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Ardovan ") + HostContext::shortVersion() +
                   QStringLiteral(" - ") + caption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(what, this);
    // Plain text, so any markup in `what` is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(360, 120);
}

} // namespace ardovan
