#pragma once

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "messenger/mail/TransferConnection.h"
#include "messenger/mail/TransferProgress.h"
#include "platform/ui/Prompts.h"

namespace telvora {

class MessengerContext;

// The sending side of the file transfer (the logic of the window frmTransferStatus): connects
// to the peer's transfer port, offers the files, and once the peer's member accepted sends them
// one after the other in the blocks the peer asks for. Abort while it runs, Retry after an
// attempt failed or was cancelled (the whole list again). The messenger's TransferInProgress is
// set while an attempt is under way.
//
// A block never carries the terminator's bytes in a way that would end its frame early (it is
// cut before them and the rest goes with the next request); a file beyond the protocol's size
// limit is refused before anything is offered.
class FileSender : public QObject, private TransferConnection::Owner {
    Q_OBJECT
public:
    // What the window shows: the progress, and whether Retry can be pressed.
    struct Display : TransferProgress {
        bool visible = false;
        bool retryEnabled = false;
    };

    static constexpr int WatchdogMs = TransferConnection::WatchdogMs;
    static constexpr int SpeedMs = TransferConnection::SpeedMs;
    static constexpr int AbortCloseMs = 5000;
    // A refused connection is tried again this many times, this far apart, before it counts.
    static constexpr int Redials = 3;
    static constexpr int RedialMs = 100;

    explicit FileSender(MessengerContext& context, QObject* parent = nullptr);
    ~FileSender() override;

    // Starts an attempt: `files` are full paths (any character a name may hold, "|" too), `host`
    // a host name or address.
    void SendList(const QStringList& files, const QString& host);
    void Command1_Click(); // Abort
    void Command2_Click(); // Retry
    // The window goes (Form_QueryUnload): the file and the connection close.
    void unload();

    const Display& display() const { return m_display; }
    bool ended() const { return m_ended; }
    bool isConnected() const;
    const QStringList& files() const { return m_files; }

    // A file the protocol cannot carry, as a message for the member; empty when all can go.
    static QString refusal(const QStringList& paths);

signals:
    void displayChanged();
    // The transfer is over (all files arrived, or 5 s after the member's abort): the window
    // unloads.
    void closeRequested();

private:
    void connectToPeer();
    void Winsock1_Connect() override;
    void handleFrame(const FileTransferFrame& frame) override;
    void StartSend(bool advance);
    void SendFile(const QString& path);
    void SendPart(qint64 position);
    void Finish();
    // The block size set now (read again only when the settings changed).
    int blockSize();
    void Winsock1_Close() override;
    void Winsock1_Error() override;
    void Timer1_Timer() override;
    void Timer3_Timer();
    // Ends the attempt after a fault (Retry offered): X to the peer when connected, the error
    // box.
    void failAttempt(const QString& description);
    void garbageArrived() override;
    void setInProgress(bool on);
    void speedMeasured(const QString& speed) override;
    void changed() { emit displayChanged(); }
    void report(const QString& text, const QString& title, platform::ui::PromptIcon icon);

    MessengerContext& m_context;
    TransferConnection m_link;
    QFile m_file;
    QByteArray m_block; // the D frame being built
    QString m_host;
    QStringList m_files;
    qint64 m_fileSize = 0;
    int m_fileIndex = 0;
    int m_blockSize = 1024;
    quint64 m_blockSizeRevision = 0; // the settings' revision m_blockSize was read at
    bool m_ended = false;
    bool m_offered = false; // the peer accepted and the first file went
    int m_redials = 0;      // refused connections tried again in this attempt
    Display m_display;
    QTimer m_timer3, m_redial;
};

} // namespace telvora
