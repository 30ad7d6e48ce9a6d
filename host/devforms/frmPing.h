#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace ardovan {

// "Ping": an address box, a payload box, a "Ping" button and the result boxes. A sketch of a
// window: its button does nothing.
class frmPing : public QWidget {
    Q_OBJECT
public:
    explicit frmPing(QWidget* parent = nullptr);

    QLineEdit* address() const { return m_address; }
    QLineEdit* payload() const { return m_payload; }
    QPushButton* pingButton() const { return m_ping; }
    QLineEdit* status() const { return m_status; }
    QLineEdit* roundTrip() const { return m_roundTrip; }
    QLineEdit* replyFrom() const { return m_from; }

private:
    QLineEdit* m_address;
    QLineEdit* m_payload;
    QPushButton* m_ping;
    QLineEdit* m_status;
    QLineEdit* m_roundTrip;
    QLineEdit* m_from;
};

} // namespace ardovan
