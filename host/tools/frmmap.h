#pragma once

#include <QWidget>

class QLabel;

namespace ardovan {

class HostServices;

// "Map of Lindevar": the community web server's router statistics page. The desktop's web
// browser shows the page; the window names the address it opened.
class frmmap : public QWidget {
    Q_OBJECT
public:
    // `address` is the page (empty when the configured server makes no valid address).
    frmmap(HostServices& services, const QString& address, QWidget* parent = nullptr);

    QLabel* status() const { return m_status; }
    QLabel* address() const { return m_address; }

private:
    QLabel* m_status;
    QLabel* m_address;
};

} // namespace ardovan
