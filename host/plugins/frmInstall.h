#pragma once

#include <QDialog>

class QLabel;

namespace ardovan {

// The small "Installing" window shown while a package is unpacked. It has no close box and
// ignores Escape: the installer alone closes it.
class frmInstall : public QDialog {
    Q_OBJECT
public:
    explicit frmInstall(QWidget* parent = nullptr);

    // Shows the window with `status` and lets it paint; an empty status hides it.
    void showStatus(const QString& status);
    QString status() const;

public Q_SLOTS:
    void reject() override {}

private:
    QLabel* m_status;
};

} // namespace ardovan
