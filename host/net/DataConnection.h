#pragma once

#include <memory>

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

class QFile;
class QTcpSocket;

namespace ardovan {

// Fetches one resource with an HTTP/1.0 GET, directly or through an HTTP, SOCKS4 or SOCKS5
// proxy, into a file, a memory buffer or piece by piece as StreamBytes events.
//
// Runs on the thread that owns it. Name resolution and the connect block that thread (for at
// most connectTimeout()); everything after is driven by the socket's signals. Every event may
// end in a handler that calls Disconnect, starts a new transfer or destroys the object, so the
// class never touches itself after an emit without checking it still stands.
class DataConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(int DownloadType READ DownloadType WRITE setDownloadType)
    Q_PROPERTY(QString Filename READ Filename WRITE setFilename)
    Q_PROPERTY(bool UseTempFile READ UseTempFile WRITE setUseTempFile)
    Q_PROPERTY(int ProxyType READ ProxyType WRITE setProxyType)
    Q_PROPERTY(QString ProxyHostname READ ProxyHostname WRITE setProxyHostname)
    Q_PROPERTY(int ProxyPort READ ProxyPort WRITE setProxyPort)
    Q_PROPERTY(QString Hostname READ Hostname WRITE setHostname)
    Q_PROPERTY(int Port READ Port WRITE setPort)
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(QString HttpUser READ HttpUser WRITE setHttpUser)
    Q_PROPERTY(QString HttpPass READ HttpPass WRITE setHttpPass)
    Q_PROPERTY(bool UseHttpAuthorization READ UseHttpAuthorization WRITE setUseHttpAuthorization)
    Q_PROPERTY(int PacketSize READ PacketSize WRITE setPacketSize)
    Q_PROPERTY(int ConnectionType READ ConnectionType WRITE setConnectionType)
    Q_PROPERTY(int ID READ ID WRITE setID)
    Q_PROPERTY(bool AllowCache READ AllowCache WRITE setAllowCache)
    Q_PROPERTY(QString ProxyUsername READ ProxyUsername WRITE setProxyUsername)
    Q_PROPERTY(QString ProxyPassword READ ProxyPassword WRITE setProxyPassword)
    Q_PROPERTY(bool ProxyUseRemoteDNS READ ProxyUseRemoteDNS WRITE setProxyUseRemoteDNS)
    Q_PROPERTY(int ProxyAuthentication READ ProxyAuthentication WRITE setProxyAuthentication)
    Q_PROPERTY(bool IsConnected READ IsConnected)
    Q_PROPERTY(qint64 ReceivedBytes READ ReceivedBytes)
    Q_PROPERTY(qint64 RealReceivedBytes READ RealReceivedBytes)
    Q_PROPERTY(qint64 MaxDownload READ MaxDownload WRITE setMaxDownload)
    Q_PROPERTY(qint64 DownloadLength READ DownloadLength)
    Q_PROPERTY(int HTTPReply READ HTTPReply)
    Q_PROPERTY(bool UseResume READ UseResume WRITE setUseResume)
    Q_PROPERTY(qint64 ResumeFrom READ ResumeFrom WRITE setResumeFrom)
    Q_PROPERTY(bool AutoRedirect READ AutoRedirect WRITE setAutoRedirect)
    Q_PROPERTY(qint64 SocketHandle READ SocketHandle)

public:
    // Failure codes passed as Reason of DownloadFailed.
    enum Failure {
        ConnectionLost = 0,
        Aborted = 1,
        NoWindow = 2, // kept for the numbering; nothing here needs a window
        SendFailed = 3,
        BadReply = 4,
        HostUnreachable = 5,
        FileFailed = 6,
        ProxyUnreachable = 7,
        ProxyRejected = 8,
        ProxyMethodRefused = 9,
        ProxyLoginRefused = 10,
        BadUrl = 11,
    };
    enum Target { ToFile = 0, ToMemory = 1, ToStream = 2 };
    enum Proxy { Direct = 0, HttpProxy = 1, Socks4 = 2, Socks5 = 3 };

