#pragma once

#include <QTimer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace telvora {

struct TransferProgress;
class TransferProgressView;

// The frame both transfer windows share: the network picture on the left, the progress area (or
// what a window shows in its place) above the row of the window's own button (Command2: Accept,
// Retry) and Abort (Command1). The transfer changes with every block: a window shows it at most
// every 50 ms, in refresh().
class TransferWindow : public QWidget {
    Q_OBJECT
public:
    QPushButton* Command1() const { return m_command1; } // Abort
    QPushButton* Command2() const { return m_command2; }
    TransferProgressView* progress() const { return m_progress; }
    // Shows what the transfer holds now (normally a moment after it changed).
    virtual void refresh() = 0;

protected:
    // A window named `name` with the title `title` whose own button says `command2`. The window
    // puts its area above the buttons with setArea().
    TransferWindow(const QString& name, const QString& title, const QString& command2,
                   QWidget* parent);
    // `area` (the progress view, or what holds it) above the buttons.
    void setArea(QWidget* area);
    // A refresh in a moment, unless one is due already.
    void refreshSoon();
    // The progress shown as it is now; the refresh that was due is done with it.
    void showProgress(const TransferProgress& progress);

private:
    QVBoxLayout* m_column = nullptr;
    TransferProgressView* m_progress = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QTimer m_refresh;
};

} // namespace telvora
