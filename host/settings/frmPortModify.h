#pragma once

#include <QDialog>

class QLineEdit;

namespace ardovan {

// "Port Settings": edits one known port. Display returns port, Tab, description, or "" when
// cancelled.
class frmPortModify : public QDialog {
    Q_OBJECT
public:
    explicit frmPortModify(QWidget* parent = nullptr);

    static QString Display(const QString& portStr, QWidget* parent = nullptr);

    // Fills the boxes from an entry (both empty for "").
    void load(const QString& portStr);
    // The OK button: true (and the result set) when the port is a number; otherwise the
    // warning box and the focus back in the port box.
    bool confirm();
    QString result() const { return m_result; }

    QLineEdit* Text1() const { return m_port; }
    QLineEdit* Text2() const { return m_description; }

    // Whether a text counts as a number the way the port box needs it.
    static bool isNumeric(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_port;
    QLineEdit* m_description;
    QString m_result;
};

} // namespace ardovan
