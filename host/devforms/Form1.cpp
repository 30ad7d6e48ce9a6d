/*
 * A small window of six labelled text boxes that mirrors Values.xml in a given folder. The
 * constructor builds the rows from fieldNames and loads the file straight away. Closing the window
 * writes every box back in the same order, so the box array and the name list must stay the same
 * length.
 */
#include "host/devforms/Form1.h"

#include "host/devforms/ValuesFile.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace ardovan {

QStringList Form1::fieldNames() {
    return {QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("Street"),
            QStringLiteral("City"),      QStringLiteral("State"),    QStringLiteral("Zip")};
}

Form1::Form1(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder) {
    setWindowTitle(QStringLiteral("Form1"));
    auto* layout = new QFormLayout(this);
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        // Each box gets "txt" plus its field as object name, such as txtZip.
        m_boxes[i] = new QLineEdit(this);
        m_boxes[i]->setObjectName(QStringLiteral("txt") + names.at(i));
        auto* label = new QLabel(names.at(i) + QLatin1Char(':'), this);
        // Plain text keeps a field name from being read as rich text.
        label->setTextFormat(Qt::PlainText);
        layout->addRow(label, m_boxes[i]);
    }
    Form_Load();
}

// Joins with "/" unless the folder already ends in one.
QString Form1::valuesPath() const {
    QString folder = m_folder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + ValuesFile::fileName();
}

void Form1::Form_Load() {
    const ValuesFile::Document doc = ValuesFile::load(valuesPath());
    // Without a root element every box keeps its current text.
    if (!doc.hasRoot)
        return;
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString text = doc.child(names.at(i));
        m_boxes[i]->setText(text.isNull() ? QStringLiteral("???") : text);
    }
}

void Form1::Form_Unload() {
    ValuesFile::Fields fields;
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        fields.append({names.at(i), m_boxes[i]->text()});
    // A failed write is only logged, and the window still closes.
    if (!ValuesFile::save(valuesPath(), fields))
        qWarning("Form1: %s could not be written", qPrintable(valuesPath()));
}

void Form1::closeEvent(QCloseEvent* event) {
    Form_Unload();
    event->accept();
}

} // namespace ardovan
