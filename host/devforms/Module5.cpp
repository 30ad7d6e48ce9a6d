/*
 * Gathers the machine's network parameters and adapter table into a list of message texts and
 * shows each in a message of its own. networkParameterTexts reads NetworkParams first and stops
 * with a single error text when that fails. Otherwise it adds the general settings, then builds
 * the adapter table from the adapter paths and interface addresses and adds one block of texts per
 * adapter. The helpers turn codes, hardware bytes and lease times into the words shown.
 */
#include "host/devforms/Module5.h"

#include "platform/ui/Prompts.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace ardovan {

using platform::net::AdapterInfo;
using platform::net::AdapterTable;
using platform::net::NetworkParams;

// Codes other than 1, 2, 4 and 8 give the unknown text, so a combined value such as 3 counts as
// unknown.
QString Module5::nodeTypeText(quint32 nodeType) {
    switch (nodeType) {
    case 1:
        return QStringLiteral("Node type: Broadcast");
    case 2:
        return QStringLiteral("Node type: Peer to peer");
    case 4:
        return QStringLiteral("Node type: Mixed");
    case 8:
        return QStringLiteral("Node type: Hybrid");
    default:
        return QStringLiteral("Unknown node type");
    }
}

QString Module5::adapterTypeText(quint32 type) {
    switch (type) {
    case AdapterInfo::Ethernet:
        return QStringLiteral("Adapter name: Ethernet adapter ");
    case AdapterInfo::TokenRing:
        return QStringLiteral("Adapter name: Token Ring adapter ");
    case AdapterInfo::Fddi:
        return QStringLiteral("Adapter name: FDDI adapter ");
    case AdapterInfo::Ppp:
        return QStringLiteral("Adapter name: PPP adapter");
    case AdapterInfo::Loopback:
        return QStringLiteral("Adapter name: Loopback adapter ");
    case AdapterInfo::Slip:
        return QStringLiteral("Adapter name: Slip adapter ");
    default:
        return QStringLiteral("Adapter name: Other adapter ");
    }
}

QString Module5::physicalAddressText(const QByteArray& bytes) {
    QStringList parts;
    // Each byte goes through quint8 so that values above 0x7F print as hex rather than as a
    // negative number; no padding is added, so bytes 00 1A 2B give "0-1A-2B".
    for (const char b : bytes)
        parts << QString::number(quint8(b), 16).toUpper();
    return parts.join(QLatin1Char('-'));
}

QString Module5::leaseText(qint64 seconds) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    // The C locale keeps English day and month names whatever the user's locale is, and the time
    // is shown in UTC: 86400 gives "Friday, Jan 2 00:00:00 1970".
    return QLocale::c().toString(at, QStringLiteral("dddd, MMM d hh:mm:ss yyyy"));
}

QStringList Module5::networkParameterTexts(const Sources& sources) {
    QStringList boxes;
    NetworkParams p;
    const quint32 status = NetworkParams::read(&p, sources.params);
    if (status != NetworkParams::Success) {
        boxes << QStringLiteral("GetNetworkParams sizing failed with error ") +
                     QString::number(status);
        return boxes;
    }
    boxes << QStringLiteral("Host Name:  ") + p.hostName;
    // Each DNS server gets a box of its own.
    for (const QString& dns : p.dnsServers)
        boxes << QStringLiteral("DNS Servers:  ") + dns;
    boxes << nodeTypeText(p.nodeType);
    boxes << QStringLiteral("NetBIOS Scope ID:  ") + p.scopeId;
    boxes << (p.enableRouting ? QStringLiteral("IP Routing Enabled ")
                              : QStringLiteral("IP Routing not enabled"));
    boxes << (p.enableProxy ? QStringLiteral("WINS Proxy Enabled ")
                            : QStringLiteral("WINS Proxy not Enabled "));
    boxes << (p.enableDns ? QStringLiteral("NetBIOS Resolution Uses DNS ")
                          : QStringLiteral("NetBIOS Resolution Does not use DNS  "));

    QList<AdapterInfo> adapters;
    const quint32 adapterStatus = AdapterTable::build(
        &adapters, sources.adapters,
        sources.addresses ? sources.addresses() : QList<platform::net::InterfaceAddress>());
    if (adapterStatus != AdapterTable::Success) {
        // The parameter texts already gathered stay ahead of the adapter error.
        boxes << QStringLiteral("GetAdaptersInfo sizing failed with error ") +
                     QString::number(adapterStatus);
        return boxes;
    }
    for (const AdapterInfo& a : adapters) {
        boxes << adapterTypeText(a.type);
        boxes << QStringLiteral("AdapterDescription: ") + a.description;
        boxes << QStringLiteral("Physical Address: ") + physicalAddressText(a.physicalAddress);
        boxes << (a.dhcpEnabled ? QStringLiteral("DHCP Enabled ")
                                : QStringLiteral("DHCP disabled"));
        // Each address gives two boxes, the address and then its mask.
        for (const auto& address : a.addresses) {
            boxes << QStringLiteral("IP Address: ") + address.first;
            boxes << QStringLiteral("Subnet Mask: ") + address.second;
        }
        // value(0) gives "" when the adapter has no gateway, so the line is still shown; any
        // further gateways follow under the "IP Address" label.
        boxes << QStringLiteral("Default Gateway: ") + a.gateways.value(0);
        for (int i = 1; i < a.gateways.size(); ++i)
            boxes << QStringLiteral("IP Address: ") + a.gateways.at(i);
        boxes << QStringLiteral("DHCP Server: ") + a.dhcpServer;
        boxes << QStringLiteral("Primary WINS Server: ") + a.primaryWins;
        boxes << QStringLiteral("Secondary WINS Server: ") + a.secondaryWins;
        boxes << QStringLiteral("Lease Obtained: ") + leaseText(a.leaseObtained);
        boxes << QStringLiteral("Lease Expires :  ") + leaseText(a.leaseExpires);
    }
    return boxes;
}

void Module5::ShowNetworkParameters(const Sources& sources) {
    for (const QString& text : networkParameterTexts(sources))
        platform::ui::Prompts::message(text, QStringLiteral("Ardovan"),
                                       platform::ui::PromptIcon::None);
}

} // namespace ardovan
