#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::paths {

namespace {

QString envPath(const char* name) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString() : QDir::cleanPath(v);
}

QString homeChild(const char* child) {
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(child));
}

} // namespace

QString configDir() {
    QString base = envPath("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = homeChild(".config");
    return base + QStringLiteral("/ardovan");
}

QString runtimeDir() {
    const QString dir = envPath("XDG_RUNTIME_DIR");
    if (!dir.isEmpty())
        return dir;
    // Without a session's runtime folder Qt makes (or checks) a private one of ours: owned by
    // us and closed to everybody else, so no other user can hold our lock or socket name.
    // When that folder is someone else's, Qt refuses it; our config folder is ours for sure.
    const QString fallback = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return fallback.isEmpty() ? configDir() + QStringLiteral("/runtime") : fallback;
}

QString programDir() {
    const QString explicitHome = envPath("ARDOVAN_HOME");
    if (!explicitHome.isEmpty())
        return explicitHome;
    QString base = envPath("XDG_DATA_HOME");
    if (base.isEmpty())
        base = homeChild(".local/share");
    return base + QStringLiteral("/ardovan");
}

QString messengerDir() {
    const QString explicitHome = envPath("TELVORA_HOME");
    if (!explicitHome.isEmpty())
        return explicitHome;
    return programDir() + QStringLiteral("/Telvora");
}

QStringList systemDataDirs() {
    QStringList dirs;
    // Relative entries are invalid by the base directory rules and are left out.
    for (const QString& entry :
         qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString dir = QDir::cleanPath(entry);
        if (QDir::isAbsolutePath(dir) && !dirs.contains(dir))
            dirs << dir;
    }
    if (dirs.isEmpty())
        dirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    return dirs;
}

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString installBinDir() {
    return QStringLiteral(ARDOVAN_INSTALL_BINDIR);
}

QString installedProgram(const QString& name, const QString& binDir) {
    const QString here = QFileInfo(executableDir()).canonicalFilePath();
    const QString installed = QFileInfo(binDir).canonicalFilePath();
    if (here.isEmpty() || here != installed)
        return {};
    const QString program = QDir::cleanPath(binDir) + QLatin1Char('/') + name;
    return QFileInfo(program).isExecutable() ? program : QString();
}

bool ensureDir(const QString& path) {
    return QDir().mkpath(path);
}

} // namespace platform::paths
