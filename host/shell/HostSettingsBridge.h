/*
 * Declares the adapter through which the settings window reads and changes the running host. It
 * implements SettingsHost by forwarding to a borrowed HostContext, which must outlive it.
 */
#pragma once

#include "host/settings/SettingsHost.h"

namespace ardovan {

class HostContext;

// The running host as the settings window sees it.
class HostSettingsBridge : public SettingsHost {
public:
    explicit HostSettingsBridge(HostContext& host) : m_host(host) {}

    platform::Hub* coreHub() override;
    QVariant hostValue(const QString& name) override;
    void setHostValue(const QString& name, const QVariant& value) override;
    void setPlaySounds(bool on) override;
    void setProbeIntervalMs(int ms) override;
    void refreshMenus() override;
    QString programDir() override;
    QString programPath() override;
    QString exeName() override;

private:
    // A reference to the host context, which this object does not own.
    HostContext& m_host;
};

} // namespace ardovan