    static constexpr int DefaultConnectTimeoutMs = 15000;
    // Redirects followed in a row before the reply counts as a failure.
    static constexpr int MaxRedirects = 10;
    // What the socket holds for a transfer at most; the rest waits in the system's buffers.
    static constexpr qint64 ReadBufferBytes = 256 * 1024;

    explicit DataConnection(QObject* parent = nullptr);
    ~DataConnection() override;

    int DownloadType() const { return m_downloadType; }
    void setDownloadType(int v) { m_downloadType = v; }
    QString Filename() const { return m_filename; }
    void setFilename(const QString& v) { m_filename = v; }
    bool UseTempFile() const { return m_useTempFile; }
    void setUseTempFile(bool v) { m_useTempFile = v; }
    int ProxyType() const { return m_proxyType; }
    void setProxyType(int v) { m_proxyType = v; }
    QString ProxyHostname() const { return m_proxyHostname; }
    void setProxyHostname(const QString& v) { m_proxyHostname = v; }
    int ProxyPort() const { return m_proxyPort; }
    void setProxyPort(int v) { m_proxyPort = v; }
    QString Hostname() const { return m_hostname; }
    void setHostname(const QString& v) { m_hostname = v; }
    int Port() const { return m_port; }
    void setPort(int v) { m_port = v; }
    QString URL() const { return m_url; }
    void setURL(const QString& v) { m_url = v; }
    QString HttpUser() const { return m_httpUser; }
    void setHttpUser(const QString& v) { m_httpUser = v; }
    QString HttpPass() const { return m_httpPass; }
    void setHttpPass(const QString& v) { m_httpPass = v; }
    bool UseHttpAuthorization() const { return m_useHttpAuthorization; }
    void setUseHttpAuthorization(bool v) { m_useHttpAuthorization = v; }
    int PacketSize() const { return m_packetSize; }
    void setPacketSize(int v);
    int ConnectionType() const { return m_connectionType; }
    void setConnectionType(int v) { m_connectionType = v; }
    int ID() const { return m_id; }
    void setID(int v) { m_id = v; }
    bool AllowCache() const { return m_allowCache; }
    void setAllowCache(bool v) { m_allowCache = v; }
    QString ProxyUsername() const { return m_proxyUsername; }
    void setProxyUsername(const QString& v) { m_proxyUsername = v; }
    QString ProxyPassword() const { return m_proxyPassword; }
    void setProxyPassword(const QString& v) { m_proxyPassword = v; }
    bool ProxyUseRemoteDNS() const { return m_proxyUseRemoteDns; }
    void setProxyUseRemoteDNS(bool v) { m_proxyUseRemoteDns = v; }
    int ProxyAuthentication() const { return m_proxyAuthentication; }
    void setProxyAuthentication(int v) { m_proxyAuthentication = v; }
    bool IsConnected() const { return m_isConnected; }
    qint64 ReceivedBytes() const { return m_receivedBytes; }
    qint64 RealReceivedBytes() const;
    qint64 MaxDownload() const { return m_maxDownload; }
    void setMaxDownload(qint64 v) { m_maxDownload = v; }
    qint64 DownloadLength() const { return m_downloadLength; }
    int HTTPReply() const { return m_httpReply; }
    bool UseResume() const { return m_useResume; }
    void setUseResume(bool v) { m_useResume = v; }
    qint64 ResumeFrom() const { return m_resumeFrom; }
    void setResumeFrom(qint64 v) { m_resumeFrom = v < 0 ? 0 : v; }
    bool AutoRedirect() const { return m_autoRedirect; }
    void setAutoRedirect(bool v) { m_autoRedirect = v; }
    qint64 SocketHandle() const { return m_socketHandle; }

    // How long name resolution plus connect may block before the connect counts as failed.
    int connectTimeout() const { return m_connectTimeoutMs; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }

