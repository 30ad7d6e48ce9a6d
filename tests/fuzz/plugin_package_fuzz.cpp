// The plug-in package reader (packages come from anywhere): a package it accepts never names a
// place outside the program folder (no "..", no absolute name elsewhere, no symbolic link on
// the way, not the host's own files), and every length it accepts lies inside the file.
//
// The program folder holds a sub-folder and a symbolic link to a folder outside it, so a name
// through the link is tried as well.
#include "FuzzCheck.h"
#include "host/plugins/PluginPackage.h"

#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using ardovan::PackageExtra;
using ardovan::PluginPackage;

namespace {

struct Folders {
    Folders() {
        const QString root = fuzz::scratchFolder();
        program = root + QStringLiteral("/program");
        outside = root + QStringLiteral("/outside");
        QDir().mkpath(program + QStringLiteral("/sub"));
        QDir().mkpath(outside);
        QFile::link(outside, program + QStringLiteral("/link"));
        package = root + QStringLiteral("/input.pkg");
    }
    QString program;
    QString outside;
    QString package;
};

bool strictlyInside(const QString& path, const QString& folder) {
    return path.startsWith(folder + QLatin1Char('/')) && QDir::cleanPath(path) == path &&
           path.size() > folder.size() + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Folders folders;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(folders.package);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 0;
    }
    PluginPackage package;
    if (package.load(folders.package, folders.program) != PluginPackage::Status::Ok)
        return 0;

    FUZZ_CHECK(PluginPackage::isPlainName(package.name()), "library name is a plain file name");
    FUZZ_CHECK(!package.progId().isEmpty(), "a class name is given");
    FUZZ_CHECK(package.library().size() <= bytes.size(), "the library lies inside the file");
    for (const PackageExtra& extra : package.extras()) {
        FUZZ_CHECK(strictlyInside(extra.path, folders.program),
                   "extra outside the program folder: " + fuzz::show(extra.path));
        FUZZ_CHECK(!extra.path.startsWith(folders.program + QStringLiteral("/link/")) &&
                       extra.path != folders.program + QStringLiteral("/link"),
                   "extra through a symbolic link: " + fuzz::show(extra.path));
        const QString parent = QFileInfo(extra.path).absolutePath();
        if (QFileInfo::exists(parent))
            FUZZ_CHECK(QFileInfo(parent).canonicalFilePath().startsWith(
                           QFileInfo(folders.program).canonicalFilePath()),
                       "extra's folder leads elsewhere: " + fuzz::show(extra.path));
        FUZZ_CHECK(!extra.path.endsWith(QStringLiteral(".uninst"), Qt::CaseInsensitive) &&
                       extra.path != folders.program + QStringLiteral("/plugin.lst"),
                   "extra takes a file of the host's: " + fuzz::show(extra.path));
        FUZZ_CHECK(extra.offset >= 0 && extra.length >= 0 &&
                       extra.offset + extra.length <= bytes.size(),
                   "extra's content lies inside the file");
    }
    return 0;
}
