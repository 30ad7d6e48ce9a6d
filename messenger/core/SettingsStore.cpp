/*
 * Maps named settings onto the registry store. Reads check presence, then unseal any sealed text;
 * writes seal the values isProtected names, or any value through writeProtected, and refuse to
 * store a secret unsealed. WriteSettings seals every value before its one write, so a sealing
 * failure stores nothing. Failures are reported on standard error by section and key only.
 */
#include "messenger/core/SettingsStore.h"

#include <cstdio>

#include "messenger/core/InstallDefaults.h"
#include "messenger/core/modBasicIO.h"
#include "platform/registry/RegistryStore.h"
#include "platform/registry/Sealer.h"

namespace telvora {

namespace {

// Names only: values never leave the store.
void complain(const char* what, const QString& section, const QString& key) {
    // The doubled backslash gives one "\" between section and key, e.g. "Telvora: settings: cannot
    // write Settings\Pass".
    const QByteArray line = QStringLiteral("Telvora: settings: %1 %2\\%3\n")
                                .arg(QLatin1String(what), section, key)
                                .toLocal8Bit();
    std::fputs(line.constData(), stderr);
}

} // namespace

SettingsStore::SettingsStore(std::shared_ptr<const InstallDefaults> defaults)
    : SettingsStore(platform::RegistryStore::open(applicationName()), std::move(defaults)) {}

SettingsStore::SettingsStore(std::shared_ptr<platform::RegistryStore> store,
                             std::shared_ptr<const InstallDefaults> defaults)
    : m_store(std::move(store)), m_defaults(std::move(defaults)) {}

SettingsStore::~SettingsStore() = default;

// Both section and key compare without regard to case: "chankeys" with any key, or "SETTINGS" with
// "pass", is protected; a key named Pass in another section is not.
bool SettingsStore::isProtected(const QString& section, const QString& key) {
    if (section.compare(QLatin1String("ChanKeys"), Qt::CaseInsensitive) == 0 ||
        section.compare(QLatin1String("PrivateKeys"), Qt::CaseInsensitive) == 0)
        return true;
    return section.compare(QLatin1String("Settings"), Qt::CaseInsensitive) == 0 &&
           key.compare(QLatin1String("Pass"), Qt::CaseInsensitive) == 0;
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key,
                                   const QString& defaultValue) const {
    // Presence is tested first, so a stored "" comes back as "" rather than as the default.
    if (!m_store->contains(section, key))
        return defaultValue;
    const QString stored = m_store->read(section, key);
    // Text not in sealed form is returned as read, so values written unsealed stay readable.
    if (!platform::Sealer::isSealed(stored))
        return stored;
    bool ok = false;
    const QString clear = platform::Sealer::unseal(stored, &ok);
    // A failed unseal never returns the sealed text: the caller gets its own default.
    if (!ok) {
        complain("cannot open the protected value", section, key);
        return defaultValue;
    }
    return clear;
}

bool SettingsStore::store(const QString& section, const QString& key, const QString& value,
                          bool seal) {
    QString stored = value;
    if (seal) {
        stored = platform::Sealer::seal(value);
        // Never fall back to keeping the secret in the clear.
        if (!platform::Sealer::isSealed(stored)) {
            complain("cannot protect", section, key);
            return false;
        }
    }
    if (!m_store->write(section, key, stored)) {
        complain("cannot write", section, key);
        return false;
    }
    return true;
}

bool SettingsStore::WriteSetting(const QString& section, const QString& key, const QString& value) {
    return store(section, key, value, isProtected(section, key));
}

bool SettingsStore::WriteSettings(const QList<Value>& values) {
    QList<platform::RegistryStore::Value> stored;
    stored.reserve(values.size());
    for (const Value& v : values) {
        QString value = v.value;
        // Every value is sealed before anything is written, so one value that cannot be sealed
        // returns false with nothing stored.
        if (isProtected(v.section, v.key)) {
            value = platform::Sealer::seal(v.value);
            if (!platform::Sealer::isSealed(value)) {
                complain("cannot protect", v.section, v.key);
                return false;
            }
        }
        stored.append({v.section, v.key, value});
    }
    // One write covers the whole batch and reports only success or failure, so every value of the
    // batch is named.
    if (!m_store->write(stored)) {
        for (const Value& v : values)
            complain("cannot write", v.section, v.key);
        return false;
    }
    return true;
}

bool SettingsStore::writeProtected(const QString& section, const QString& key,
                                   const QString& value) {
    return store(section, key, value, true);
}

double SettingsStore::readNumber(const QString& section, const QString& key,
                                 const QString& defaultValue) const {
    // The default goes through LeadingNumber too: a default of "5" gives 5, and "" gives 0.
    return modBasicIO::LeadingNumber(ReadSetting(section, key, defaultValue));
}

QString SettingsStore::installDefault(const QString& section, const QString& key,
                                      const QString& fallback) const {
    // Without installation defaults, every lookup gives the fallback.
    return m_defaults ? m_defaults->value(section, key, fallback) : fallback;
}

quint64 SettingsStore::revision() const {
    return m_store->revision();
}

QString SettingsStore::filePath() const {
    return m_store->filePath();
}

} // namespace telvora
