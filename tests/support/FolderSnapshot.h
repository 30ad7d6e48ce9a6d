#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace testsupport {

// Everything below a folder: relative path -> content ("<dir>" for folders, "-> target" for
// links), to prove an operation left a folder byte-identical.
QMap<QString, QByteArray> folderSnapshot(const QString& folder);

} // namespace testsupport
