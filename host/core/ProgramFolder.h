#pragma once

#include <QString>
#include <QStringList>

namespace ardovan {

// The host's program folder: created on first start and seeded with the files a fresh
// installation has (the plug-in list, the sounds, the installation defaults). An installed
// program finds them in <data dir>/ardovan/seed of the machine's data folders, where an
// administrator may adapt them for every new user; the copies built into the program stand in
// for any that is not there.
class ProgramFolder {
public:
    // Creates `folder` when missing and copies every seed file that is not there yet.
    // False when the folder cannot be created.
    static bool prepare(const QString& folder);
    // Seed files, relative to the program folder.
    static QStringList seedFiles();
    // The content of one seed file: the installed copy, else the built-in one.
    static QByteArray seed(const QString& relative);
};

} // namespace ardovan
