#pragma once

#include <QString>
#include <QStringList>

namespace ardovan {

// The host's program folder: created on first start and seeded with the files a fresh
// installation has (the plug-in list, the sounds, the installation defaults).
class ProgramFolder {
public:
    // Creates `folder` when missing and copies every seed file that is not there yet.
    // False when the folder cannot be created.
    static bool prepare(const QString& folder);
    // Seed files, relative to the program folder.
    static QStringList seedFiles();
    // The shipped content of one seed file.
    static QByteArray seed(const QString& relative);
};

} // namespace ardovan
