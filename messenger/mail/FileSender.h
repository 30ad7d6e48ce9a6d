#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QElapsedTimer>
#include <QTimer>

#include "messenger/mail/FileTransferProtocol.h"
#include "platform/ui/Prompts.h"

namespace platform::net {
class TcpStream;
}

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
class FileSender : public QObject {
    Q_OBJECT
public:
    struct Display {
        bool visible = false;
        QString fileName = QStringLiteral("-");
        QString action = QStringLiteral("-");
        QString speed = QStringLiteral("Transfer speed: 0.00 bps");
        int filesMax = 0;
        int filesValue = 0;
        int bytesMax = 0;
        int bytesValue = 0;
        bool abortEnabled = true;
        bool retryEnabled = false;
    };

    static constexpr int WatchdogMs = 60000;
    static constexpr int SpeedMs = 1000;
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
    void Winsock1_Connect();
    void Winsock1_DataArrival();
    void Winsock1_Close();
    void Winsock1_Error();
    void handleFrame(const FileTransferFrame& frame);
    void StartSend(bool advance);
    void SendFile(const QString& path);
    void SendPart(qint64 position);
    void Finish();
    bool SendData(QByteArrayView frame);
    // The block size set now (read again only when the settings changed).
    int blockSize();
    void restartWatchdog();
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    // Ends the attempt after a fault (Retry offered): X to the peer when connected, the error
    // box.
    void failAttempt(const QString& description);
    void closeConnection();
    void setInProgress(bool on);
    void changed() { emit displayChanged(); }
    void report(const QString& text, const QString& title, platform::ui::PromptIcon icon);
    int scaled(int ms) const;

    MessengerContext& m_context;
    QPointer<platform::net::TcpStream> m_socket;
    FileTransferFrameReader m_reader;
    QFile m_file;
    QByteArray m_block; // the D frame being built
    QString m_host;
    QStringList m_files;
    qint64 m_fileSize = 0;
    int m_fileIndex = 0;
    int m_blockSize = 1024;
    quint64 m_blockSizeRevision = 0; // the settings' revision m_blockSize was read at
    qint64 m_speedCounter = 0;
    bool m_ended = false;
    bool m_offered = false; // the peer accepted and the first file went
    int m_redials = 0;      // refused connections tried again in this attempt
    Display m_display;
    QElapsedTimer m_lastFrame;
    QTimer m_timer1, m_timer2, m_timer3, m_redial;
};

} // namespace telvora
