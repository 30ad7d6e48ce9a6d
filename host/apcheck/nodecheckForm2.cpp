/*
 * Downloads the node list into a .part file through a DataConnection and shows the progress.
 * Download resets the state, shows the box, then configures and starts the connection.
 * BytesReceived updates the bar and the percentage, and Disconnected checks that the body is whole
 * and commits the file. Failure reports and Cancel all go through end, which acts once per
 * download: it discards the partial file on failure, hides the box, releases the connection, shows
 * any error and emits downloadEnded.
 */
#include "host/apcheck/nodecheckForm2.h"

#include "host/apcheck/NodeListDownload.h"
#include "host/net/DataConnection.h"
#include "host/net/mdlDataConnection.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace ardovan {

using platform::ui::PromptButtons;
using platform::ui::PromptIcon;
using platform::ui::Prompts;

// The title hint without a close hint keeps a title bar but no close button. Together with the
// empty reject, this leaves Cancel as the only way out.
nodecheckForm2::nodecheckForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(QStringLiteral("Downloading information file"));

    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32));
    Label1 = new QLabel(QStringLiteral("Downloading server information file from server..."), this);
    Label2 = new QLabel(QStringLiteral("Initializing..."), this);
    // The progress text carries the node-list address, which is a setting.
    Label2->setTextFormat(Qt::PlainText);
    Label3 = new QLabel(QStringLiteral("0 %"), this);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Command1 = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(Command1, &QPushButton::clicked, this, &nodecheckForm2::Command1_Click);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(Label1);
    auto* progressLine = new QHBoxLayout;
    progressLine->addWidget(Label2, 1);
    progressLine->addWidget(Label3);
    texts->addLayout(progressLine);
    texts->addWidget(ProgressBar1);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    setFixedSize(420, sizeHint().height());
}

nodecheckForm2::~nodecheckForm2() {
    // Unloaded while a transfer runs: nothing of it may stay behind or be reported.
    releaseRemoteFile();
}

DataConnection* nodecheckForm2::RemoteFile() const {
    return m_remoteFile;
}

// m_remoteFile is cleared first, so code reached during teardown sees no connection. Disconnecting
// this object's slots stops late reports. With no parent, the dialog will not delete the
// connection again, and deleteLater waits until control leaves its signal. The .part file goes
// only if the transfer was still connected.
void nodecheckForm2::releaseRemoteFile() {
    if (!m_remoteFile)
        return;
    DataConnection* c = m_remoteFile;
    m_remoteFile = nullptr;
    disconnect(c, nullptr, this, nullptr);
    const bool wasRunning = c->IsConnected();
    // We may be inside one of its signals.
    c->setParent(nullptr);
    c->deleteLater();
    if (wasRunning)
        NodeListDownload::discard(m_filename);
    mdlDataConnection::StopWinsock();
}

void nodecheckForm2::Download(const QString& Filename, const QString& URL) {
    releaseRemoteFile();
    ErrorRun = false;
    m_lengthNotAnnounced = false;
    m_filename = Filename;
    m_running = true;
    // Each call gets a new number, so a Download that ended during its own connect and was
    // followed by another is detected below.
    const quint64 download = ++m_download;
    Label2->setText(QStringLiteral("Initializing..."));
    Label3->setText(QStringLiteral("0 %"));
    ProgressBar1->setValue(0);
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
    show();
    QString description;
    mdlDataConnection::StartWinsock(description);

    auto* file = new DataConnection(this);
    m_remoteFile = file;
    connect(file, &DataConnection::BytesReceived, this, &nodecheckForm2::RemoteFile_BytesReceived);
    connect(file, &DataConnection::Disconnected, this, &nodecheckForm2::RemoteFile_Disconnected);
    connect(file, &DataConnection::DownloadFailed, this,
            &nodecheckForm2::RemoteFile_DownloadFailed);

    file->setDownloadType(DataConnection::ToFile);
    // Writes straight into the .part path next to Filename, not a temp file, with no proxy or
    // cache.
    file->setFilename(NodeListDownload::partPath(Filename));
    file->setUseTempFile(false);
    file->setProxyType(DataConnection::Direct);
    file->setProxyHostname(QString());
    file->setProxyPort(0);
    file->setProxyUsername(QString());
    file->setProxyPassword(QString());
    file->setProxyUseRemoteDNS(false);
    file->setAutoRedirect(true);
    file->setAllowCache(false);
    file->setUseResume(false);
    file->Disconnect();
    file->setHttpUser(QString());
    file->setHttpPass(QString());
    file->setUseHttpAuthorization(true);
    file->setResumeFrom(0);
    file->setUseResume(true);
    file->setPacketSize(10000);
    // FetchURLString may run handlers that end the download and delete this dialog; the QPointer
    // tells whether it still exists.
    const QPointer<nodecheckForm2> self(this);
    file->FetchURLString(URL);
    if (!self)
        return;
    file->setMaxDownload(-1);

    // Only a download that is still current switches to the connecting text. Hiding and reshowing
    // is needed for a modality change to take effect on a visible window.
    if (!m_running || download != m_download)
        return; // ended during the connect; the box has been shown
    ProgressBar1->setValue(0);
    Label2->setText(QStringLiteral("Connecting to ") + URL + QStringLiteral("..."));
    hide();
    setWindowModality(Qt::ApplicationModal);
    show();
}

