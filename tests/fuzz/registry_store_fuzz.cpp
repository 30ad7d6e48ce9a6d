// The settings store's reader (a settings file may be damaged or edited by hand): any file
// content is read without harm; what was read survives the next write unchanged, beside the new
// value; and a file that could not be read is kept aside with its bytes before it is replaced.
#include "FuzzCheck.h"
#include "platform/registry/RegistryStore.h"

#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFile>
#include <QMap>

using platform::RegistryStore;

namespace {

// section -> key -> value, names lower-cased as the store compares them.
using Snapshot = QMap<QString, QMap<QString, QString>>;

Snapshot snapshot(const RegistryStore& store) {
    Snapshot out;
    for (const QString& section : store.sections()) {
        auto& keys = out[section.toLower()];
        for (const QString& key : store.keys(section))
            keys.insert(key.toLower(), store.read(section, key));
    }
    return out;
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString folder = fuzz::scratchFolder() + QStringLiteral("/registry");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/Fuzz.json");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 0;
    }

    Snapshot before;
    {
        RegistryStore store(QStringLiteral("Fuzz"), path);
        before = snapshot(store);
        if (!store.write(QStringLiteral("Added Section"), QStringLiteral("Added/Key"),
                         QStringLiteral("value")))
            return 0;
    }
    RegistryStore again(QStringLiteral("Fuzz"), path);
    Snapshot expected = before;
    expected[QStringLiteral("added section")].insert(QStringLiteral("added/key"),
                                                     QStringLiteral("value"));
    FUZZ_CHECK(snapshot(again) == expected, "a write lost or changed what was read");

    // Kept aside whole when it was not a settings file at all.
    const QString aside = path + QStringLiteral(".damaged");
    if (QFile::exists(aside))
        FUZZ_CHECK(contentOf(aside) == bytes, "the damaged file was not kept as it was");
    return 0;
}
