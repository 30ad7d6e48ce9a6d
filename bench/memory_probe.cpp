// The memory benchmark's probe inside a host: with MEMORY_PROBE=1 in its environment, a Qt
// program answers commands on its standard input, one a line:
//   heap    "heap N": bytes allocated and not freed (glibc's count, or AddressSanitizer's)
//   trim    malloc_trim, then the same answer
//   show    the messenger's main window shown as its tray item shows it; answers "shown"
//   abort   ends at once, everything still in place (a heap profiler then lists it as alive)
// Built into memory_bench (its --host mode) and as a library preloaded into `ardovan`.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>

#include <QApplication>
#include <QByteArray>
#include <QSocketNotifier>
#include <QWidget>

namespace {

qint64 heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#endif
}

void answer(const QByteArray& command) {
    if (command == "trim")
        malloc_trim(0);
    if (command == "heap" || command == "trim") {
        std::printf("heap %lld\n", heapInUse());
    } else if (command == "abort") {
        ::raise(SIGKILL);
    } else if (command == "show") {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Form1")) {
                w->show();
                w->raise();
                w->activateWindow();
            }
        std::printf("shown\n");
    } else {
        std::printf("unknown %s\n", command.constData());
    }
    std::fflush(stdout);
}

class Commands : public QObject {
public:
    explicit Commands(QObject* parent)
        : QObject(parent), m_notifier(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                m_notifier.setEnabled(false);
                return;
            }
            m_pending.append(buffer, n);
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                const QByteArray command = m_pending.left(end).trimmed();
                m_pending.remove(0, end + 1);
                answer(command);
            }
        });
    }

private:
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};

void installProbe() {
    if (qgetenv("MEMORY_PROBE") != "1")
        return;
    // Whatever the host starts is no host of the benchmark's.
    qunsetenv("MEMORY_PROBE");
    qunsetenv("LD_PRELOAD");
    new Commands(qApp);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
