// TcpStream against real connections on loopback: both ends of a connection made by
// connectToHost (an address or a name) and taken over from a QTcpServer; bytes in order however
// much the system takes at once; ends told once and never from inside the call that found them;
// failures to connect as errors with the system's reason.
#include "platform/net/TcpStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

#include <QSignalSpy>
#include <QTcpServer>

#include "tests/support/Wait.h"

#include "tests/support/QtPrinters.h"

using platform::net::TcpStream;
using testsupport::waitUntil;

namespace {

// Hands every accepted connection to a TcpStream of the test.
class Server : public QTcpServer {
public:
    std::unique_ptr<TcpStream> accepted;

protected:
    void incomingConnection(qintptr descriptor) override {
        accepted = std::make_unique<TcpStream>();
        EXPECT_TRUE(accepted->adopt(descriptor));
    }
};

// Everything that arrives at `stream`, read as the owner of one does.
struct Collector {
    explicit Collector(TcpStream& s) : stream(s) {
        QObject::connect(&stream, &TcpStream::readyRead, [this] {
            char chunk[4096];
            const qsizetype got = stream.read(chunk, sizeof chunk);
            bytes.append(chunk, got);
        });
    }
    TcpStream& stream;
    QByteArray bytes;
};

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 4093) & 0xff);
    return bytes;
}

class Stream : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress("127.0.0.1"), 0)); }
    // A client connected to `host` and the server's end of it.
    void connectTo(const QString& host) {
        client = std::make_unique<TcpStream>();
        bool inside = true;
        bool early = false;
        QObject::connect(client.get(), &TcpStream::connected, [&] { early = inside; });
        QSignalSpy connected(client.get(), &TcpStream::connected);
        client->connectToHost(host, server.serverPort());
        inside = false;
        EXPECT_EQ(client->state(), TcpStream::State::Connecting);
        ASSERT_TRUE(waitUntil([&] { return connected.count() == 1 && server.accepted; }))
            << host.toStdString() << ": " << client->errorString().toStdString();
        EXPECT_FALSE(early) << "connected() came from inside connectToHost()";
        EXPECT_TRUE(client->isConnected());
        EXPECT_EQ(server.accepted->peerAddress(), QHostAddress("127.0.0.1"));
    }

    Server server;
    std::unique_ptr<TcpStream> client;
};

TEST_F(Stream, BytesGoBothWaysInOrderWhateverTheSystemTakesAtOnce) {
    for (const char* host : {"127.0.0.1", "localhost"}) {
        connectTo(host);
        if (HasFatalFailure())
            return;
        TcpStream& peer = *server.accepted;
        // More than the system takes at once while nobody reads: the rest waits and goes later.
        const QByteArray big = pattern(16 * 1024 * 1024);
        ASSERT_TRUE(client->write(big.left(1000)));
        ASSERT_TRUE(client->write(big.mid(1000)));
        EXPECT_GT(client->bytesToWrite(), 0) << host;
        Collector atPeer(peer);
        EXPECT_TRUE(waitUntil([&] { return atPeer.bytes.size() >= big.size(); }, 20000)) << host;
        EXPECT_TRUE(atPeer.bytes == big) << host;
        EXPECT_EQ(client->bytesToWrite(), 0) << host;

        Collector atClient(*client);
        ASSERT_TRUE(peer.write("answer"));
        EXPECT_TRUE(waitUntil([&] { return atClient.bytes == "answer"; })) << host;
        server.accepted.reset();
    }
}

TEST_F(Stream, ThePeersCloseIsToldOnceAfterTheReadThatFoundIt) {
    connectTo("127.0.0.1");
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy disconnected(client.get(), &TcpStream::disconnected);
    QSignalSpy failed(client.get(), &TcpStream::errorOccurred);
    bool reading = false;
    bool toldInside = false;
    QByteArray got;
    QObject::connect(client.get(), &TcpStream::readyRead, [&] {
        char chunk[16];
        reading = true;
        got.append(chunk, client->read(chunk, sizeof chunk));
        reading = false;
    });
    QObject::connect(client.get(), &TcpStream::disconnected, [&] { toldInside = reading; });
    ASSERT_TRUE(server.accepted->write("last words"));
    server.accepted.reset(); // closes
    EXPECT_TRUE(waitUntil([&] { return disconnected.count() > 0; }));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(got, "last words");
    EXPECT_EQ(disconnected.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(toldInside);
    EXPECT_EQ(client->state(), TcpStream::State::Unconnected);
    EXPECT_FALSE(client->write("more"));

    // Writing to a peer that has gone ends the connection as well, told after the write.
    connectTo("127.0.0.1");
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy ended(client.get(), &TcpStream::disconnected);
    server.accepted.reset();
    EXPECT_TRUE(waitUntil([&] {
        client->write(QByteArray(1000, 'x'));
        return ended.count() > 0;
    }));
    EXPECT_FALSE(client->isConnected());
}

TEST_F(Stream, FailuresToConnectAreErrorsWithTheSystemsReason) {
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress("127.0.0.1"), 0));
    const quint16 closedPort = gone.serverPort();
    gone.close();
    struct Case {
        const char* what;
        quint16 port;
        QHostAddress local;
        int error;
    } cases[] = {
        {"nobody listens", closedPort, {}, ECONNREFUSED},
        // Refused before anything is sent: the address is none of this machine's.
        {"a local address that is not ours", server.serverPort(), QHostAddress("192.0.2.1"),
         EADDRNOTAVAIL},
    };
    for (const Case& c : cases) {
        TcpStream stream;
        QSignalSpy failed(&stream, &TcpStream::errorOccurred);
        QSignalSpy connected(&stream, &TcpStream::connected);
        stream.connectToHost("127.0.0.1", c.port, c.local);
        EXPECT_EQ(failed.count(), 0) << c.what; // never from inside the call
        EXPECT_TRUE(waitUntil([&] { return failed.count() == 1; })) << c.what;
        EXPECT_EQ(connected.count(), 0) << c.what;
        EXPECT_EQ(stream.systemError(), c.error) << c.what;
        EXPECT_FALSE(stream.errorString().isEmpty()) << c.what;
        EXPECT_EQ(stream.state(), TcpStream::State::Unconnected) << c.what;
    }
    // And what is no socket is not taken over.
    TcpStream stream;
    EXPECT_FALSE(stream.adopt(-1));
    EXPECT_FALSE(stream.isConnected());
}

} // namespace
