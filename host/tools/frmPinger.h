#pragma once

#include "host/tools/LinkCheck.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QSlider;
class QTimer;

namespace ardovan {

class EchoService;

// "Connection Quality": pings one address a chosen number of times, one echo a tick, and
// rates the link by the average answer time.
class frmPinger : public QWidget {
    Q_OBJECT
public:
    explicit frmPinger(EchoService& echo, QWidget* parent = nullptr);

    // The address check: not empty, exactly three ".", every other character "9" or below.
    static bool isDottedText(const QString& text);

    void Text1_Change();
    void Command1_Click(); // Check / Stop
    void Command2_Click(); // Close
    void Timer1_Timer();

    QLineEdit* Text1() const { return m_text1; }
    QSlider* Slider1() const { return m_slider; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QLabel* Label2() const { return m_cover; }
    QLabel* Label9() const { return m_min; }
    QLabel* Label10() const { return m_max; }
    QLabel* Label11() const { return m_avg; }
    QLabel* Label12() const { return m_rating; }
    QWidget* Picture1() const { return m_picture; }
    QTimer* Timer1() const { return m_timer; }
    bool checking() const;

private:
    void stopCheck();
    void placeCover(float averageMs);

    EchoService& m_echo;
    LinkCheck m_check;
    QLineEdit* m_text1;
    QSlider* m_slider;
    QWidget* m_picture;
    QLabel* m_gradient;
    QLabel* m_cover;
    QLabel* m_rating;
    QLabel* m_min;
    QLabel* m_max;
    QLabel* m_avg;
    QPushButton* m_command1;
    QPushButton* m_command2;
    QShortcut* m_escape;
    QTimer* m_timer;
};

} // namespace ardovan
