#pragma once

#include <QString>
#include <QVariant>

namespace platform {
class Hub;
}

namespace ardovan {

// What the settings window needs of the running host. The core implements it; tests give a
// small one of their own.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // The core's hub object: the window sends and hears through it.
    virtual platform::Hub* coreHub() = 0;
    // Host values under "\Ardovan"; an invalid variant when missing.
    virtual QVariant hostValue(const QString& name) = 0;
    virtual void setHostValue(const QString& name, const QVariant& value) = 0;
    // Popup sounds on or off, for the running host.
    virtual void setPlaySounds(bool on) = 0;
    // Probe timer interval, effective at once.
    virtual void setProbeIntervalMs(int ms) = 0;
    virtual void refreshMenus() = 0;
    // Program folder (portid.lst lives there) and the program to start with the session.
    virtual QString programDir() = 0;
    virtual QString programPath() = 0;
    // The name the autostart entry is kept under (the program's name).
    virtual QString exeName() = 0;
};

} // namespace ardovan
