#include "host/net/DataConnection.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/SocksTestProxy.h"
#include "tests/support/StalledListener.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

using ardovan::DataConnection;
using testsupport::HttpRequest;
using testsupport::HttpScript;
using testsupport::HttpTestServer;
using testsupport::SocksTestProxy;

namespace {

// Everything a connection reported, in order.
struct Events {
    explicit Events(DataConnection* c) {
        QObject::connect(c, &DataConnection::Connected, [this](int) { log << "Connected"; });
        QObject::connect(c, &DataConnection::QuerySent, [this](int) { log << "QuerySent"; });
        QObject::connect(c, &DataConnection::BytesReceived,
                         [this](qint64 n, int) { lastCount = n, ++pieces; });
        QObject::connect(c, &DataConnection::StreamBytes,
                         [this](qint64, const QByteArray& d, int) { streamed += d; });
        QObject::connect(c, &DataConnection::ObjectMoved,
                         [this](const QString& l, int) { log << "Moved " + l; });
        QObject::connect(c, &DataConnection::Disconnected, [this](int) {
            log << "Disconnected";
            finish();
        });
        QObject::connect(c, &DataConnection::DownloadFailed, [this](int why, int) {
            log << QStringLiteral("Failed %1").arg(why);
            failure = why;
            finish();
        });
    }
    // Runs the event loop until the transfer has ended (or the bound has passed).
    bool wait(int ms = 5000) {
        if (done)
            return true;
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
        return done;
    }
    void finish() {
        done = true;
        if (m_loop)
            m_loop->quit();
    }
    QStringList log;
    QByteArray streamed;
    qint64 lastCount = -1;
    int pieces = 0;
    int failure = -1;
    bool done = false;
    QEventLoop* m_loop = nullptr;
};

class DataConnectionTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QByteArray read(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void write(const QString& path, const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A connection that stores into `target` (no temporary file).
    void toFile(DataConnection& c, const QString& target) const {
        c.setUseTempFile(false);
        c.setFilename(target);
    }

    QTemporaryDir m_dir;
    HttpTestServer m_server;
};

QByteArray body(int size) {
    return HttpTestServer::pattern(0, size);
}

TEST_F(DataConnectionTest, UrlsItCannotUseFailWithElevenAndOpenNoSocket) {
    const QString port = QString::number(m_server.port());
    const QStringList bad = {
        QStringLiteral("ftp://127.0.0.1:%1/x").arg(port),
        QStringLiteral("127.0.0.1:%1/x").arg(port),
        QStringLiteral("http:///x"),
        QStringLiteral("http://:%1/x").arg(port),
        QStringLiteral("http://127.0.0.1:0/x"),
        QStringLiteral("http://127.0.0.1:-5/x"),
        QStringLiteral("http://127.0.0.1:x%1/").arg(port),
        QStringLiteral("http://127.0.0.1:%1/a\r\nX-Injected: 1").arg(port),
    };
    for (const QString& url : bad) {
        SCOPED_TRACE(url.toStdString());
        DataConnection c;
        c.setDownloadType(DataConnection::ToMemory);
        Events e(&c);
        c.FetchURLString(url);
        EXPECT_EQ(e.log, QStringList{QStringLiteral("Failed 11")});
        EXPECT_FALSE(c.IsConnected());
        EXPECT_EQ(c.SocketHandle(), 0);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.connectionCount(), 0);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(DataConnectionTest, RequestCarriesTheWholeUrlAndTheLinesInTheirOrder) {
    m_server.setDefault(HttpScript::reply(200, "ok"));
    struct Case {
        const char* name;
        std::function<void(DataConnection&)> setUp;
        QByteArray extra; // the lines between Host and the blank line
    };
    const std::vector<Case> cases = {
        {"plain", [](DataConnection&) {}, "Pragma: no-cache\r\nCache-Control: no-cache\r\n"},
        {"cache allowed, resumed, with credentials",
         [](DataConnection& c) {
             c.setAllowCache(true);
             c.setUseResume(true);
             c.setResumeFrom(500);
             c.setUseHttpAuthorization(true);
             c.setHttpUser(QStringLiteral("Aladdin"));
             c.setHttpPass(QStringLiteral("open sesame"));
         },
         "Range: bytes=500-\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"},
        {"resume from 0 asks for no range",
         [](DataConnection& c) {
             c.setAllowCache(true);
             c.setUseResume(true);
             c.setResumeFrom(0);
         },
         ""},
        {"authorization without credentials is not sent",
         [](DataConnection& c) {
             c.setAllowCache(true);
             c.setUseHttpAuthorization(true);
         },
         ""},
        {"credentials without the switch are not sent",
         [](DataConnection& c) {
             c.setAllowCache(true);
             c.setHttpUser(QStringLiteral("u"));
         },
         ""},
    };
    const QString url = m_server.url(QStringLiteral("/dir/file.php?x=1&y=2"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_server.clearRequests();
        DataConnection c;
        c.setDownloadType(DataConnection::ToMemory);
        k.setUp(c);
        Events e(&c);
        c.FetchURLString(url);
        ASSERT_TRUE(e.wait());
        EXPECT_EQ(e.log, (QStringList{QStringLiteral("Connected"), QStringLiteral("QuerySent"),
                                      QStringLiteral("Disconnected")}));
        EXPECT_EQ(c.Hostname(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(c.Port(), m_server.port());
        ASSERT_EQ(m_server.requests().size(), 1);
        EXPECT_EQ(m_server.requests()[0].raw, "GET " + url.toUtf8() +
                                                  " HTTP/1.0\r\nAccept: */*\r\nUser-Agent: Brixel "
                                                  "Download Class\r\nHost: 127.0.0.1\r\n" +
                                                  k.extra + "\r\n");
        EXPECT_EQ(c.GetBufferAsString(), QStringLiteral("ok"));
    }
}

TEST_F(DataConnectionTest, HttpProxyGetsTheAbsoluteUrlAndKeepAliveLine) {
    HttpTestServer proxy;
    proxy.setDefault(HttpScript::reply(200, "via proxy"));
    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    c.setProxyType(DataConnection::HttpProxy);
    c.setProxyHostname(QStringLiteral("127.0.0.1"));
    c.setProxyPort(proxy.port());
    c.setAllowCache(true);
    Events e(&c);
    c.FetchURLString(QStringLiteral("http://nodes.example.invalid:8080/aprssdata.php"));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.failure, -1);
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests()[0].raw,
              "GET http://nodes.example.invalid:8080/aprssdata.php HTTP/1.0\r\nAccept: */*\r\n"
              "User-Agent: Brixel Download Class\r\nHost: nodes.example.invalid\r\n"
              "Proxy-Connection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(c.GetBufferAsString(), QStringLiteral("via proxy"));
}

TEST_F(DataConnectionTest, ResumeJoinsA206AndStartsOverOnA200) {
    const QByteArray old = QByteArray(500, 'o') + QByteArray(700, 'x'); // longer than the result
    const QByteArray tail = body(300);

    // 206: the rest is written behind byte 500.
    write(file("partial"), old);
    m_server.route("/f", HttpScript::reply(206, tail));
    DataConnection c;
    toFile(c, file("partial"));
    c.setUseResume(true);
    c.setResumeFrom(500);
    Events e(&c);
    QList<qint64> counts;
    QObject::connect(&c, &DataConnection::BytesReceived, [&](qint64 n, int) { counts << n; });
    c.FetchURLString(m_server.url(QStringLiteral("/f")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log.last(), QStringLiteral("Disconnected"));
    EXPECT_EQ(c.HTTPReply(), 206);
    EXPECT_EQ(c.DownloadLength(), 800);
    EXPECT_EQ(c.ReceivedBytes(), 800);
    EXPECT_EQ(c.RealReceivedBytes(), 300);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_GT(counts.first(), 500);
    EXPECT_EQ(read(file("partial")).left(800), old.left(500) + tail);

    // 200 to the same request: the whole resource, and nothing of the old file stays.
    write(file("partial"), old);
    m_server.route("/f", HttpScript::reply(200, tail));
    DataConnection again;
    toFile(again, file("partial"));
    again.setUseResume(true);
    again.setResumeFrom(500);
    Events e2(&again);
    again.FetchURLString(m_server.url(QStringLiteral("/f")));
    ASSERT_TRUE(e2.wait());
    EXPECT_EQ(e2.log.last(), QStringLiteral("Disconnected"));
    EXPECT_EQ(again.DownloadLength(), 300);
    EXPECT_FALSE(again.UseResume());
    EXPECT_EQ(read(file("partial")), tail);
}

TEST_F(DataConnectionTest, LengthCapAndShortBodies) {
    const QByteArray full = body(1000);
    const QByteArray head = HttpScript::header(200, {{"Content-Length", "1000"}});
    struct Case {
        const char* name;
        HttpScript script;
        qint64 maxDownload;
        QString outcome;
        QByteArray stored;
    };
    const std::vector<Case> cases = {
        {"complete", HttpScript::raw(head + full), -1, QStringLiteral("Disconnected"), full},
        {"closed at 900", HttpScript::raw(head + full.left(900)), -1, QStringLiteral("Failed 0"),
         full.left(900)},
        {"reset at 900", HttpScript().send(head + full.left(900)).pause(20).reset(), -1,
         QStringLiteral("Failed 0"), full.left(900)},
        {"cap of 500", HttpScript::raw(head + full), 500, QStringLiteral("Disconnected"),
         full.left(500)},
        {"cap of 500 while the peer keeps sending",
         HttpScript().send(head + full.left(600)).pause(30).send(full.mid(600)).hold(), 500,
         QStringLiteral("Disconnected"), full.left(500)},
        {"no length announced", HttpScript::raw(HttpScript::header(200) + full), -1,
         QStringLiteral("Disconnected"), full},
        {"closed before the end of the header",
         HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n"), -1,
         QStringLiteral("Failed 0"), ""},
        {"closed without a byte", HttpScript().close(), -1, QStringLiteral("Failed 0"), ""},
        {"404 stores nothing", HttpScript::reply(404, "missing page"), -1,
         QStringLiteral("Failed 4"), ""},
        {"status line without a reason phrase",
         HttpScript::raw("HTTP/1.0 200\r\nContent-Length: 3\r\n\r\nabc"), -1,
         QStringLiteral("Disconnected"), "abc"},
        {"unreadable status line", HttpScript::raw("garbage\r\n\r\nabc"), -1,
         QStringLiteral("Failed 4"), ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_server.route("/f", k.script);
        DataConnection c;
        toFile(c, file("out"));
        c.setMaxDownload(k.maxDownload);
        Events e(&c);
        c.FetchURLString(m_server.url(QStringLiteral("/f")));
        ASSERT_TRUE(e.wait());
        EXPECT_EQ(e.log.last(), k.outcome);
        EXPECT_EQ(e.log.count(k.outcome), 1);
        EXPECT_EQ(read(file("out")), k.stored);
        EXPECT_EQ(c.ReceivedBytes(), k.stored.size());
        EXPECT_FALSE(c.IsConnected());
        EXPECT_EQ(c.SocketHandle(), -1);
    }
}

TEST_F(DataConnectionTest, HeaderSplitAtItsBlankLineIsFound) {
    const QByteArray head = HttpScript::header(200, {{"Content-Length", "40"}});
    const QByteArray content = body(40);
    // Split by the server (the client sees the first part alone) and by the client's own
    // packet size (the blank line's two halves land in two receives).
    const HttpScript split =
        HttpScript().send(head.left(head.size() - 2)).pause(50).send(head.right(2) + content);
    for (int packet : {1024, int(head.size() - 2), 3}) {
        SCOPED_TRACE(packet);
        m_server.route("/f", packet == 1024 ? split : HttpScript::raw(head + content));
        DataConnection c;
        c.setDownloadType(DataConnection::ToMemory);
        c.setPacketSize(packet);
        Events e(&c);
        c.FetchURLString(m_server.url(QStringLiteral("/f")));
        ASSERT_TRUE(e.wait());
        EXPECT_EQ(e.log.last(), QStringLiteral("Disconnected"));
        QByteArray got;
        EXPECT_EQ(c.GetBuffer(got), 40);
        EXPECT_EQ(got, content);
        EXPECT_EQ(c.DownloadLength(), 40);
    }
}

TEST_F(DataConnectionTest, MemoryAndStreamTargetsGetTheBody) {
    const QByteArray content = body(100000);
    m_server.route("/big", HttpScript().send(HttpScript::header(200)).sendPattern(100000));

    DataConnection memory;
    memory.setDownloadType(DataConnection::ToMemory);
    Events e(&memory);
    memory.FetchURLString(m_server.url(QStringLiteral("/big")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log.last(), QStringLiteral("Disconnected"));
    EXPECT_EQ(memory.GetBufferSize(), 100000);
    QByteArray got;
    memory.GetBuffer(got);
    EXPECT_EQ(got, content);
    EXPECT_EQ(e.lastCount, 100000);
    memory.ClearBuffer();
    EXPECT_EQ(memory.GetBuffer(got), 0);
    EXPECT_EQ(memory.GetBufferAsString(), QString());

    DataConnection stream;
    stream.setDownloadType(DataConnection::ToStream);
    Events s(&stream);
    stream.FetchURLString(m_server.url(QStringLiteral("/big")));
    ASSERT_TRUE(s.wait());
    EXPECT_EQ(s.streamed, content);
    EXPECT_EQ(stream.GetBufferSize(), 0);
}

TEST_F(DataConnectionTest, TemporaryFileIsFreshAndPrivate) {
    m_server.route("/f", HttpScript::reply(200, "temp body"));
    DataConnection c;
    c.setFilename(QStringLiteral("ignored"));
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/f")));
    ASSERT_TRUE(e.wait());
    const QFileInfo info(c.Filename());
    EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{8}\\.tmp$"))
                    .match(info.fileName())
                    .hasMatch())
        << info.fileName().toStdString();
    EXPECT_EQ(read(c.Filename()), "temp body");
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const QString first = c.Filename();
    c.FetchURLString(m_server.url(QStringLiteral("/f")));
    EXPECT_NE(c.Filename(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.IsConnected(); }, 5000));
    QFile::remove(first);
    QFile::remove(c.Filename());
}

TEST_F(DataConnectionTest, TargetFileThatCannotBeCreatedFailsWithSix) {
    DataConnection c;
    toFile(c, file("no/such/folder/out"));
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/f")));
    EXPECT_EQ(e.log, QStringList{QStringLiteral("Failed 6")});
    QCoreApplication::processEvents();
    EXPECT_EQ(m_server.connectionCount(), 0);
}

TEST_F(DataConnectionTest, RedirectsGoToTheNamedHostWithoutForeignCredentials) {
    HttpTestServer other;
    other.route("/moved", HttpScript::reply(200, "moved body"));
    m_server.route("/old", HttpScript::redirect(other.url(QStringLiteral("/moved")), 301));
    m_server.route("/local", HttpScript::redirect(QStringLiteral("/here")));
    m_server.route("/here", HttpScript::reply(200, "same host body"));

    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    c.setUseHttpAuthorization(true);
    c.setHttpUser(QStringLiteral("user"));
    c.setHttpPass(QStringLiteral("secret"));
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/old")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log, (QStringList{QStringLiteral("Connected"), QStringLiteral("QuerySent"),
                                  QStringLiteral("QuerySent"), QStringLiteral("Disconnected")}));
    EXPECT_EQ(c.GetBufferAsString(), QStringLiteral("moved body"));
    ASSERT_EQ(m_server.requests().size(), 1);
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_TRUE(m_server.requests()[0].hasHeader("Authorization"));
    EXPECT_FALSE(other.requests()[0].hasHeader("Authorization"));
    EXPECT_EQ(other.requests()[0].target, other.url(QStringLiteral("/moved")).toUtf8());
    EXPECT_EQ(c.Port(), other.port());

    // A path on the same host keeps host, port and credentials.
    m_server.clearRequests();
    Events e2(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/local")));
    ASSERT_TRUE(e2.wait());
    EXPECT_EQ(c.GetBufferAsString(), QStringLiteral("same host body"));
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests()[1].target, "/here");
    EXPECT_TRUE(m_server.requests()[1].hasHeader("Authorization"));
}

TEST_F(DataConnectionTest, RedirectLoopStopsAfterTenFollowed) {
    m_server.route("/loop", HttpScript::redirect(QStringLiteral("/loop")));
    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/loop")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log.last(), QStringLiteral("Failed 4"));
    EXPECT_EQ(m_server.requests().size(), 1 + DataConnection::MaxRedirects);
    EXPECT_EQ(c.HTTPReply(), 302);

    // A redirect it cannot follow (another scheme) fails the same way.
    m_server.route("/tls", HttpScript::redirect(QStringLiteral("https://127.0.0.1/x")));
    Events e2(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/tls")));
    ASSERT_TRUE(e2.wait());
    EXPECT_EQ(e2.log.last(), QStringLiteral("Failed 4"));
}

TEST_F(DataConnectionTest, AFailedRedirectLegLeavesTheNextTransferWhole) {
    quint16 closedPort;
    {
        HttpTestServer gone;
        closedPort = gone.port();
    }
    m_server.route("/gone",
                   HttpScript::redirect(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)));
    m_server.route("/ok", HttpScript::reply(200, "fresh"));
    DataConnection c;
    toFile(c, file("out"));
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/gone")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log.last(), QStringLiteral("Failed 5"));

    // The caller's next transfer on the same object is a fresh one: Connected, file opened.
    Events e2(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/ok")));
    ASSERT_TRUE(e2.wait());
    EXPECT_EQ(e2.log, (QStringList{QStringLiteral("Connected"), QStringLiteral("QuerySent"),
                                   QStringLiteral("Disconnected")}));
    EXPECT_EQ(read(file("out")), "fresh");
}

TEST_F(DataConnectionTest, ARelativeLocationWithAUrlInItsQueryStaysOnTheHost) {
    m_server.route("/login", HttpScript::redirect(QStringLiteral("/next?to=http://10.0.0.1/")));
    m_server.route("/next?to=http://10.0.0.1/", HttpScript::reply(200, "next"));
    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/login")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log.last(), QStringLiteral("Disconnected"));
    EXPECT_EQ(c.GetBufferAsString(), QStringLiteral("next"));
    ASSERT_EQ(m_server.requests().size(), 2);
    EXPECT_EQ(m_server.requests()[1].target, "/next?to=http://10.0.0.1/");
}

TEST_F(DataConnectionTest, WithoutAutoRedirectTheMoveIsAnnounced) {
    m_server.route("/old",
                   HttpScript::raw(HttpScript::header(302, {{"Location", " /new "}}) + "see /new"));
    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    c.setAutoRedirect(false);
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/old")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log, (QStringList{QStringLiteral("Connected"), QStringLiteral("QuerySent"),
                                  QStringLiteral("Moved /new"), QStringLiteral("Disconnected")}));
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(DataConnectionTest, DisconnectDuringTheBodyReportsAnAbortOnly) {
    m_server.route("/slow",
                   HttpScript()
                       .send(HttpScript::header(200, {{"Content-Length", "1000"}}) + body(100))
                       .hold());
    DataConnection c;
    toFile(c, file("out"));
    Events e(&c);
    QObject::connect(&c, &DataConnection::BytesReceived, &c, [&c](qint64, int) { c.Disconnect(); });
    c.FetchURLString(m_server.url(QStringLiteral("/slow")));
    ASSERT_TRUE(e.wait());
    QCoreApplication::processEvents();
    EXPECT_EQ(e.log, (QStringList{QStringLiteral("Connected"), QStringLiteral("QuerySent"),
                                  QStringLiteral("Failed 1")}));
    EXPECT_EQ(c.SocketHandle(), 0);
    EXPECT_FALSE(c.IsConnected());
    c.Disconnect(); // nothing when not connected
    EXPECT_EQ(e.log.size(), 3);
}

// The socket is read and the file written in large blocks, yet every piece of PacketSize is
// reported on its own, and a transfer ended from a handler leaves exactly the counted bytes.
TEST_F(DataConnectionTest, PiecesAreReportedOneByOneAndTheFileHoldsWhatWasCounted) {
    const QByteArray content = body(5000);
    m_server.route("/f", HttpScript::reply(200, content));
    enum class End { Complete, DisconnectAt300, DestroyAt300 };
    for (End end : {End::Complete, End::DisconnectAt300, End::DestroyAt300}) {
        SCOPED_TRACE(int(end));
        auto* c = new DataConnection;
        QPointer<DataConnection> watch(c);
        toFile(*c, file("out"));
        c->setPacketSize(100);
        QList<qint64> counts;
        bool ended = false;
        QObject::connect(c, &DataConnection::BytesReceived, [&, c](qint64 n, int) {
            counts << n;
            if (n >= 300 && end == End::DisconnectAt300)
                c->Disconnect();
            else if (n >= 300 && end == End::DestroyAt300)
                delete c;
        });
        QObject::connect(c, &DataConnection::Disconnected, [&](int) { ended = true; });
        QObject::connect(c, &DataConnection::DownloadFailed, [&](int, int) { ended = true; });
        c->FetchURLString(m_server.url(QStringLiteral("/f")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended || watch.isNull(); }, 5000));
        // No piece is larger than PacketSize (a socket read may end in a shorter one).
        ASSERT_FALSE(counts.isEmpty());
        for (int i = 1; i < counts.size(); ++i) {
            EXPECT_GT(counts[i] - counts[i - 1], 0);
            EXPECT_LE(counts[i] - counts[i - 1], 100);
        }
        if (end == End::Complete)
            EXPECT_EQ(counts.last(), 5000);
        else
            EXPECT_LT(counts.last(), 400);
        EXPECT_EQ(read(file("out")), content.left(counts.last()));
        delete watch.data();
    }
}

// A peer far ahead of a slow reader waits in the system's buffers: the connection never takes
// more than ReadBufferBytes off the socket at once, so its own memory stays bounded. With
// pieces larger than any read, each piece is one read off the socket.
TEST_F(DataConnectionTest, AReaderThatFallsBehindTakesABoundedReadAtATime) {
    constexpr qint64 Size = 8 * 1024 * 1024;
    constexpr int Ahead = int(2 * DataConnection::ReadBufferBytes);
    m_server.route("/big", HttpScript().send(HttpScript::header(200)).send(body(Size)).close());
    DataConnection c;
    toFile(c, file("big"));
    c.setPacketSize(int(Size));
    Events events(&c);
    qint64 previous = 0;
    qint64 largestRead = 0;
    int queued = 0;
    bool stalled = false;
    QObject::connect(&c, &DataConnection::BytesReceived, [&](qint64 n, int) {
        largestRead = qMax(largestRead, n - previous);
        previous = n;
        if (stalled)
            return;
        stalled = true;
        // Once, the reader stalls until the system holds a good stretch for it.
        const auto* socket = c.findChild<QTcpSocket*>();
        ASSERT_NE(socket, nullptr);
        QDeadlineTimer bound(5000);
        while (queued < Ahead && !bound.hasExpired()) {
            if (::ioctl(int(socket->socketDescriptor()), FIONREAD, &queued) != 0)
                break;
            QThread::msleep(1);
        }
    });
    c.FetchURLString(m_server.url(QStringLiteral("/big")));
    ASSERT_TRUE(events.wait(20000));
    EXPECT_EQ(events.log.last(), QStringLiteral("Disconnected"));
    EXPECT_EQ(QFileInfo(file("big")).size(), Size);
    ASSERT_GE(queued, Ahead) << "the peer never got ahead of the reader";
    EXPECT_LE(largestRead, DataConnection::ReadBufferBytes);
}

TEST_F(DataConnectionTest, AHandlerMayDestroyTheConnection) {
    m_server.route("/f", HttpScript::reply(200, body(5000)));
    m_server.route("/404", HttpScript::reply(404, body(5000)));
    m_server.route("/moved", HttpScript::raw(HttpScript::header(302, {{"Location", "/f"}})));
    const auto run = [&](const char* path, auto connectSignal) {
        auto* c = new DataConnection;
        c->setDownloadType(DataConnection::ToMemory);
        c->setPacketSize(100);
        QPointer<DataConnection> watch(c);
        connectSignal(c);
        c->FetchURLString(m_server.url(QString::fromLatin1(path)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 5000)) << path;
        QTest::qWait(20); // let any late socket notification arrive
    };
    run("/f", [](DataConnection* c) {
        QObject::connect(c, &DataConnection::BytesReceived, [c](qint64, int) { delete c; });
    });
    run("/f", [](DataConnection* c) {
        QObject::connect(c, &DataConnection::QuerySent, [c](int) { delete c; });
    });
    run("/f", [](DataConnection* c) {
        QObject::connect(c, &DataConnection::Connected, [c](int) { delete c; });
    });
    run("/404", [](DataConnection* c) {
        QObject::connect(c, &DataConnection::DownloadFailed, [c](int, int) { delete c; });
    });
    run("/f", [](DataConnection* c) {
        QObject::connect(c, &DataConnection::Disconnected, [c](int) { delete c; });
    });
    run("/f", [](DataConnection* c) {
        c->setDownloadType(DataConnection::ToStream);
        QObject::connect(c, &DataConnection::StreamBytes,
                         [c](qint64, const QByteArray&, int) { delete c; });
    });
    run("/moved", [](DataConnection* c) {
        c->setAutoRedirect(false);
        QObject::connect(c, &DataConnection::ObjectMoved, [c](const QString&, int) { delete c; });
    });
}

TEST_F(DataConnectionTest, ConnectFailuresNameHostOrProxy) {
    quint16 closedPort;
    {
        HttpTestServer gone;
        closedPort = gone.port();
    }
    DataConnection direct;
    direct.setDownloadType(DataConnection::ToMemory);
    Events d(&direct);
    direct.FetchURLString(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    EXPECT_EQ(d.log, QStringList{QStringLiteral("Failed 5")});

    DataConnection proxied;
    proxied.setDownloadType(DataConnection::ToMemory);
    proxied.setProxyType(DataConnection::Socks5);
    proxied.setProxyHostname(QStringLiteral("127.0.0.1"));
    proxied.setProxyPort(closedPort);
    Events p(&proxied);
    proxied.FetchURLString(m_server.url());
    EXPECT_EQ(p.log, QStringList{QStringLiteral("Failed 7")});
}

TEST_F(DataConnectionTest, AConnectThatHangsGivesUpAfterTheTimeOut) {
    testsupport::StalledListener stalled;
    ASSERT_TRUE(stalled.isStalled());
    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    c.setConnectTimeout(150);
    Events e(&c);
    c.FetchURLString(QStringLiteral("http://127.0.0.1:%1/").arg(stalled.port()));
    EXPECT_EQ(e.log, QStringList{QStringLiteral("Failed 5")});
    EXPECT_FALSE(c.IsConnected());
}

TEST_F(DataConnectionTest, Socks4RelaysAndReportsARefusal) {
    m_server.route("/f", HttpScript::reply(200, "through socks4"));
    for (bool remoteDns : {false, true}) {
        SCOPED_TRACE(remoteDns);
        SocksTestProxy proxy(SocksTestProxy::Socks4);
        proxy.mapName(QStringLiteral("nodes.lindevar.test"), QHostAddress::LocalHost);
        DataConnection c;
        c.setDownloadType(DataConnection::ToMemory);
        c.setProxyType(DataConnection::Socks4);
        c.setProxyHostname(QStringLiteral("127.0.0.1"));
        c.setProxyPort(proxy.port());
        c.setProxyUsername(QStringLiteral("member"));
        c.setProxyUseRemoteDNS(remoteDns);
        Events e(&c);
        const QString host =
            remoteDns ? QStringLiteral("nodes.lindevar.test") : QStringLiteral("127.0.0.1");
        c.FetchURLString(QStringLiteral("http://%1:%2/f").arg(host).arg(m_server.port()));
        ASSERT_TRUE(e.wait());
        EXPECT_EQ(e.log.last(), QStringLiteral("Disconnected"));
        EXPECT_EQ(c.GetBufferAsString(), QStringLiteral("through socks4"));
        ASSERT_EQ(proxy.handshakes().size(), 1);
        QByteArray expected =
            QByteArray("\x04\x01", 2) + char(m_server.port() >> 8) + char(m_server.port() & 0xff);
        expected +=
            remoteDns ? QByteArray("\x00\x00\x00\x01", 4) : QByteArray("\x7f\x00\x00\x01", 4);
        expected += QByteArray("member", 7); // with its terminating 0
        if (remoteDns)
            expected += QByteArray("nodes.lindevar.test", 20);
        EXPECT_EQ(proxy.handshakes()[0].request, expected);
        EXPECT_EQ(m_server.requests().last().header("Host"), host.toUtf8());
    }

    SocksTestProxy refusing(SocksTestProxy::Socks4);
    refusing.setSocks4Reply(91);
    DataConnection c;
    c.setDownloadType(DataConnection::ToMemory);
    c.setProxyType(DataConnection::Socks4);
    c.setProxyHostname(QStringLiteral("127.0.0.1"));
    c.setProxyPort(refusing.port());
    Events e(&c);
    c.FetchURLString(m_server.url(QStringLiteral("/f")));
    ASSERT_TRUE(e.wait());
    EXPECT_EQ(e.log, (QStringList{QStringLiteral("Connected"), QStringLiteral("Failed 8")}));
}

TEST_F(DataConnectionTest, Socks5MethodsLoginAndRefusals) {
    m_server.route("/f", HttpScript::reply(200, "through socks5"));
    struct Case {
        const char* name;
        int offered; // ProxyAuthentication
        int picked;  // the proxy's choice, -1 its default
        bool loginOk;
        int connectReply;
        bool remoteDns;
        QString outcome;
    };
    const std::vector<Case> cases = {
        {"no authentication", 0, -1, true, 0, false, QStringLiteral("Disconnected")},
        {"user and password", 2, 2, true, 0, false, QStringLiteral("Disconnected")},
        {"remote name", 0, -1, true, 0, true, QStringLiteral("Disconnected")},
        {"proxy skips the login it was offered", 2, 0, true, 0, false,
         QStringLiteral("Disconnected")},
        {"no acceptable method", 2, 255, true, 0, false, QStringLiteral("Failed 9")},
        {"a method we cannot speak", 0, 1, true, 0, false, QStringLiteral("Failed 9")},
        {"wrong password", 2, 2, false, 0, false, QStringLiteral("Failed 10")},
        {"connect refused", 0, -1, true, 5, false, QStringLiteral("Failed 8")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SocksTestProxy proxy(SocksTestProxy::Socks5);
        proxy.setMethod(k.picked);
        proxy.setLogin(QStringLiteral("member"),
                       k.loginOk ? QStringLiteral("pw") : QStringLiteral("other"));
        proxy.setConnectReply(k.connectReply);
        proxy.mapName(QStringLiteral("nodes.lindevar.test"), QHostAddress::LocalHost);
        DataConnection c;
        c.setDownloadType(DataConnection::ToMemory);
        c.setProxyType(DataConnection::Socks5);
        c.setProxyHostname(QStringLiteral("127.0.0.1"));
        c.setProxyPort(proxy.port());
        c.setProxyAuthentication(k.offered);
        c.setProxyUsername(QStringLiteral("member"));
        c.setProxyPassword(QStringLiteral("pw"));
        c.setProxyUseRemoteDNS(k.remoteDns);
        Events e(&c);
        const QString host =
            k.remoteDns ? QStringLiteral("nodes.lindevar.test") : QStringLiteral("127.0.0.1");
        c.FetchURLString(QStringLiteral("http://%1:%2/f").arg(host).arg(m_server.port()));
        ASSERT_TRUE(e.wait());
        EXPECT_EQ(e.log.last(), k.outcome);
        ASSERT_EQ(proxy.handshakes().size(), 1);
        const auto& h = proxy.handshakes()[0];
        EXPECT_EQ(h.greeting, k.offered == 0 ? QByteArray("\x05\x01\x00", 3)
                                             : QByteArray("\x05\x02\x02\x00", 4));
        if (k.picked == 2)
            EXPECT_EQ(h.login, QByteArray("\x01\x06member\x02pw", 11));
        else
            EXPECT_TRUE(h.login.isEmpty());
        if (k.outcome == QStringLiteral("Disconnected")) {
            EXPECT_EQ(c.GetBufferAsString(), QStringLiteral("through socks5"));
            const QByteArray port =
                QByteArray(1, char(m_server.port() >> 8)) + char(m_server.port() & 0xff);
            EXPECT_EQ(h.request,
                      k.remoteDns ? QByteArray("\x05\x01\x00\x03\x13nodes.lindevar.test", 24) + port
                                  : QByteArray("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) + port);
            EXPECT_EQ(c.ProxyAuthentication(), k.picked < 0 ? 0 : k.picked);
        }
    }
}

TEST(DataConnectionBase64, PadsAsTheStandardDoes) {
    // "u:" + password of growing length covers lengths 3n, 3n + 1 and 3n + 2.
    for (int length = 0; length < 9; ++length) {
        const QString text = QStringLiteral("u:") + QString(length, QLatin1Char('\xe9'));
        const QString encoded = DataConnection::ToBase64(text);
        EXPECT_EQ(encoded, QString::fromLatin1(text.toUtf8().toBase64())) << length;
        const int bytes = int(text.toUtf8().size());
        EXPECT_EQ(encoded.endsWith(QLatin1String("==")), bytes % 3 == 1) << length;
        EXPECT_EQ(encoded.endsWith(QLatin1Char('=')), bytes % 3 != 0) << length;
    }
    EXPECT_EQ(DataConnection::ShiftLeft(0xff, 4), 0xf0);
    EXPECT_EQ(DataConnection::ShiftRight(0xff, 4), 0x0f);
    EXPECT_EQ(DataConnection::ShiftLeft(5, -1), 0);
    EXPECT_EQ(DataConnection::ShiftRight(5, -1), 0);
}

} // namespace
