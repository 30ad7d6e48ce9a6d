#include "host/tools/frmmap.h"

#include "host/core/HostServices.h"
#include "host/core/ToolCaption.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace ardovan {

frmmap::frmmap(HostServices& services, const QString& address, QWidget* parent) : QWidget(parent) {
    setWindowTitle(toolCaption(QStringLiteral("Map of Lindevar")));
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_address = new QLabel(address, this);
    m_address->setTextFormat(Qt::PlainText);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_address);
    layout->addStretch(1);
    resize(420, 110);
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);

    // Load: the browser goes to the page.
    if (address.isEmpty())
        m_status->setText(QStringLiteral("The web server setting does not make a valid address."));
    else if (services.openShellTarget(address))
        m_status->setText(QStringLiteral("The map opened in your web browser:"));
    else
        m_status->setText(QStringLiteral("Your web browser could not be started for:"));
}

} // namespace ardovan
