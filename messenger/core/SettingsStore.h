#pragma once

#include <memory>

#include <QList>
#include <QString>

namespace platform {
class RegistryStore;
}

namespace telvora {

class InstallDefaults;

// The messenger's settings: string values under the application "Telvora", addressed by a
// section and a key, kept in the per-user registry stand-in of platform/registry.
//
// - Sections and keys compare without regard to case and may hold any character
//   ("TimeStamp_#chan" and "Timestamp_#CHAN" are one value).
// - Every reader names its own default; reading stores nothing, so a default holds until the
//   key's first write. Switches are "T"/"F", numbers decimal text (see readNumber).
// - Protected values (Settings\Pass and every value of ChanKeys and PrivateKeys) are sealed with
//   the per-user key before they are stored and come back in the clear. A value found unsealed
//   (written before sealing existed) comes back unchanged. Any other value can be sealed with
//   writeProtected.
// - Every write replaces the settings file atomically; a failed write keeps the old value and
//   returns false.
// - No value ever goes to standard error or into an error box; failures name section and key.
//
// Sections: Settings, ChanSettings, PMSettings, ChanKeys, PrivateKeys, Storage, Information,
// Incompleted.
class SettingsStore {
public:
    // The store of the application "Telvora"; `defaults` (may be null) answers installDefault.
    explicit SettingsStore(std::shared_ptr<const InstallDefaults> defaults = nullptr);
    SettingsStore(std::shared_ptr<platform::RegistryStore> store,
                  std::shared_ptr<const InstallDefaults> defaults);
    ~SettingsStore();

    // The stored value (also "" when "" was stored), else `defaultValue`. A protected value that
    // cannot be opened (damaged, sealed under another key) gives `defaultValue`.
    QString ReadSetting(const QString& section, const QString& key,
                        const QString& defaultValue) const;
    // Stores the value (sealed when the key is protected); false when it could not be stored.
    bool WriteSetting(const QString& section, const QString& key, const QString& value);
    struct Value {
        QString section;
        QString key;
        QString value;
    };
    // Stores several values in one replacement of the file, each sealed as WriteSetting would:
    // all or none. Values that are stored already cost nothing (no write, no sync).
    bool WriteSettings(const QList<Value>& values);
    // Stores the value sealed whatever its key.
    bool writeProtected(const QString& section, const QString& key, const QString& value);

    // The leading number of the stored text (0 when it has none), or of `defaultValue`.
    double readNumber(const QString& section, const QString& key,
                      const QString& defaultValue) const;
    // The value the installation gives a setting the member never saved (Settings\Pass: the
    // installation's default server password), or `fallback`.
    QString installDefault(const QString& section, const QString& key,
                           const QString& fallback = {}) const;

    // Changes with every change of any value (see RegistryStore::revision).
    quint64 revision() const;

    static bool isProtected(const QString& section, const QString& key);
    static QString switchText(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }
    static QString applicationName() { return QStringLiteral("Telvora"); }

    // The file the values live in (for tests and diagnostics).
    QString filePath() const;

private:
    bool store(const QString& section, const QString& key, const QString& value, bool seal);

    std::shared_ptr<platform::RegistryStore> m_store;
    std::shared_ptr<const InstallDefaults> m_defaults;
};

} // namespace telvora
