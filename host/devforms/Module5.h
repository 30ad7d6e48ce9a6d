#pragma once

#include "platform/net/AdapterTable.h"
#include "platform/net/NetworkParams.h"

#include <functional>

#include <QStringList>

namespace ardovan {

// Shows the computer's network configuration as a series of plain message boxes.
class Module5 {
public:
    struct Sources {
        platform::net::NetworkParamsPaths params;
        platform::net::AdapterPaths adapters;
        // The interfaces' IPv4 addresses (getifaddrs unless a test hands in its own).
        std::function<QList<platform::net::InterfaceAddress>()> addresses =
            &platform::net::AdapterTable::interfaceAddresses;
    };

    static void ShowNetworkParameters() { ShowNetworkParameters(Sources()); }
    static void ShowNetworkParameters(const Sources& sources);
    // The texts of the boxes, in order (what ShowNetworkParameters shows).
    static QStringList networkParameterTexts(const Sources& sources);

    static QString nodeTypeText(quint32 nodeType);
    static QString adapterTypeText(quint32 type);
    // The bytes in hexadecimal without leading zeros, joined by "-".
    static QString physicalAddressText(const QByteArray& bytes);
    // Seconds since 1 January 1970 as "Thursday, Jan 1 00:00:00 1970".
    static QString leaseText(qint64 seconds);
};

} // namespace ardovan
