#pragma once

#include <QWidget>

class QLineEdit;

namespace ardovan {

// "Form1": six text boxes kept in Values.xml of the program folder, read at load and written
// back when the window closes.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const QString& folder, QWidget* parent = nullptr);

    void Form_Load();
    void Form_Unload();

    QString valuesPath() const;

    QLineEdit* txtFirstName() const { return m_boxes[0]; }
    QLineEdit* txtLastName() const { return m_boxes[1]; }
    QLineEdit* txtStreet() const { return m_boxes[2]; }
    QLineEdit* txtCity() const { return m_boxes[3]; }
    QLineEdit* txtState() const { return m_boxes[4]; }
    QLineEdit* txtZip() const { return m_boxes[5]; }

    // The element names, in the order of the file.
    static QStringList fieldNames();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_folder;
    QLineEdit* m_boxes[6];
};

} // namespace ardovan
