#pragma once

#include "host/devforms/TraceRoute.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace ardovan {

// The route trace window. Each hop's echo runs from the event loop, so the window keeps
// answering while a hop waits for its time-out.
class frmTracert : public QWidget {
    Q_OBJECT
public:
    // `targets`: the entries of the target box; the second is selected.
    explicit frmTracert(const QStringList& targets, QWidget* parent = nullptr);

    void Command1_Click();
    // Starts a trace to the box's target; the end comes later from the event loop.
    void TraceRT();
    bool tracing() const { return !m_echo.isNull(); }

    QComboBox* Combo1() const { return m_combo; }
    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QLineEdit* Text3() const { return m_text3; }
    QPlainTextEdit* Text4() const { return m_text4; }
    QListWidget* List1() const { return m_list; }
    QPushButton* Command1() const { return m_command1; }
    QLabel* Warning() const { return m_warning; }
    // The payload size of the last trace.
    int payloadSize() const { return int(m_payload.size()); }

Q_SIGNALS:
    void traceFinished();

private:
    void sendHop();
    void hopDone(const platform::net::EchoReply& reply);
    void finishTrace();

    TraceRoute m_trace;
    QByteArray m_payload;
    QPointer<platform::net::IcmpEcho> m_echo;
    QComboBox* m_combo;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QLineEdit* m_text3;
    QPlainTextEdit* m_text4;
    QListWidget* m_list;
    QPushButton* m_command1;
    QLabel* m_warning;
};

} // namespace ardovan
