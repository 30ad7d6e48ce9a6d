#pragma once

#include <memory>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {

// A per-user store of string values addressed by section and key, standing in for the
// registry. One JSON file per application under <config>/registry/. Section and key names
// compare without regard to case and may hold any character. Every write replaces the file
// atomically; a failed write keeps the old file and returns false. A file that cannot be read
// is kept aside (".damaged") before the first write, never overwritten.
class RegistryStore {
public:
    // The shared store of one application (process-wide, so every reader sees every write).
    static std::shared_ptr<RegistryStore> open(const QString& application);
    // Drops the process-wide cache (tests switch homes between cases).
    static void resetCache();

    QString read(const QString& section, const QString& key,
                 const QString& defaultValue = {}) const;
    bool contains(const QString& section, const QString& key) const;
    bool write(const QString& section, const QString& key, const QString& value);
    struct Value {
        QString section;
        QString key;
        QString value;
    };
    // Several values in one replacement of the file: all of them are stored or none. When every
    // one already holds its value the file is left alone (no write, no sync).
    bool write(const QList<Value>& values);
    bool remove(const QString& section, const QString& key);
    bool removeSection(const QString& section);
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // The sections one level below `path` in a tree of sections named like key paths
    // ("Parent\\Child"): each child's name once, in the store's order. A child exists when
    // any section lies beneath it, as a key holding only subkeys does.
    QStringList subsections(const QString& path) const;

    // Changes with every change of the values, so a reader that asks often may keep what it read
    // until then.
    quint64 revision() const { return m_revision; }

    QString filePath() const { return m_path; }
    QString application() const { return m_application; }

    explicit RegistryStore(const QString& application, const QString& path);

private:
    struct Entry {
        QString name; // as first written
        QString value;
    };
    struct Section {
        QString name;
        QMap<QString, Entry> keys; // lower-cased key -> entry
    };

    void load();
    bool save();

    QString m_application;
    QString m_path;
    QMap<QString, Section> m_sections; // lower-cased section -> section
    bool m_damaged = false;            // the file is there but could not be read
    quint64 m_revision = 1;
};

} // namespace platform
