#pragma once

#include <QWidget>

#include "messenger/mail/TransferProgress.h"

class QLabel;
class QProgressBar;

namespace telvora {

// The progress area both transfer windows share: "Filename:" with the file's name, "Current
// action:" with the action, the two progress bars (files of the transfer, bytes of the current
// file) and the speed line. Everything shown is plain text.
class TransferProgressView : public QWidget {
    Q_OBJECT
public:
    explicit TransferProgressView(QWidget* parent = nullptr);

    using Values = TransferProgress;
    void showValues(const Values& values);

    QLabel* Label2() const { return m_label2; }
    QLabel* Label4() const { return m_label4; }
    QLabel* Label5() const { return m_label5; }
    QProgressBar* ProgressBar1() const { return m_bar1; }
    QProgressBar* ProgressBar2() const { return m_bar2; }

private:
    QLabel* m_label2;
    QLabel* m_label4;
    QLabel* m_label5;
    QProgressBar* m_bar1;
    QProgressBar* m_bar2;
};

} // namespace telvora
