#pragma once

#include <functional>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace platform::com {

struct RegistrationResult {
    bool ok = false;
    QString message;     // what went wrong, or what was done
    QStringList progIds; // the classes touched
};

// ProgID -> library, kept per user in <config>/classes.json. Beside it stands the machine-wide
// registry an installation writes, <dir>/ardovan/classes.json for each dir of $XDG_DATA_DIRS:
// read only, consulted after the user's, so a user's own registration wins. A relative library
// path there is taken from the file's folder, which keeps an installed tree movable.
// Creating by ProgID loads the library and asks its factory; classes a loaded module serves
// itself can be registered in process without a file entry.
class ClassRegistry {
public:
    using LocalFactory = std::function<QObject*()>;

    // Reads the library's metadata without running its code and records its classes.
    static RegistrationResult registerServer(const QString& libraryPath);
    // Removes every class that points at this library.
    static RegistrationResult unregisterServer(const QString& libraryPath);

    // ProgIDs listed in a library's metadata (empty when it is no component library).
    static QStringList classesOf(const QString& libraryPath, QString* error = nullptr);
    // Library path registered for a ProgID, the user's first (empty when unknown).
    static QString libraryFor(const QString& progId);

    static void registerLocal(const QString& progId, LocalFactory factory);
    static void unregisterLocal(const QString& progId);

    // A new instance, or nullptr with the reason in *error. Comparison of ProgIDs ignores case.
    static QObject* createObject(const QString& progId, QString* error = nullptr);

    // The user's registry, the one regsvr writes.
    static QString registryFile();
    // The machine-wide registries, in the order they are consulted (existing or not).
    static QStringList machineRegistryFiles();
};

} // namespace platform::com
