#pragma once

#include <QBrush>
#include <QColor>

class QWidget;

namespace telvora {

// The colours of the messenger's windows, set through palettes. Not through style sheets: a
// sheet on one widget sends it and everything under it through Qt's style sheet engine, whose
// rules and caches cost the main window with its panels more than a megabyte (with the engine's
// code) for nothing a palette cannot show.
class MessengerLook {
public:
    // Links, tab borders and the selected tab.
    static QColor accent() { return QColor(102, 131, 230); }
    // Tabs and buttons at rest.
    static QColor light() { return QColor(234, 242, 249); }

    // The widget's text (and a frame's lines) in `colour`.
    static void setTextColour(QWidget* widget, const QColor& colour);
    // The widget filled with `brush` behind what it shows.
    static void setBackground(QWidget* widget, const QBrush& brush);
};

} // namespace telvora