    Q_INVOKABLE void FetchURLString(const QString& url);
    Q_INVOKABLE void FetchURL();
    Q_INVOKABLE void Disconnect();
    int GetBuffer(QByteArray& bytes) const;
    Q_INVOKABLE QString GetBufferAsString() const;
    Q_INVOKABLE int GetBufferSize() const { return int(m_bufferUsed); }
    Q_INVOKABLE void ClearBuffer();
    // Socket notifications: 1 data to read, 2 ready to send, 32 closed; anything else is ignored.
    void ProcessMessage(int event);

    Q_INVOKABLE static QString FailureToString(int reason);
    static QString ToBase64(const QString& text);
    static QString TripletToQuartet(const QByteArray& bytes, int start);
    static int ShiftLeft(int value, int places);
    static int ShiftRight(int value, int places);

Q_SIGNALS:
    void Connected(int ID);
    void Disconnected(int ID);
    void DownloadFailed(int Reason, int ID);
    void BytesReceived(qint64 ByteCount, int ID);
    void StreamBytes(qint64 ByteCount, const QByteArray& Data, int ID);
    void QuerySent(int ID);
    void ObjectMoved(const QString& Location, int ID);

private:
    enum class Step { Continue, Stop };

    void resetTransfer();
    bool openTarget();
    QTcpSocket* connectSocket(const QString& host, int port);
    void attachSocket(QTcpSocket* socket);
    void dropSocket();
    void closeFile();
    Step onWritable();
    Step onReadable();
    Step readHandshake();
    Step readBody();
    Step takePiece(const char* data, qint64 count);
    bool flushPending();
    Step sendHandshake();
    Step sendRequest();
    Step parseReplyHeader(const QByteArray& header);
    Step followRedirect(const QString& location);
    Step storeData(const char* data, qint64 count);
    Step closeTransfer(bool readRest, bool socketError);
    Step fail(int reason);
    bool sendBytes(const QByteArray& bytes);
    QByteArray buildRequest() const;
    // After a signal: the handler may have deleted us, so only the guard is looked at first.
    static bool stillRunning(const QPointer<DataConnection>& self, quint64 transfer);

    // Properties.
    int m_downloadType = ToFile;
    QString m_filename;
    bool m_useTempFile = true;
    int m_proxyType = Direct;
    QString m_proxyHostname = QStringLiteral("localhost");
    int m_proxyPort = 80;
    QString m_hostname;
    int m_port = 80;
    QString m_url;
    QString m_httpUser;
    QString m_httpPass;
    bool m_useHttpAuthorization = false;
    int m_packetSize = 1024;
    int m_connectionType = 0;
    int m_id = 0;
    bool m_allowCache = false;
    QString m_proxyUsername;
    QString m_proxyPassword;
    bool m_proxyUseRemoteDns = false;
    int m_proxyAuthentication = 0;
    bool m_isConnected = false;
    qint64 m_receivedBytes = 0;
    qint64 m_maxDownload = -1;
    qint64 m_downloadLength = -1;
    int m_httpReply = 0;
    bool m_useResume = false;
    qint64 m_resumeFrom = 0;
    bool m_autoRedirect = true;
    qint64 m_socketHandle = 0;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;

    // One transfer.
    quint64 m_transfer = 0; // bumped whenever a transfer (or a redirect leg) starts or ends
    QTcpSocket* m_socket = nullptr;
    std::unique_ptr<QFile> m_file;
    bool m_inHeader = true;
    QByteArray m_header;
    bool m_handshakeDone = false;
    int m_socksStep = 0;
    QByteArray m_handshakeReply;
    QByteArray m_buffer;
    // File bytes counted but not yet written: a stretch of the block being read.
    const char* m_pendingData = nullptr;
    qint64 m_pendingCount = 0;
    qint64 m_bufferUsed = 0;
    bool m_aborted = false;
    bool m_redirecting = false;
    bool m_closed = false;
    QString m_location;
    int m_redirects = 0;
    // Where the Basic credentials were given for; a redirect elsewhere goes without them.
    QString m_authHost;
    int m_authPort = 0;
};

} // namespace ardovan
