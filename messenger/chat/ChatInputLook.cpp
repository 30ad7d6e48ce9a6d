#include "messenger/chat/ChatInputLook.h"

#include <QLineEdit>
#include <QPalette>

#include "messenger/chat/WindowBarStyle.h"

namespace telvora {

void ChatInputLook::apply(QLineEdit* box) {
    const QColor base = WindowBarStyle::fromBgr(0xEC887D);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, Qt::white);
    box->setPalette(palette);
    box->setFrame(false);
    // The box is only 230 twips high: a one-pixel border and no vertical padding leave the text
    // its whole line.
    // A sunken edge (darker above and left, lighter below and right), as text fields have.
    box->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: white; border: 1px solid; "
                       "border-color: %2 %3 %3 %2; border-radius: 2px; padding: 0px 3px; "
                       "selection-background-color: %4; }")
            .arg(base.name(), base.darker(170).name(), base.lighter(125).name(),
                 base.darker(130).name()));
}

} // namespace telvora
