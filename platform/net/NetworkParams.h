#pragma once

#include <QString>
#include <QStringList>

namespace platform::net {

// Where the network parameters are read from.
struct NetworkParamsPaths {
    QString hostName = QStringLiteral("/proc/sys/kernel/hostname");
    QString resolvConf = QStringLiteral("/etc/resolv.conf");
    QString ipForward = QStringLiteral("/proc/sys/net/ipv4/ip_forward");
};

// The computer's network parameters: host name, DNS servers and the forwarding state, from the
// kernel's host name, /etc/resolv.conf and the IPv4 forwarding switch (paths replaceable for
// tests). The NetBIOS and WINS parameters have no counterpart here: no scope, both switches off.
struct NetworkParams {
    static constexpr quint32 Success = 0;
    static constexpr quint32 BufferOverflow = 111;
    static constexpr quint32 NoData = 232; // the host name could not be read

    using Paths = NetworkParamsPaths;

    QString hostName;
    QString domainName;
    QStringList dnsServers; // in file order; only lines that hold an IP address
    quint32 nodeType = 0;   // no NetBIOS node type
    QString scopeId;
    bool enableRouting = false;
    bool enableProxy = false;
    bool enableDns = false;

    // Success, or NoData when the host name cannot be read (nothing else is then filled).
    static quint32 read(NetworkParams* params, const Paths& paths = Paths());
};

} // namespace platform::net
