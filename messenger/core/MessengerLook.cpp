/*
 * Palette helpers: each copies the widget's palette, changes only the named roles and sets it
 * back, so the other roles keep their values.
 */
#include "messenger/core/MessengerLook.h"

#include <QPalette>
#include <QWidget>

namespace telvora {

void MessengerLook::setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Setting both roles colours labels and frames as well as input widgets.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void MessengerLook::setBackground(QWidget* widget, const QBrush& brush) {
    QPalette palette = widget->palette();
    palette.setBrush(widget->backgroundRole(), brush);
    widget->setPalette(palette);
    // Without auto-fill, most widgets do not paint the background role, and the brush would not
    // show.
    widget->setAutoFillBackground(true);
}

} // namespace telvora
