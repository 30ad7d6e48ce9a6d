#pragma once

#include "host/core/HostServices.h"

namespace ardovan {

// The real desktop: links through the desktop's handler, the kernel's routing table, the
// system manager for powering off, the window manager for other programs' windows (X11 only).
class SystemServices : public HostServices {
public:
    bool openShellTarget(const QString& target) override;
    bool isInternetConfigured() override;
    QString editionName() override;
    void shutdownSystem() override;
    void minimizeAll() override;
    void closeOtherWindows() override;

private:
    void tellWindowsUnreachable();

    bool m_toldWindowsUnreachable = false;
};

} // namespace ardovan