// A negative length means the server announced none, so nothing is shown. A length of 0 skips the
// bar. For 2500 of 10000 bytes the bar shows 25, clamped to 0..100.
void nodecheckForm2::RemoteFile_BytesReceived(qint64 ByteCount, int) {
    if (!m_remoteFile)
        return;
    const qint64 length = m_remoteFile->DownloadLength();
    if (length < 0) {
        m_lengthNotAnnounced = true;
        return;
    }
    if (length > 0)
        ProgressBar1->setValue(int(qBound(qint64(0), ByteCount * 100 / length, qint64(100))));
    Label3->setText(NodeListDownload::percentText(ByteCount, length));
    Label2->setText(QStringLiteral("Download in progress..."));
}

// The text reads "Done" even after a failure. Nothing more happens once end has run or the
// connection is gone; only a whole body that commits ends with success.
void nodecheckForm2::RemoteFile_Disconnected(int) {
    Label2->setText(QStringLiteral("Done"));
    if (ErrorRun || !m_remoteFile)
        return;
    const int reply = m_remoteFile->HTTPReply();
    if (!NodeListDownload::isWhole(reply, m_remoteFile->DownloadLength(),
                                   m_remoteFile->ReceivedBytes())) {
        // A reply that is no 200 never gets this far; what is left is a body that never came.
        end(true, reply == 200 ? DataConnection::ConnectionLost : DataConnection::BadReply);
        return;
    }
    if (!NodeListDownload::commit(m_filename)) {
        end(true, DataConnection::FileFailed);
        return;
    }
    end(false, -1);
}

void nodecheckForm2::RemoteFile_DownloadFailed(int Why, int) {
    end(true, Why);
}

// The m_running guard lets the first of Disconnected, DownloadFailed or Cancel win. The message
// box is parented to the owner because this box is already hidden. If the box was deleted while
// the message was open, no signal is sent.
void nodecheckForm2::end(bool failed, int reason) {
    if (!m_running)
        return;
    m_running = false;
    if (failed) {
        ErrorRun = true;
        NodeListDownload::discard(m_filename);
    }
    hide();
    setWindowModality(Qt::NonModal);
    releaseRemoteFile();
    const QPointer<nodecheckForm2> self(this);
    if (failed) {
        Prompts::message(NodeListDownload::failureMessage(reason), QStringLiteral("Error"),
                         PromptIcon::Critical, PromptButtons::Ok, parentWidget());
        if (!self)
            return;
    }
    Q_EMIT downloadEnded(failed);
}

// With a live connection, Cancel only disconnects and the connection's report ends the download;
// without one, it ends as Aborted.
void nodecheckForm2::Command1_Click() {
    if (!m_running)
        return;
    if (m_remoteFile && m_remoteFile->IsConnected())
        m_remoteFile->Disconnect(); // reported as failure 1
    else
        end(true, DataConnection::Aborted);
}

void nodecheckForm2::reject() {
    // No control box: only Cancel ends a download.
}

// While running, the close is refused and turned into Cancel, so the window closes only after the
// transfer has ended.
void nodecheckForm2::closeEvent(QCloseEvent* event) {
    if (m_running) {
        event->ignore();
        Command1_Click();
        return;
    }
    releaseRemoteFile();
    QDialog::closeEvent(event);
}

} // namespace ardovan
