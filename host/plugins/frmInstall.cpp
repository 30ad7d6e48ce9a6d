/*
 * A modal progress window whose label the installer updates through showStatus. The first
 * non-empty status sizes, centres and shows it, later ones only change the text, and an empty one
 * hides it.
 */
#include "host/plugins/frmInstall.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace ardovan {

// Only a title bar is requested, so the window has no close button.
frmInstall::frmInstall(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_status(new QLabel(this)) {
    setObjectName(QStringLiteral("frmInstall"));
    setWindowTitle(QStringLiteral("Installing"));
    // Input elsewhere waits until the package is in.
    setWindowModality(Qt::ApplicationModal);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(32, 32));
    auto* heading = new QLabel(QStringLiteral("Installing plugin..."), this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setTextFormat(Qt::PlainText);
    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(m_status);
    auto* row = new QHBoxLayout(this);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    setMinimumWidth(300);
}

void frmInstall::showStatus(const QString& status) {
    if (status.isEmpty()) {
        hide();
        return;
    }
    m_status->setText(status);
    if (!isVisible()) {
        adjustSize();
        platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
        show();
    }
    // Lets the label repaint without handling user input, so clicks and keys are not acted on
    // during the install.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString frmInstall::status() const {
    return m_status->text();
}

} // namespace ardovan
