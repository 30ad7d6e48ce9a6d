#pragma once

#include <QString>
#include <QStringList>

// Where things live at run time. Every folder can be moved by the environment, which is how
// tests keep away from the user's real home.
namespace platform::paths {

// $XDG_CONFIG_HOME/ardovan: settings, the class registry, the key file.
QString configDir();
// $XDG_RUNTIME_DIR (falls back to a per-user folder in the temporary directory).
QString runtimeDir();
// The host's program folder: $ARDOVAN_HOME, else $XDG_DATA_HOME/ardovan.
QString programDir();
// The messenger's folder: $TELVORA_HOME, else <program folder>/Telvora.
QString messengerDir();
// The machine's data folders: the absolute entries of $XDG_DATA_DIRS, else /usr/local/share and
// /usr/share, in order of preference.
QStringList systemDataDirs();
// Folder of the running executable (where regsvr, the plug-ins and resources sit after a build).
QString executableDir();

// The folder `cmake --install` puts the programs in, as configured.
QString installBinDir();
// `binDir`/`name` when the running executable is the one installed there (its folder the same
// folder, however reached), else empty. Desktop entries name this path rather than the resolved
// one, so they survive a package update and keep the links an installation made.
QString installedProgram(const QString& name, const QString& binDir = installBinDir());

// Creates the folder (and its parents) when missing; false when that is impossible.
bool ensureDir(const QString& path);

} // namespace platform::paths
