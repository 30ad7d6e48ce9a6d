#pragma once

#include <QString>

namespace platform::net {
struct EchoReply;
}

namespace ardovan {

// Socket routines of the trace and lookup windows. Linux sockets need no library start, so the
// start and clean-up succeed at once; the host name and address come from the system's own
// name service (the hosts file first, as it is set up here).
class Module2 {
public:
    static bool SocketsStartup() { return true; }
    static void SocketsCleanup() {}

    // The computer's host name; "" and a box when it cannot be read.
    static QString LocalHostName();
    // The first IPv4 address of the host name, dotted; "" and a box when it has none.
    static QString LocalIPAddress();
    // The first IPv4 address of a host name (a dotted address is its own), "" when the lookup
    // fails.
    static QString ResolveAddress(const QString& name);

    // The replying address of an echo reply as dotted text.
    static QString AddressText(const platform::net::EchoReply& reply);
    // The text of a NUL-terminated string in the local eight-bit encoding.
    static QString StringFromPointer(const char* pointer);
    static int LoByte(int value) { return value & 0xFF; }
    static int HiByte(int value) { return (value >> 8) & 0xFF; }

private:
    static QString hostName(int* error);
};

} // namespace ardovan
