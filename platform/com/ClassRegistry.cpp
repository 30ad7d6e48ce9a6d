/*
 * Maps ProgIDs to the libraries that serve them and creates objects from those libraries.
 * Registration reads a library's plug-in metadata through classesOf, merges one entry per class
 * into the user's JSON table, and writes the table back whole. Entries are keyed by the lowered,
 * trimmed ProgID. createObject looks in the in-process factories first, then asks libraryFor,
 * which tries the user's file and then each machine file in order. Only then is the library loaded
 * and its ComponentFactory asked. A user's file that exists but does not parse stops every change,
 * so entries that could not be read are never lost.
 */
#include "platform/com/ClassRegistry.h"

#include "platform/com/ComponentFactory.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSaveFile>

namespace platform::com {

namespace {

// A function-local static, so the table exists on first use whatever order static objects are
// built in.
QHash<QString, ClassRegistry::LocalFactory>& locals() {
    static QHash<QString, ClassRegistry::LocalFactory> table;
    return table;
}

// Key used by every table: " Vantrel.Connect " and "vantrel.connect" both become
// "vantrel.connect", so lookups ignore case and registering under another spelling replaces the
// old entry.
QString keyOf(const QString& progId) {
    return progId.trimmed().toLower();
}

// The classes registered in one file; *damaged tells a file that is there but cannot be read
// from a missing one, so that a change never writes over classes it could not see.
QJsonObject readTableOf(const QString& path, bool* damaged) {
    // Reset first, so a missing file and a readable one both report false.
    if (damaged)
        *damaged = false;
    QFile f(path);
    if (!f.exists())
        return {};
    QJsonDocument doc;
    // A file that exists but cannot be opened leaves doc null, so it counts as damaged just like
    // bad JSON or a top-level array.
    if (f.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) {
        if (damaged)
            *damaged = true;
        return {};
    }
    // A valid object without a "classes" object gives an empty table and is not damaged.
    return doc.object().value(QStringLiteral("classes")).toObject();
}

QJsonObject readTable(bool* damaged = nullptr) {
    return readTableOf(ClassRegistry::registryFile(), damaged);
}

QString damagedMessage() {
    return QStringLiteral("%1 cannot be read; it was left as it is")
        .arg(ClassRegistry::registryFile());
}

bool writeTable(const QJsonObject& classes, QString* error) {
    // error is written without a check, so callers must pass one.
    if (!paths::ensureDir(paths::configDir())) {
        *error = QStringLiteral("cannot create %1").arg(paths::configDir());
        return false;
    }
    // QSaveFile replaces the registry only on commit, so a failed write leaves the old table in
    // place.
    QSaveFile f(ClassRegistry::registryFile());
    if (!f.open(QIODevice::WriteOnly)) {
        *error = f.errorString();
        return false;
    }
    QJsonObject root;
    root.insert(QStringLiteral("classes"), classes);
    f.write(QJsonDocument(root).toJson());
    if (!f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

// canonicalFilePath resolves links and ".." but is empty for a file that does not exist; the
// absolute path is used then.
QString canonical(const QString& libraryPath) {
    const QFileInfo fi(libraryPath);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

} // namespace

QString ClassRegistry::registryFile() {
    return paths::configDir() + QStringLiteral("/classes.json");
}

QStringList ClassRegistry::machineRegistryFiles() {
    QStringList files;
    for (const QString& dir : paths::systemDataDirs())
        files << dir + QStringLiteral("/ardovan/classes.json");
    return files;
}

QStringList ClassRegistry::classesOf(const QString& libraryPath, QString* error) {
    QStringList ids;
    // Checked first: on a missing file the metadata would be empty, and the error would wrongly
    // say "not a component library".
    if (!QFileInfo::exists(libraryPath)) {
        if (error)
            *error = QStringLiteral("%1 was not found").arg(libraryPath);
        return ids;
    }
    // QPluginLoader reads the metadata section from the file; nothing of the library runs.
    // A relative name would be looked up on the library path, not here: make it absolute.
    QPluginLoader loader(QFileInfo(libraryPath).absoluteFilePath());
    const QJsonObject meta = loader.metaData();
    // The IID is compared exactly as a string, so a library built for another interface string is
    // refused.
    if (meta.value(QStringLiteral("IID")).toString() !=
        QLatin1String(ArdovanComponentFactory_iid)) {
        if (error)
            *error = QStringLiteral("%1 is not a component library").arg(libraryPath);
        return ids;
    }
    // The plug-in's JSON file appears under "MetaData". Blank or missing progIds are skipped, e.g.
    // [{"progId":" A.B "},{}] gives [A.B].
    const QJsonArray classes = meta.value(QStringLiteral("MetaData"))
                                   .toObject()
                                   .value(QStringLiteral("classes"))
                                   .toArray();
    for (const QJsonValue& v : classes) {
        const QString id = v.toObject().value(QStringLiteral("progId")).toString().trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    if (ids.isEmpty() && error)
        *error = QStringLiteral("%1 lists no classes").arg(libraryPath);
    return ids;
}

RegistrationResult ClassRegistry::registerServer(const QString& libraryPath) {
    RegistrationResult r;
    QString error;
    r.progIds = classesOf(libraryPath, &error);
    // Nothing is written; the message carries classesOf's reason.
    if (r.progIds.isEmpty()) {
        r.message = error;
        return r;
    }
    bool damaged = false;
    QJsonObject table = readTable(&damaged);
    if (damaged) {
        r.message = damagedMessage();
        return r;
    }
    // Stored resolved, so registering through a link or a relative path gives one value that
    // unregisterServer can match.
    const QString lib = canonical(libraryPath);
    for (const QString& id : std::as_const(r.progIds)) {
        QJsonObject entry;
        entry.insert(QStringLiteral("progId"), id);
        entry.insert(QStringLiteral("library"), lib);
        // insert replaces an entry with the same key, so a ProgID moves to this library; "progId"
        // keeps the spelling the metadata gave.
        table.insert(keyOf(id), entry);
    }
    if (!writeTable(table, &error)) {
        r.message = error;
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("%1 registered").arg(libraryPath);
    return r;
}

RegistrationResult ClassRegistry::unregisterServer(const QString& libraryPath) {
    RegistrationResult r;
    bool damaged = false;
    QJsonObject table = readTable(&damaged);
    if (damaged) {
        r.message = damagedMessage();
        return r;
    }
    const QString lib = canonical(libraryPath);
    const QString plain = QFileInfo(libraryPath).absoluteFilePath();
    // erase returns the next iterator, so the loop advances by hand only when nothing was removed.
    for (auto it = table.begin(); it != table.end();) {
        const QJsonObject entry = it.value().toObject();
        const QString registered = entry.value(QStringLiteral("library")).toString();
        // An entry matches either the resolved path or the plain absolute path of the argument.
        if (registered == lib || registered == plain) {
            r.progIds << entry.value(QStringLiteral("progId")).toString();
            it = table.erase(it);
        } else {
            ++it;
        }
    }
    QString error;
    // The table is rewritten even when nothing matched; ok then comes with an empty progIds.
    if (!writeTable(table, &error)) {
        r.message = error;
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("%1 unregistered").arg(libraryPath);
    return r;
}

QString ClassRegistry::libraryFor(const QString& progId) {
    const QString key = keyOf(progId);
    // A missing or damaged user file reads as an empty table, so the lookup falls through to the
    // machine files.
    const QString own =
        readTable().value(key).toObject().value(QStringLiteral("library")).toString();
    if (!own.isEmpty())
        return own;
    // A machine file that cannot be read is nobody's to mend here: it only registers nothing.
    for (const QString& file : machineRegistryFiles()) {
        const QString lib = readTableOf(file, nullptr)
                                .value(key)
                                .toObject()
                                .value(QStringLiteral("library"))
                                .toString();
        if (lib.isEmpty())
            continue;
        // Absolute paths are used as written. A relative one is taken from the file's folder:
        // "../../lib/x.so" in /usr/share/ardovan/classes.json gives /usr/lib/x.so.
        if (QDir::isAbsolutePath(lib))
            return lib;
        return QDir::cleanPath(QFileInfo(file).absolutePath() + QLatin1Char('/') + lib);
    }
    return {};
}

void ClassRegistry::registerLocal(const QString& progId, LocalFactory factory) {
    // Replaces any factory already held under that key.
    locals().insert(keyOf(progId), std::move(factory));
}

void ClassRegistry::unregisterLocal(const QString& progId) {
    locals().remove(keyOf(progId));
}

QObject* ClassRegistry::createObject(const QString& progId, QString* error) {
    const QString key = keyOf(progId);
    // A ProgID of only spaces also trims to an empty key.
    if (key.isEmpty()) {
        if (error)
            *error = QStringLiteral("no class name given");
        return nullptr;
    }
    // An in-process factory wins over any file entry for the same ProgID.
    const auto local = locals().constFind(key);
    if (local != locals().constEnd()) {
        QObject* o = (*local)();
        if (!o && error)
            *error = QStringLiteral("%1 could not be created").arg(progId);
        return o;
    }
    const QString lib = libraryFor(progId);
    if (lib.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 is not registered").arg(progId);
        return nullptr;
    }
    // The loader keeps the library loaded for the life of the process once instance() ran,
    // so objects created from it stay valid after the loader object is gone.
    QPluginLoader loader(lib);
    QObject* root = loader.instance();
    // instance() is null when loading fails, and the cast fails when the root does not implement
    // the interface; both report the loader's error text.
    auto* factory = qobject_cast<ComponentFactory*>(root);
    if (!factory) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(lib, loader.errorString());
        return nullptr;
    }
    // The trimmed spelling as given goes to the factory, not the lowered key, so case handling is
    // left to the factory.
    QObject* o = factory->create(progId.trimmed());
    if (!o && error)
        *error = QStringLiteral("%1 does not serve %2").arg(lib, progId);
    return o;
}

} // namespace platform::com
