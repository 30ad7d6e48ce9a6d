#pragma once

#include "host/tools/KnownPorts.h"
#include "platform/net/TcpTable.h"

#include <array>

#include <QList>
#include <QString>

namespace ardovan {

// One row of the connection list as shown: its icon (1 established, 2 other, 3 listening,
// 4 TCB deleted) and the texts of the seven titled columns.
struct NetstatRow {
    enum Column {
        LocalAddress,
        LocalPort,
        RemoteAddress,
        RemotePort,
        StateNumber,
        StateText,
        KnownService,
        ColumnCount
    };
    int icon = 2;
    std::array<QString, ColumnCount> text;

    bool operator==(const NetstatRow& o) const { return icon == o.icon && text == o.text; }
    // The visible columns, tab-separated (what a copy puts on the clipboard).
    QString copyText() const;
};

// What the connection list shows of the kernel's table.
class NetstatRows {
public:
    static QString stateText(int state);
    static int stateIcon(int state);

    // Listening on all addresses or on the loopback address: what "Hide local" hides.
    static bool isLocal(const QHostAddress& address);

    // The rows in table order; with hideLocal the local ones are left out.
    static QList<NetstatRow> build(const QList<platform::net::TcpRow>& table, bool hideLocal,
                                   const KnownPorts& ports);
};

} // namespace ardovan
