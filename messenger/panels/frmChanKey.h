#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace telvora {

class MessengerContext;

// A small non-modal prompt in two modes. Key mode asks, one channel after another, for the key
// of the channels that refused a join for a missing or wrong key; each answer is sent at once
// as a JOIN with that key and kept as the channel's default key. Create mode asks for the name
// of a new channel and joins it. Keys are typed and shown as dots.
class frmChanKey : public QWidget {
    Q_OBJECT
public:
    using SendLine = std::function<void(const QString& line)>;

    frmChanKey(MessengerContext& context, SendLine sendIRC, QWidget* parent = nullptr);

    // Asks for the key of every channel of `List` ("#a|#b|") in turn; a list given while the
    // prompt is still asking replaces what was left of the earlier one.
    void ExecList(const QString& List);
    // Create mode: asks for a new channel's name.
    void JoinNew();
    // Asks for the next channel of the queue, or unloads when none is left.
    void Display();
    // The two buttons: 0 OK, 1 Cancel (the picture and its label alike).
    void Picture1_Click(int Index);
    void Label2_Click(int Index) { Picture1_Click(Index); }

    QString KeyQueue;
    QString KeyChannel;
    bool NewMode = false;

    QLabel& Label1() const { return *m_label1; }
    QLineEdit& Text1() const { return *m_text1; }
    bool unloading() const { return m_unloading; }

    // Why a typed channel name cannot be joined, or empty when it can (without its "#").
    static QString nameProblem(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ok();
    void cancel();
    void unload();

    MessengerContext& m_context;
    SendLine m_send;
    QLabel* m_label1;
    QLineEdit* m_text1;
    QLabel* m_image2;
    QLabel* m_image3;
    QLabel* m_ok;
    QLabel* m_cancel;
    bool m_unloading = false;
};

} // namespace telvora
