#pragma once

#include "platform/registry/RegistryStore.h"

#include <memory>

#include <QVariant>

namespace platform {

// The host's registry values: a key path ("\Ardovan", "\Components") and a value name, stored
// in the host's own RegistryStore. Numbers are kept as decimal text and come back as numbers
// when read as such; a missing value comes back invalid (not numeric, trims to "").
class HostRegistry {
public:
    enum ValueType : int { Stored = 0, Text = 1, Number = 4 };

    static QString applicationName() { return QStringLiteral("Ardovan"); }

    HostRegistry();
    explicit HostRegistry(std::shared_ptr<RegistryStore> store);

    QVariant get(const QString& keyPath, const QString& valueName, int valueType = Stored) const;
    bool set(const QString& keyPath, const QString& valueName, const QVariant& value,
             int valueType);
    bool remove(const QString& keyPath, const QString& valueName);
    // The names of the key's subkeys ("\\Components" -> the keys below it), in the store's
    // order; empty when it has none.
    QStringList subkeys(const QString& keyPath) const;
    // True when the key holds a value or a subkey.
    bool keyExists(const QString& keyPath) const;

    RegistryStore& store() const { return *m_store; }

private:
    static QString sectionOf(const QString& keyPath);
    std::shared_ptr<RegistryStore> m_store;
};

} // namespace platform
