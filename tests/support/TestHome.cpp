/*
 * Points eight environment variables that name run-time folders at subfolders of one temporary
 * directory for the object's life, then puts them back. The constructor saves each variable's old
 * value before overwriting it, creates the folders and drops the registry store's cache so later
 * reads see the new home. The destructor drops the cache again and restores or unsets each saved
 * variable. The path getters and file helpers all build on root(), so their paths are only valid
 * while the object lives.
 */
#include "tests/support/TestHome.h"

#include "platform/registry/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

namespace {
// XDG_DATA_DIRS too: the machine-wide class registry of an installed copy must not reach tests.
const char* const Vars[8] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                             "ARDOVAN_HOME",    "TELVORA_HOME",  "HOME",
                             "XDG_CACHE_HOME",  "XDG_DATA_DIRS"};
} // namespace

TestHome::TestHome() {
    // Saved before any change and in the same order as Vars, so the destructor restores each one
    // by the same index.
    for (int i = 0; i < 8; ++i)
        m_saved[i] = qgetenv(Vars[i]);
    const QString r = m_dir.path();
    for (const char* sub :
         {"config", "data", "runtime", "program", "program/Telvora", "home", "cache", "system"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    // Owner-only access, as the XDG base directory rules ask of a runtime folder; Qt warns about a
    // runtime folder with other permissions.
    QFile::setPermissions(r + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(r + QStringLiteral("/runtime")));
    qputenv("ARDOVAN_HOME", QFile::encodeName(r + QStringLiteral("/program")));
    qputenv("TELVORA_HOME", QFile::encodeName(r + QStringLiteral("/program/Telvora")));
    qputenv("HOME", QFile::encodeName(r + QStringLiteral("/home")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(r + QStringLiteral("/cache")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(r + QStringLiteral("/system")));
    // Dropped after the variables change, so nothing cached under the previous environment is
    // served from here on.
    platform::RegistryStore::resetCache();
}

TestHome::~TestHome() {
    platform::RegistryStore::resetCache();
    for (int i = 0; i < 8; ++i) {
        // qgetenv gives a null array for a variable that was not set, so such a variable is unset
        // again rather than left set to an empty value.
        if (m_saved[i].isNull())
            qunsetenv(Vars[i]);
        else
            qputenv(Vars[i], m_saved[i]);
    }
}

QString TestHome::configDir() const {
    return root() + QStringLiteral("/config/ardovan");
}
QString TestHome::programDir() const {
    return root() + QStringLiteral("/program");
}
QString TestHome::messengerDir() const {
    return root() + QStringLiteral("/program/Telvora");
}
QString TestHome::runtimeDir() const {
    return root() + QStringLiteral("/runtime");
}
QString TestHome::systemDataDir() const {
    return root() + QStringLiteral("/system");
}

// A failed open is not reported: the path comes back anyway, and reading it gives whatever was
// there before, or nothing.
QString TestHome::writeFile(const QString& relative, const QByteArray& content) const {
    const QString path = root() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return path;
}

QByteArray TestHome::readFile(const QString& relative) const {
    QFile f(root() + QLatin1Char('/') + relative);
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace testsupport
