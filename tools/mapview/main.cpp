// Shows the community web server's router statistics page for the host.
//   ardovan-map <address>
// Started by the host, which talks to it on standard input: a line "show" brings the window to
// the front; the end of the input (the host has ended) closes it. Closing the window ends it.
#include "host/shell/HostIcons.h"
#include "host/tools/frmmap.h"
#include "platform/ui/WindowFront.h"

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QSocketNotifier>

#if defined(__SANITIZE_ADDRESS__)
// The sanitized build only. Chromium inside Qt WebEngine (Debian's, not built with the sanitizer)
// frees some objects with a sized delete naming a base class's size, which AddressSanitizer
// takes for a new-delete type mismatch, and keeps what it set up for the process (singletons,
// font configuration, device monitor) until the end, which LeakSanitizer would report.
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libudev.so\n";
}
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Ardovan"));
    // Desktops group the map with the host's other windows.
    app.setDesktopFileName(QStringLiteral("ardovan"));
    ardovan::frmmap map(app.arguments().value(1));
    // The tool windows take the main window's icon.
    map.setWindowIcon(ardovan::HostIcons::programIcon());
    map.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &map, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            map.close();
            return;
        }
        if (QByteArray(buffer, int(n)).contains("show"))
            platform::ui::WindowFront::bringToFront(&map);
    });
    return app.exec();
}
