/*
 * Turns SIGTERM, SIGINT and SIGHUP into the requested signal, emitted from the event loop. The
 * handler writes one byte to a socket pair. A notifier on the read end wakes the loop, and
 * readPipe drains the bytes. The pair is process-wide: while one object has it installed, another
 * constructs without installing anything.
 */
#include "host/shell/TerminationSignals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace ardovan {

namespace {

// The handler may only write a byte; everything else happens in the event loop.
int g_pipe[2] = {-1, -1};
constexpr int Handled[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
    // write can change errno while the interrupted code may be reading it, so errno is saved and
    // restored.
    const int saved = errno;
    const char byte = 1;
    // The pair is non-blocking, so when it is full the byte is dropped instead of blocking inside
    // the handler.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int s : Handled)
        ::sigaction(s, &action, nullptr);
    m_installed = true;
}

TerminationSignals::~TerminationSignals() {
    if (!m_installed)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int s : Handled)
        ::sigaction(s, &action, nullptr);
    // The notifier watching the read end is deleted before that descriptor is closed.
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readPipe() {
    char buffer[16];
    // All queued bytes are read first, so several signals arriving before the loop runs give a
    // single requested.
    while (::read(g_pipe[0], buffer, sizeof(buffer)) > 0) {
    }
    Q_EMIT requested();
}

} // namespace ardovan
