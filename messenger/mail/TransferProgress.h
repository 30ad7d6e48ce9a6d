#pragma once

#include <QString>

namespace telvora {

// What both transfer windows show of a transfer: the file and what happens to it, the speed, the
// two progress bars (files of the transfer, bytes of the current file) and whether Abort can be
// pressed. Each side's display adds what only its window has.
struct TransferProgress {
    QString fileName = QStringLiteral("-");
    QString action = QStringLiteral("-");
    QString speed = QStringLiteral("Transfer speed: 0.00 bps");
    int filesMax = 0;
    int filesValue = 0;
    int bytesMax = 0;
    int bytesValue = 0;
    bool abortEnabled = true;
};

} // namespace telvora
