#pragma once

#include <QTabWidget>

namespace telvora {

// The main window's tab pages with the messenger's flat tabs: light tabs with a thin border in
// the accent colour, the selected one filled with it. Its own tab bar draws them (see
// MessengerLook for why not a style sheet).
class PanelTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit PanelTabs(QWidget* parent = nullptr);
};

} // namespace telvora
