#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

namespace platform::com {

// What a plug-in library exports. Its metadata (read without loading the library) lists the
// ProgIDs it serves:  { "classes": [ { "progId": "X.Y", "kind": "object" }, ... ] }
// kind is "object" for a non-visual class, "control" for a widget the host places.
class ComponentFactory {
public:
    virtual ~ComponentFactory() = default;
    // A new instance of the class, or nullptr when this library does not serve the ProgID.
    virtual QObject* create(const QString& progId) = 0;
};

} // namespace platform::com

#define ArdovanComponentFactory_iid "org.ardovan.ComponentFactory/1.0"
Q_DECLARE_INTERFACE(platform::com::ComponentFactory, ArdovanComponentFactory_iid)
