#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ardovan {

class DataConnection;

// "Downloading information file": fetches the node list with a DataConnection and shows its
// progress. The window is modal while the transfer runs; Download returns at once and
// downloadEnded() tells when the transfer is over, so no event loop waits inside a caller.
class nodecheckForm2 : public QDialog {
    Q_OBJECT
public:
    explicit nodecheckForm2(QWidget* parent = nullptr);
    ~nodecheckForm2() override;

    // Downloads `URL` into `Filename` (through Filename + ".part", renamed over it only when
    // the download is whole). downloadEnded() follows, also when the download fails at once.
    void Download(const QString& Filename, const QString& URL);
    bool isDownloading() const { return m_running; }

    // The last download ended in failure.
    bool ErrorRun = false;

    DataConnection* RemoteFile() const;

    QLabel* Label1;
    QLabel* Label2; // progress text
    QLabel* Label3; // percentage
    QProgressBar* ProgressBar1;
    QPushButton* Command1; // Cancel
    QLabel* Image1;

Q_SIGNALS:
    void downloadEnded(bool failed);

public Q_SLOTS:
    void Command1_Click();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RemoteFile_BytesReceived(qint64 ByteCount, int ID);
    void RemoteFile_Disconnected(int ID);
    void RemoteFile_DownloadFailed(int Why, int ID);
    // Ends the transfer: the window hides, the connection goes, what failed is said.
    void end(bool failed, int reason);
    void releaseRemoteFile();

    QPointer<DataConnection> m_remoteFile;
    QString m_filename;
    bool m_running = false;
    quint64 m_download = 0;
    bool m_lengthNotAnnounced = false;
};

} // namespace ardovan
