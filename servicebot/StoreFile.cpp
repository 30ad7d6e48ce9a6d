/*
 * Reads and writes the store's line files. readLines accepts only content that ends in CR LF.
 * writeLines replaces a file through QSaveFile, which writes a temporary file and renames it on
 * commit. keepAside renames an unreadable file to the first free ".unreadable" name.
 */
#include "servicebot/StoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace servicebot {

namespace StoreFile {

ReadResult readLines(const QString& path, QList<QByteArray>* lines, QString* error) {
    // Cleared first, so a Missing or Unreadable result always leaves an empty list.
    lines->clear();
    QFile file(path);
    if (!file.exists())
        return ReadResult::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return ReadResult::Unreadable;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return ReadResult::Unreadable;
    }
    // An empty file is Read with no lines.
    if (content.isEmpty())
        return ReadResult::Read;
    if (!content.endsWith("\r\n")) {
        if (error)
            *error = QStringLiteral("the file ends inside a line");
        return ReadResult::Unreadable;
    }
    *lines = content.left(content.size() - 2).split('\n');
    for (QByteArray& line : *lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The last split piece had its CR LF taken off above.
    return ReadResult::Read;
}

bool writeLines(const QString& path, const QList<QByteArray>& lines, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray content;
    for (const QByteArray& line : lines)
        content += line + "\r\n";
    // On a short write or a failed commit the uncommitted QSaveFile discards its temporary file,
    // and the old file stays as it was.
    if (file.write(content) != content.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString keepAside(const QString& path) {
    QString target = path + QStringLiteral(".unreadable");
    // When "x.unreadable" exists, the next tries are "x.unreadable.1", "x.unreadable.2" and so on,
    // up to the first free name.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable.%1").arg(n);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace StoreFile

} // namespace servicebot
