/*
 * Walks a folder and everything below it, hidden and system entries included, and maps each
 * entry's path relative to that folder onto its bytes or a marker. Two snapshots compare equal
 * only when every path and every content matches.
 */
#include "tests/support/FolderSnapshot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QMap<QString, QByteArray> folderSnapshot(const QString& folder) {
    QMap<QString, QByteArray> out;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        QByteArray v;
        // This is tested before isDir, so a link to a folder records its target instead of
        // "<dir>".
        if (fi.isSymLink())
            v = "-> " + fi.symLinkTarget().toUtf8();
        else if (fi.isDir())
            v = "<dir>";
        else {
            QFile f(path);
            v = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
        out.insert(base.relativeFilePath(path), v);
    }
    return out;
}

} // namespace testsupport
