#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "messenger/mail/TransferConnection.h"
#include "messenger/mail/TransferProgress.h"

class QTcpServer;
class QTemporaryFile;

namespace telvora {

class MessengerContext;

// The receiving side of the file transfer (the logic of the window frmReceiveFile). It listens
// on the transfer port for as long as the messenger runs, holds one connection at a time (and
// does not listen meanwhile), shows a peer's offer, and after the member accepts it receives
// the offered files into Received/ block by block.
//
// What a peer sends is checked before it counts: no file or data frame is honoured before the
// member accepted; an announced name keeps only its last path component, cut to what a file
// system takes (255 bytes), and never replaces an existing file or follows a link (a free name
// is chosen); data goes to a hidden partial file that takes its final name only when complete,
// so an aborted transfer leaves nothing under the final name, and a complete file that cannot
// take its name is kept under a plain one; malformed frames, files beyond the protocol's size
// limit, empty blocks while bytes remain and frames that never end close the connection with an
// error.
//
// A partial file has its name (isPartialName) from the start and is locked while it is written,
// so what a killed messenger leaves behind is found at the next load and removed; only plain
// files of that pattern that nobody holds go, and no received file is ever stored under such a
// name. An offer waits its 60 s for the member however much the peer says meanwhile.
//
// The window shows `display()` and forwards the two buttons. Boxes go through the prompts seam,
// one at a time, and only for a connection the member accepted: anyone who reaches the port can
// open and end connections, so the end of one nobody said yes to shows only as the action and
// on standard error. A port that cannot be listened on is told once, and tried again every 10 s.
class FileReceiver : public QObject, private TransferConnection::Owner {
    Q_OBJECT
public:
    enum class State {
        Stopped, // not loaded, or listening failed (retried every 10 s)
        Listening,
        AwaitingOffer, // connected, waiting up to 10 s for the offer
        Offered,       // the offer is shown
        Accepted,      // receiving the files
        Finishing,     // every file arrived: waiting for the sender to close
        Cancelled,     // the sender cancelled: waiting for it to close
        Aborting,      // the member aborted: closing 5 s later
    };

    // What the window shows: the progress, and the offer's question.
    struct Display : TransferProgress {
        bool visible = false;
        bool topMost = false;
        bool offerShown = false; // the question panel over the progress area, and Accept
        QString offerText;
        bool acceptEnabled = true;
    };

    // Times of the protocol (before the context's timer scale).
    static constexpr int WatchdogMs = TransferConnection::WatchdogMs;
    static constexpr int SpeedMs = TransferConnection::SpeedMs;
    static constexpr int AbortCloseMs = 5000;
    static constexpr int OfferWaitMs = 10000;
    static constexpr int ListenCheckMs = 10000;
    static constexpr int PeerCloseWaitMs = 5000;

    explicit FileReceiver(MessengerContext& context, QObject* parent = nullptr);
    ~FileReceiver() override;

    // Starts listening (Form_Load); a failure is retried every 10 s.
    void Form_Load();
    // Ends everything: the connection, the partial file, listening (Form_QueryUnload).
    void unload();
    // The two buttons.
    void Command2_Click(); // Accept
    void Command1_Click(); // Abort

    const Display& display() const { return m_display; }
    State state() const { return m_state; }
    bool isListening() const;
    // The port listened on (the setting, or the one the system chose for port 0).
    quint16 serverPort() const;
    // The file being received (the partial file), empty when none.
    QString partialPath() const;
    // The names the last completed files were stored under, newest last (for the member's
    // information and tests).
    const QStringList& storedNames() const { return m_stored; }

    // The name a received file is stored under, before a free one is chosen: the last path
    // component of the announced name, or a fallback name for an empty, "." or ".." component
    // or one holding control characters.
    static QString safeName(const QString& announced);
    static QString fallbackName() { return QStringLiteral("received file"); }
    // Whether `name` is one a partial file gets (".receiving-" and six letters or digits, then
    // ".part").
    static bool isPartialName(const QString& name);

signals:
    void displayChanged();
    void stateChanged(FileReceiver::State state);

private:
    void relisten();
    // Removes the partial files a receiver that was killed left in Received/.
    void removeStalePartials();
    void Winsock1_ConnectionRequest(qintptr descriptor);
    void Winsock1_Close() override;
    void Winsock1_Error() override;
    // The offer waits its time for the member from when it came: what the peer says meanwhile
    // does not keep the only connection for itself.
    bool framesRestartWatchdog() const override { return m_state != State::Offered; }
    void handleFrame(const FileTransferFrame& frame) override;
    void offer(const QByteArray& argument);
    void StartRCV(const FileTransferProtocol::FileStart& file);
    void StackData(const QByteArray& data);
    bool Finalize();
    void DeletePartialFile();
    // Ends the transfer after a fault of the peer's or of ours: X to the peer, no partial file,
    // listening again, the error box.
    void failTransfer(const QString& description);
    void garbageArrived() override;
    void Timer1_Timer() override;
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();
    void setState(State state);
    void speedMeasured(const QString& speed) override;
    void changed() { emit displayChanged(); }
    // The end of the current (or just ended) connection: a box after the current handler has
    // ended, so nothing runs nested in it, or only a note when the member never accepted it.
    void report(const QString& text, const QString& title, bool critical);
    // Listening failed: the member is told once, until listening works again.
    void listenFailed(const QString& where);

    MessengerContext& m_context;
    QTcpServer* m_server;
    TransferConnection m_link;
    std::unique_ptr<QTemporaryFile> m_file;
    QString m_fileName; // the name the current file will be stored under
    qint64 m_fileSize = 0;
    qint64 m_nextPosition = 1;
    qint32 m_fileCount = 0;
    qint32 m_filesDone = 0;
    bool m_receiving = false;
    bool m_accepted = false; // the member accepted the offer of the current connection
    bool m_listenFailTold = false;
    State m_state = State::Stopped;
    Display m_display;
    QStringList m_stored;
    QTimer m_timer3, m_timer4, m_timer5, m_closeWait;
};

} // namespace telvora
