#pragma once

#include "host/shell/HostServices.h"

namespace ardovan {

// The real desktop: links through the desktop's handler, the kernel's routing table, the
// system manager for powering off.
class SystemServices : public HostServices {
public:
    bool openShellTarget(const QString& target) override;
    bool isInternetConfigured() override;
    QString editionName() override;
    void shutdownSystem() override;
    void minimizeAll() override;
    void closeOtherWindows() override;
};

} // namespace ardovan
