/*
 * Seeds a new program folder with the default files. seedFiles lists the copies compiled into the
 * HostSeed resource. seed picks, for each file, the first installed copy among the system data
 * folders, else the built-in one. prepare writes each file that is still missing into the folder.
 */
#include "host/core/ProgramFolder.h"

#include "host/core/FolderPath.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// Q_INIT_RESOURCE has to be called outside any namespace, hence this free function.
static void initHostSeed() {
    Q_INIT_RESOURCE(HostSeed);
}

namespace ardovan {

namespace {
const QString SeedRoot = QStringLiteral(":/ardovan/seed/");
}

QStringList ProgramFolder::seedFiles() {
    initHostSeed();
    QStringList files;
    QDirIterator it(SeedRoot, QDir::Files, QDirIterator::Subdirectories);
    // Paths are kept relative to the seed root, so ":/ardovan/seed/a/b" becomes "a/b"; the list
    // comes only from the built-in copies.
    while (it.hasNext())
        files << it.next().mid(SeedRoot.size());
    files.sort();
    return files;
}

QByteArray ProgramFolder::seed(const QString& relative) {
    // Data folders are tried in the order the platform returns them, and the first copy that opens
    // wins. A file found nowhere yields an empty array.
    for (const QString& dir : platform::paths::systemDataDirs()) {
        QFile installed(dir + QStringLiteral("/ardovan/seed/") + relative);
        if (installed.open(QIODevice::ReadOnly))
            return installed.readAll();
    }
    initHostSeed();
    QFile f(SeedRoot + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ProgramFolder::prepare(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& relative : seedFiles()) {
        const QString target = AddBackslash(folder) + relative;
        // Existing files are never overwritten, so a user's edited list or sounds survive every
        // start.
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile out(target);
        // A file that cannot be written is skipped; the result reports only whether the folder
        // could be made.
        if (out.open(QIODevice::WriteOnly))
            out.write(seed(relative));
    }
    return true;
}

} // namespace ardovan
