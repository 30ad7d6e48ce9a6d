#include "platform/ui/ShellOpen.h"

#include <QDesktopServices>

namespace platform::ui {

namespace {

ShellOpen::Handler& handler() {
    static ShellOpen::Handler h;
    return h;
}

} // namespace

bool ShellOpen::isAllowed(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A bare "mailto:" opens a new message in the mail program.
    if (scheme == QLatin1String("mailto"))
        return true;
    // The chat view offers ftp addresses as links as well: the desktop hands them to the user's
    // browser or file manager like a web page.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("ftp"))
        return !url.host().isEmpty();
    return false;
}

bool ShellOpen::open(const QUrl& url) {
    if (!isAllowed(url))
        return false;
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void ShellOpen::setHandler(Handler h) {
    handler() = std::move(h);
}

} // namespace platform::ui
