#pragma once

#include <functional>

#include <QUrl>

// Opens web and mail addresses in the user's own programs. Only http, https, ftp and mailto
// addresses are ever handed on: nothing else reaches the desktop, so a link can never start a
// program or open a local file.
namespace platform::ui {

class ShellOpen {
public:
    // True when `url` is a valid address of an allowed scheme (with a host for web addresses).
    static bool isAllowed(const QUrl& url);
    // Opens the address; false when it is not allowed or the desktop could not open it.
    static bool open(const QUrl& url);

    // Replaces the desktop (tests): the handler sees every allowed address and says whether it
    // opened. An empty handler restores the desktop.
    using Handler = std::function<bool(const QUrl&)>;
    static void setHandler(Handler handler);
};

} // namespace platform::ui
