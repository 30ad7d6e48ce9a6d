#pragma once

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace telvora {

class MessengerContext;

// A non-modal, always-on-top message window that shows one message at a time from a queue: a
// burst of messages gives one window that the user steps through with "OK". After the last
// message the window unloads itself. The queue is kept as whole records, so any text or title
// (with "|" or ":.:" in it) comes through intact.
class frmMsgBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int RetryInterval = 1000;
    // Pictures of the window's list, by number: 1 information, 2 critical, 3 question, 4 warning.
    static constexpr int IconCount = 4;

    struct Message {
        QString text;
        QString title;
        qint32 icon = 0;
    };

    explicit frmMsgBox(MessengerContext& context, QWidget* parent = nullptr);

    // Queues one message and shows it when no message is on screen.
    void Display(const QString& Text, const QString& Title, qint32 Icon);
    // The "OK" button (the picture and its label alike): the next message, or unloading.
    void Picture1_Click();
    void Label2_Click() { Picture1_Click(); }

    const QList<Message>& MsgQueue() const { return m_queue; }
    bool Showing() const { return m_showing; }
    bool unloading() const { return m_unloading; }
    QString text() const;
    int iconShown() const { return m_iconShown; }
    QTimer& Timer1() { return m_timer1; }

    static QPixmap picture(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowNextMessage();
    void Timer1_Timer();
    void showOnTop();
    void unload();

    MessengerContext& m_context;
    QList<Message> m_queue;
    bool m_showing = false;
    bool m_unloading = false;
    int m_iconShown = 0;
    QLabel* m_label1;
    QLabel* m_image2;
    QLabel* m_label2;
    QTimer m_timer1;
};

} // namespace telvora
