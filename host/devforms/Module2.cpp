/*
 * Answers the local host's name and IPv4 address for the lookup window and formats addresses as
 * dotted text. LocalHostName and LocalIPAddress call SocketsStartup first and SocketsCleanup last,
 * read the name through hostName and show a box when it fails. LocalIPAddress then hands the name
 * to ResolveAddress, which formats the first IPv4 result of the system's resolver.
 */
#include "host/devforms/Module2.h"

#include "platform/net/IcmpEcho.h"
#include "platform/ui/Prompts.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <QRegularExpression>

namespace ardovan {

using platform::ui::PromptIcon;
using platform::ui::Prompts;

namespace {

void box(const QString& text) {
    Prompts::message(text, QStringLiteral("Ardovan"), PromptIcon::None);
}

QString dotted(quint32 networkOrder) {
    const auto* b = reinterpret_cast<const quint8*>(&networkOrder);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

} // namespace

QString Module2::hostName(int* error) {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the buffer is passed, so the zeroed last byte keeps the name terminated
    // even when it is cut short.
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        *error = errno;
        return {};
    }
    *error = 0;
    return QString::fromLocal8Bit(name);
}

QString Module2::LocalHostName() {
    if (!SocketsStartup())
        return {};
    int error = 0;
    const QString name = hostName(&error);
    if (error != 0)
        box(QStringLiteral("Windows Sockets error ") + QString::number(error) +
            QStringLiteral(" has occurred.  Unable to successfully get Host Name."));
    SocketsCleanup();
    return name;
}

QString Module2::LocalIPAddress() {
    if (!SocketsStartup())
        return {};
    int error = 0;
    const QString name = hostName(&error);
    QString address;
    if (error != 0) {
        box(QStringLiteral("Windows Sockets error ") + QString::number(error) +
            QStringLiteral(" has occurred. Unable to successfully get Host Name."));
    } else {
        address = ResolveAddress(name);
        if (address.isEmpty())
            box(QStringLiteral("Windows Sockets are not responding. ") +
                QStringLiteral("Unable to successfully get Host Name."));
    }
    SocketsCleanup();
    return address;
}

QString Module2::ResolveAddress(const QString& name) {
    quint32 address = 0;
    if (platform::net::IcmpEcho::parseAddress(name, &address))
        return dotted(address);
    // Only a well-formed host name is handed to the name service.
    static const QRegularExpression hostName(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"));
    const QString trimmed = name.trimmed();
    // The pattern takes labels of 1 to 63 letters, digits or inner hyphens, joined by dots, at
    // most 253 characters in all with an optional final dot: "my-host.lan" passes, while "-x" and
    // "a..b" do not.
    if (!hostName.match(trimmed).hasMatch())
        return {};
    const QByteArray host = trimmed.toLatin1();
    addrinfo hints{};
    // Asking for IPv4 and one socket type keeps the list to one entry per address, and only the
    // first entry is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    sockaddr_in in{};
    std::memcpy(&in, found->ai_addr, sizeof(in));
    ::freeaddrinfo(found);
    return dotted(in.sin_addr.s_addr);
}

QString Module2::AddressText(const platform::net::EchoReply& reply) {
    // The reply holds the wire bytes read little-endian: the low byte is the first.
    const quint32 a = reply.address;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(a & 0xFF)
        .arg((a >> 8) & 0xFF)
        .arg((a >> 16) & 0xFF)
        .arg((a >> 24) & 0xFF);
}

QString Module2::StringFromPointer(const char* pointer) {
    return pointer ? QString::fromLocal8Bit(pointer) : QString();
}

} // namespace ardovan
