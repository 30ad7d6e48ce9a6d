#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace servicebot {

// The files of the bot's store: lines ending in CR LF, replaced whole (temporary file and
// rename) so a crash leaves the old content or the new, never half of one. A file the bot
// cannot read is moved aside under a name of its own and never written over.
namespace StoreFile {

enum class ReadResult { Read, Missing, Unreadable };

// The file's lines (without their CR LF). A file that does not end in CR LF was cut short.
ReadResult readLines(const QString& path, QList<QByteArray>* lines, QString* error = nullptr);
// Replaces the file with these lines; false (and the old content kept) on failure.
bool writeLines(const QString& path, const QList<QByteArray>& lines, QString* error = nullptr);
// Renames the file to "<name>.unreadable" (then ".unreadable.1", ...) and returns the new
// path; an empty string when it could not be moved.
QString keepAside(const QString& path);

} // namespace StoreFile

} // namespace servicebot
