/*
 * Keeps one JSON file per application as a map of lower-cased section names to sections, each a
 * map of lower-cased keys to entries that remember their first spelling. open hands out one shared
 * instance per file path through a weak cache plus a pinned strong reference, and the constructor
 * removes stale save files and loads the file once. Every change edits the in-memory map, rewrites
 * the whole file through save, and restores the copy taken before the change if the save fails. A
 * file that could not be read leaves m_damaged set until save moves it aside.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/core/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace platform {

namespace {

// Holds weak references by file path, so open returns the live store for a path as long as anyone
// still holds it.
QHash<QString, std::weak_ptr<RegistryStore>>& cache() {
    static QHash<QString, std::weak_ptr<RegistryStore>> stores;
    return stores;
}

// Keeps the last store of each file alive while nothing else holds it, so repeated short-lived
// readers do not reread the file every time.
QHash<QString, std::shared_ptr<RegistryStore>>& pinned() {
    static QHash<QString, std::shared_ptr<RegistryStore>> stores;
    return stores;
}

// Moves a file that could not be read out of the way under a name of its own, so that the next
// write does not replace what it held.
bool setAside(const QString& path) {
    QString aside = path + QStringLiteral(".damaged");
    // Picks the first free name: path.damaged, then path.damaged1, path.damaged2 and so on.
    for (int n = 1; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged") + QString::number(n);
    // When the rename fails, save fails too, so the unreadable file is not replaced.
    if (!QFile::rename(path, aside))
        return false;
    qWarning("registry: %s could not be read; kept as %s", qPrintable(path), qPrintable(aside));
    return true;
}

// Where the file system has no unnamed temporary files, a write killed before its commit
// leaves the save file's "<name>.XXXXXX" beside the settings for good. Only old ones go: a
// fresh one may belong to a write going on in another process right now.
void removeStaleSaveFiles(const QString& path) {
    const QFileInfo target(path);
    // Matches only the file name plus a dot and exactly six letters or digits, such as
    // "app.json.aB3xYz". "app.json.damaged" has seven letters after the dot and is left alone.
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    // Anything modified within the last 60 seconds is kept.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QFileInfoList found = target.dir().entryInfoList(
        {target.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& f : found) {
        // Symbolic links are left in place, as are matching files newer than the cutoff.
        if (ours.match(f.fileName()).hasMatch() && !f.isSymLink() &&
            f.lastModified().toUTC() < before)
            QFile::remove(f.filePath());
    }
}

} // namespace

std::shared_ptr<RegistryStore> RegistryStore::open(const QString& application) {
    // Characters other than letters, digits, '-' and '_' become '_', so "My App" and "My_App" map
    // to one file. Since the cache is keyed by path, they also share one store.
    QString safe = application;
    for (QChar& c : safe)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    const QString path =
        paths::configDir() + QStringLiteral("/registry/") + safe + QStringLiteral(".json");
    // lock yields null when the path was never cached or its store has been destroyed, and a new
    // store is made then.
    if (auto existing = cache().value(path).lock())
        return existing;
    auto store = std::make_shared<RegistryStore>(application, path);
    cache().insert(path, store);
    // Replaces any earlier pinned store for the path, so at most one otherwise unused store per
    // file stays in memory until resetCache.
    pinned().insert(path, store);
    return store;
}

void RegistryStore::resetCache() {
    cache().clear();
    pinned().clear();
}

RegistryStore::RegistryStore(const QString& application, const QString& path)
    : m_application(application), m_path(path) {
    removeStaleSaveFiles(m_path);
    load();
}

void RegistryStore::load() {
    // Both members are reset before reading, so a missing file is an empty store, not a damaged
    // one.
    m_sections.clear();
    m_damaged = false;
    QFile f(m_path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        return;
    }
    // A parse error or a top level that is not an object marks the store damaged. It then starts
    // empty and the file stays untouched until a save moves it aside.
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) {
        m_damaged = true;
        return;
    }
    // Stored as an array of sections so that names keep their exact spelling.
    const QJsonArray sections = doc.object().value(QStringLiteral("sections")).toArray();
    for (const QJsonValue& sv : sections) {
        const QJsonObject so = sv.toObject();
        Section s;
        s.name = so.value(QStringLiteral("name")).toString();
        const QJsonArray values = so.value(QStringLiteral("values")).toArray();
        for (const QJsonValue& kv : values) {
            const QJsonArray pair = kv.toArray();
            if (pair.size() != 2)
                continue;
            const QString key = pair.at(0).toString();
            s.keys.insert(key.toLower(), Entry{key, pair.at(1).toString()});
        }
        m_sections.insert(s.name.toLower(), s);
    }
}

bool RegistryStore::save() {
    if (!paths::ensureDir(m_path.left(m_path.lastIndexOf(QLatin1Char('/')))))
        return false;
    QJsonArray sections;
    for (const Section& s : std::as_const(m_sections)) {
        QJsonArray values;
        for (const Entry& e : s.keys)
            values.append(QJsonArray{e.name, e.value});
        QJsonObject so;
        so.insert(QStringLiteral("name"), s.name);
        so.insert(QStringLiteral("values"), values);
        sections.append(so);
    }
    QJsonObject root;
    root.insert(QStringLiteral("application"), m_application);
    root.insert(QStringLiteral("sections"), sections);
    // The damaged file is moved aside only now, right before it would be replaced, so a store that
    // is never written leaves it where it is.
    if (m_damaged) {
        if (!setAside(m_path))
            return false;
        m_damaged = false;
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Owner-only permissions are set on the save file before commit renames it over the target.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // commit either replaces the file whole or leaves the old one, and it also returns false when
    // an earlier write failed.
    return f.commit();
}

QString RegistryStore::read(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    // Both names are lower-cased, matching how load and write key the maps.
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.constEnd())
        return defaultValue;
    const auto e = s->keys.constFind(key.toLower());
    return e == s->keys.constEnd() ? defaultValue : e->value;
}

bool RegistryStore::contains(const QString& section, const QString& key) const {
    const auto s = m_sections.constFind(section.toLower());
    return s != m_sections.constEnd() && s->keys.contains(key.toLower());
}

bool RegistryStore::write(const QString& section, const QString& key, const QString& value) {
    // The revision moves even when the save then fails and the old values are restored.
    ++m_revision;
    // This copy is what a failed save puts back, so the map never keeps a value the file lacks.
    const auto before = m_sections;
    // operator[] creates the section when it is missing. Its stored name is the spelling of the
    // first write; later writes in another case keep that spelling.
    Section& s = m_sections[section.toLower()];
    if (s.name.isEmpty())
        s.name = section;
    Entry& e = s.keys[key.toLower()];
    if (e.name.isEmpty())
        e.name = key;
    e.value = value;
    if (!save()) {
        m_sections = before;
        return false;
    }
    return true;
}

bool RegistryStore::write(const QList<Value>& values) {
    bool changed = false;
    // Stops comparing at the first value that is missing or differs. When none does, nothing is
    // saved and the revision stays as it was.
    for (const Value& v : values)
        changed = changed || !contains(v.section, v.key) || read(v.section, v.key) != v.value;
    if (!changed)
        return true;
    const auto before = m_sections;
    // Values apply in list order, so when two name the same key in different case, the last value
    // is kept under the spelling already stored or the first one met.
    for (const Value& v : values) {
        Section& s = m_sections[v.section.toLower()];
        if (s.name.isEmpty())
            s.name = v.section;
        Entry& e = s.keys[v.key.toLower()];
        if (e.name.isEmpty())
            e.name = v.key;
        e.value = v.value;
    }
    if (!save()) {
        m_sections = before;
        return false;
    }
    return true;
}

bool RegistryStore::remove(const QString& section, const QString& key) {
    auto s = m_sections.find(section.toLower());
    // Removing a key that is not there succeeds without a write and leaves the revision unchanged.
    if (s == m_sections.end() || !s->keys.contains(key.toLower()))
        return true;
    ++m_revision;
    const auto before = m_sections;
    s->keys.remove(key.toLower());
    if (!save()) {
        m_sections = before;
        return false;
    }
    return true;
}

bool RegistryStore::removeSection(const QString& section) {
    // Only the exact section goes; sections below it, such as "X\Y" under "X", stay.
    if (!m_sections.contains(section.toLower()))
        return true;
    ++m_revision;
    const auto before = m_sections;
    m_sections.remove(section.toLower());
    if (!save()) {
        m_sections = before;
        return false;
    }
    return true;
}

// Names come in the order of their lower-cased map keys; this is the store's order that subkeys
// reports.
QStringList RegistryStore::sections() const {
    QStringList names;
    for (const Section& s : m_sections)
        names << s.name;
    return names;
}

QStringList RegistryStore::keys(const QString& section) const {
    QStringList names;
    const auto s = m_sections.constFind(section.toLower());
    if (s != m_sections.constEnd())
        for (const Entry& e : s->keys)
            names << e.name;
    return names;
}

QStringList RegistryStore::subsections(const QString& path) const {
    QString prefix = path;
    // Trailing backslashes are dropped and one is added back, so "A\" and "A" both list what lies
    // under "A\". An empty path lists the top-level names.
    while (prefix.endsWith(QLatin1Char('\\')))
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix += QLatin1Char('\\');
    QStringList names;
    QStringList seen;
    for (const Section& s : m_sections) {
        // Example: under "A", the sections "A\B", "a\B\C" and "A\D" give B and D, each once,
        // spelled as first met. A section named exactly like the prefix is skipped.
        if (!s.name.startsWith(prefix, Qt::CaseInsensitive) || s.name.size() == prefix.size())
            continue;
        const QString child = s.name.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        // An empty child comes from a doubled backslash right after the prefix, and such children
        // are skipped.
        if (child.isEmpty() || seen.contains(child.toLower()))
            continue;
        seen << child.toLower();
        names << child;
    }
    return names;
}

} // namespace platform
