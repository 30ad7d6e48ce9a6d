#include "tests/support/StalledListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <QHostAddress>
#include <QTcpServer>

namespace testsupport {

StalledListener::StalledListener(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)) {
    m_server->setListenBacklogSize(0);
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), 0))
        return;
    m_server->pauseAccepting();
    // Fill the queue until a connect hangs; the kernel keeps one more than the backlog. Plain
    // non-blocking sockets, because a Qt socket gives up its attempt when a wait times out.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_server->serverPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 8 && !m_stalled; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        m_fillers.append(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            continue;
        if (errno != EINPROGRESS)
            return;
        pollfd wait{fd, POLLOUT, 0};
        m_stalled = ::poll(&wait, 1, 100) == 0;
    }
}

StalledListener::~StalledListener() {
    for (int fd : m_fillers)
        ::close(fd);
}

quint16 StalledListener::port() const {
    return m_server->serverPort();
}

} // namespace testsupport
