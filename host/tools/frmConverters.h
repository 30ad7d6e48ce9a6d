#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ardovan {

// "2.4Ghz Channel<>Frequency": converts a Wi-Fi channel to its frequency and back.
class frmConverters : public QWidget {
    Q_OBJECT
public:
    explicit frmConverters(QWidget* parent = nullptr);

    void channels_Change(); // also the combo's click and "-> Frequency"
    void toChannel_Click(); // also Enter in the frequency box

    QComboBox* channels() const { return m_channels; }
    QLineEdit* frequency() const { return m_frequency; }
    QPushButton* toFrequency() const { return m_toFrequency; }
    QPushButton* toChannel() const { return m_toChannel; }
    QLabel* InfoLabel() const { return m_info; }
    QLabel* InfoLabel2() const { return m_info2; }

private:
    QComboBox* m_channels;
    QLineEdit* m_frequency;
    QPushButton* m_toFrequency;
    QPushButton* m_toChannel;
    QLabel* m_info;
    QLabel* m_info2;
};

} // namespace ardovan
