#pragma once

#include <functional>

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QListWidget;
class QPushButton;

namespace telvora {

class MessengerContext;

// The send dialog "Peer to peer file transfer": where files go (a host name or address, typed
// or picked from the recent targets) and which files go. It can wait up to 5 s for a peer's
// address from the peer address lookup. Send hands the list to a new sending window and closes
// the dialog. One dialog at a time; the messenger's services keep it.
class frmSendFile : public QWidget {
    Q_OBJECT
public:
    // The most recent targets the box lists, and keeps.
    static constexpr int MaxRecentTargets = 21;
    static constexpr int ResolveWaitMs = 5000;

    explicit frmSendFile(MessengerContext& context, QWidget* parent = nullptr);
    ~frmSendFile() override;

    // Opens the dialog for `target` with `file` (either may be empty); `autoSend` sends at once,
    // `resolve` waits for the target's address first.
    void SendData(const QString& target, const QString& file, bool autoSend, bool resolve);
    // The awaited peer's address arrived.
    void ResolveIP(const QString& ip);

    // Starts the transfer in a new sending window (the composition root's). The paths go as they
    // are: a name may hold any character, the "|" that the file list text is joined by too.
    std::function<void(const QStringList& files, const QString& host)> startTransfer;
    // The file the member picks; empty when cancelled. By default the open-file prompt.
    std::function<QString()> chooseFile;

    QComboBox* Text1() const { return m_text1; }
    QListWidget* List1() const { return m_list1; }
    QPushButton* Command4() const { return m_command4; } // Send
    QPushButton* command(int n) const;
    const QTimer& Timer1() const { return m_timer1; }
    // The chosen files' full paths, in the order of the list.
    const QStringList& fileList() const { return m_files; }

    void Command1_Click(); // Add
    void Command2_Click(); // Remove
    void Command3_Click(); // Clear
    void Command4_Click(); // Send
    void Command5_Click(); // Abort
    void Timer1_Timer();

    // The recent targets as stored ("a|b|"): at most MaxRecentTargets, up to the first empty
    // entry.
    static QStringList recentTargets(const QString& stored);
    // The stored text after sending to `target`: a new target goes first, a known one keeps its
    // place; at most MaxRecentTargets entries are kept.
    static QString rememberTarget(const QString& stored, const QString& target);

private:
    void Form_Load();
    void updateSend();
    void unload();

    MessengerContext& m_context;
    QStringList m_files;
    QComboBox* m_text1 = nullptr;
    QListWidget* m_list1 = nullptr;
    QPushButton* m_commands[5] = {};
    QPushButton* m_command4 = nullptr;
    QTimer m_timer1;
};

} // namespace telvora
