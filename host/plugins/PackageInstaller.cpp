/*
 * Drives a package install: load, duplicate and ownership checks, journaled extraction, server
 * registration, then a saved list entry, a plug-in reload and the host refresh links. A failure
 * before commit lets the journal take the files back. InstallGroup feeds each named package
 * through Install. Uninstall and upgrade remove nothing here: they append a restart line to the
 * plug-in's uninstall script, start the detached runner with this process id, drop the table entry
 * and end the host, leaving handedOver set.
 */
#include "host/plugins/PackageInstaller.h"

#include "host/plugins/FolderGuard.h"
#include "host/plugins/InstallJournal.h"
#include "host/plugins/PluginPackage.h"
#include "host/core/PluginTable.h"
#include "host/plugins/UninstallScript.h"
#include "platform/com/ClassRegistry.h"
#include "platform/core/Paths.h"
#include "platform/ui/Prompts.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace ardovan {

using platform::ui::PromptAnswer;
using platform::ui::PromptButtons;
using platform::ui::PromptIcon;
using platform::ui::Prompts;

// The program folder is that of the table's list file. startDetached, hostProgram and
// runnerProgram get defaults here; the refresh and terminate links may stay empty and are tested
// before each call.
PackageInstaller::PackageInstaller(PluginTable& table, PluginHostLinks links)
    : m_table(table), m_links(std::move(links)),
      m_programDir(QDir::cleanPath(QFileInfo(table.listPath()).absolutePath())) {
    if (!m_links.startDetached)
        m_links.startDetached = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    if (m_links.hostProgram.isEmpty())
        m_links.hostProgram = QCoreApplication::applicationFilePath();
    if (m_links.runnerProgram.isEmpty())
        m_links.runnerProgram = platform::paths::executableDir() + QStringLiteral("/uninstrunner");
}

void PackageInstaller::status(const QString& text) {
    if (statusChanged)
        statusChanged(text);
}

// A refusal shows its box only when not silent, while fail always shows one and also writes to
// stderr.
PackageInstaller::Result PackageInstaller::refuse(bool silent, const QString& text) {
    status({});
    if (!silent)
        Prompts::message(text, QStringLiteral("Error"), PromptIcon::Critical);
    return Result::Refused;
}

PackageInstaller::Result PackageInstaller::fail(const QString& why) {
    status({});
    std::fprintf(stderr, "ardovan: plug-in installation failed: %s\n", qPrintable(why));
    Prompts::message(QStringLiteral("Plugin installation error!\r\n") + why,
                     QStringLiteral("Install Error"), PromptIcon::Critical);
    return Result::Failed;
}

PackageInstaller::Result PackageInstaller::Install(const QString& packageFilename, bool silent) {
    QString path = packageFilename;
    // A bare file name with no slash is looked up in the program folder, e.g. "x.pkg" becomes
    // "<program folder>/x.pkg".
    if (!path.contains(QLatin1Char('/')))
        path = m_programDir + QLatin1Char('/') + path;

    status(QStringLiteral("Loading information..."));
    PluginPackage package;
    // A file without a package tag is a refusal that a silent run keeps quiet; a damaged package
    // is a failure shown even when silent.
    switch (package.load(path, m_programDir)) {
    case PluginPackage::Status::NotAPackage:
        return refuse(silent, QStringLiteral("Invalid plugin file!"));
    case PluginPackage::Status::Invalid:
        return fail(package.error());
    case PluginPackage::Status::Ok:
        break;
    }

    // Class names are compared in upper case, with the table's entries trimmed first.
    const QString id = package.progId().toUpper();
    for (int i = 0; i < m_table.PluginCount(); ++i) {
        const PluginEntry& e = m_table.entry(i);
        if (e.ProgID.trimmed().toUpper() != id)
            continue;
        // Only a PKG2 package with a strictly higher version may replace an entry; e.g. entry
        // version 3 and package version 3 is refused, as is any PKGx package.
        if (!package.isPkg2() || e.Version >= package.version())
            return refuse(silent, QStringLiteral("Plugin already registered, or plugin version is "
                                                 "older than the existing one!"));
        // Asked even when silent: an upgrade restarts the host.
        const PromptAnswer a = Prompts::message(
            QStringLiteral("This plugin already exists in your system, but the package you are "
                           "trying to install contains a newer version of that plugin. Do you "
                           "want to upgrade it to the new version?."),
            QStringLiteral("Error"), PromptIcon::Information, PromptButtons::YesNo);
        if (a != PromptAnswer::Yes) {
            status({});
            return Result::Cancelled;
        }
        status({});
        // The runner restarts the host with "/r" and the package's absolute path once the old
        // plug-in is removed.
        const QString restart = QStringLiteral("/r ") + QFileInfo(path).absoluteFilePath();
        // Upgrading means the runner took over and the host is ending; a failed hand-over leaves
        // the old entry listed.
        return Uninstall(i, restart) ? Result::Upgrading : Result::Failed;
    }

    // Checked before a byte is written: room in the table, and files no one else owns.
    if (m_table.PluginCount() >= PluginTable::Capacity)
        return fail(
            QStringLiteral("The plugin list is full (%1 plugins).").arg(PluginTable::Capacity));
    for (int i = 0; i < m_table.PluginCount(); ++i) {
        const PluginEntry& e = m_table.entry(i);
        // Each existing entry's library path is compared case-insensitively with every extra of
        // the new package, so an extra cannot overwrite another plug-in's library.
        const QString theirs = UninstallScript::libraryPath(m_programDir, e.Name);
        if (e.Name.compare(package.name(), Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("The library name %1 is already used by %2.")
                            .arg(package.name(), e.ProgID));
        for (const PackageExtra& x : package.extras())
            if (x.path.compare(theirs, Qt::CaseInsensitive) == 0)
                return fail(
                    QStringLiteral("The package would overwrite %1 of %2.").arg(theirs, e.ProgID));
    }
    const FolderGuard guard(m_programDir);
    QString why;
    const QString library = UninstallScript::libraryPath(m_programDir, package.name());
    const QString script = UninstallScript::pathFor(m_programDir, package.name());
    // Both paths come from the package name, which load already held to a plain file name; the
    // guard still refuses links on the way down.
    if (!guard.contains(library, &why) || !guard.contains(script, &why))
        return fail(why);

    status(QStringLiteral("Extracting file..."));
    // From here every return passes through the journal's destructor, which removes or restores
    // what was written.
    InstallJournal journal;
    if (!journal.writeFile(library, package.library(), &why))
        return fail(why);
    for (const PackageExtra& x : package.extras()) {
        bool ok = true;
        switch (x.kind) {
        case PackageExtra::Kind::Folder:
            ok = journal.makeFolder(x.path, &why);
            break;
        case PackageExtra::Kind::EmptyFile:
            // Empty files go through the journal too, so a rollback removes them or restores the
            // file they replaced.
            ok = journal.writeFile(x.path, {}, &why);
            break;
        case PackageExtra::Kind::File:
            ok = journal.writeFile(x.path, package.contentOf(x), &why);
            break;
        }
        if (!ok)
            return fail(why);
    }
    const QByteArray scriptText = UninstallScript::installText(m_programDir, package.name(),
                                                               package.version(), package.extras());
    // The script is journaled like the other files, so a failed registration or list save below
    // removes it as well.
    if (!journal.writeFile(script, scriptText, &why))
        return fail(why);

    // Registered before the list is reloaded, so the reload can create the new plug-in.
    status(QStringLiteral("Registering..."));
    const platform::com::RegistrationResult reg =
        platform::com::ClassRegistry::registerServer(library);
    // A failed registration returns before the table changes; the journal then takes the files
    // back.
    if (!reg.ok)
        return fail(reg.message);

    PluginEntry entry;
    entry.ProgID = package.progId();
    entry.Startup = package.startup();
    entry.Version = package.isPkg2() ? package.version() : 0;
    entry.Name = package.name();
    m_table.append(entry);
    if (!m_table.SavePluginList(&why)) {
        // The entry appended just above is the last one, so it is taken out and the server
        // unregistered before the journal rolls the files back.
        m_table.removeAt(m_table.PluginCount() - 1);
        platform::com::ClassRegistry::unregisterServer(library);
        return fail(why);
    }
    // Committed only after the list is saved; the reload and refreshes that follow cannot undo the
    // files.
    journal.commit();
    // listChanged fires twice: here after the list is saved, and again after the plug-ins are
    // reloaded.
    if (listChanged)
        listChanged();
    status({});

    if (!silent)
        Prompts::message(QStringLiteral("Plugin successfully Installed!"),
                         QStringLiteral("Install"), PromptIcon::Information);
    m_table.ReloadPlugins();
    if (listChanged)
        listChanged();
    if (m_links.refreshMenus)
        m_links.refreshMenus();
    if (m_links.refreshPanel)
        m_links.refreshPanel();
    return Result::Installed;
}

bool PackageInstaller::InstallGroup(const QString& filename, bool silent, QString* error) {
    QFile f(filename);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(filename, f.errorString());
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    // One package per line; blank and ";" lines are skipped and "%appdir" becomes the program
    // folder, e.g. "%appdir\pkgs\a.pkg" with folder "/opt/app" turns into "/opt/app/pkgs/a.pkg".
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        line.replace(QStringLiteral("%appdir"), m_programDir);
        // Group files name their packages with "\" as the separator.
        line.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // An upgrade ends the host; the runner starts it again for that package alone.
        if (Install(line, silent) == Result::Upgrading)
            break;
    }
    // True even when some packages were refused or failed; only an unreadable group file gives
    // false.
    return true;
}

bool PackageInstaller::Uninstall(int index, const QString& restartArgs) {
    // An unused index returns false before anything is touched.
    if (!m_table.isUsed(index))
        return false;
    const PluginEntry removed = m_table.entry(index);
    const QString script = UninstallScript::pathFor(m_programDir, removed.Name);
    const FolderGuard guard(m_programDir);
    QString why;
    // Nothing changes unless the runner can take over.
    if (!PluginPackage::isPlainName(removed.Name) || !guard.contains(script, &why) ||
        !QFileInfo(script).isFile() || !QFileInfo(m_links.runnerProgram).isExecutable()) {
        // The guard writes a reason only when it refuses, so the other refusals fall back to the
        // generic text.
        std::fprintf(
            stderr, "ardovan: %s cannot be uninstalled: %s\n", qPrintable(removed.ProgID),
            qPrintable(why.isEmpty() ? QStringLiteral("no uninstall script or runner") : why));
        return false;
    }
    // The arguments end up as one script line: a line break in a package's file name would add
    // lines of its own to the script.
    for (const QChar c : restartArgs) {
        // The same control-character rule as FolderGuard, so tabs and line breaks are refused too.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            std::fprintf(stderr, "ardovan: %s cannot be uninstalled: control character in \"%s\"\n",
                         qPrintable(removed.ProgID), qPrintable(restartArgs.simplified()));
            return false;
        }
    }
    // Only the host's file name goes into the restart line, not its full path.
    const QString exeName = QFileInfo(m_links.hostProgram).fileName();
    if (!UninstallScript::append(script, UninstallScript::restartLine(exeName, restartArgs),
                                 &why)) {
        std::fprintf(stderr, "ardovan: %s\n", qPrintable(why));
        return false;
    }
    // The runner waits for this process to end, so it can start before the list changes; if it
    // cannot start, the plug-in stays listed.
    const QStringList args = {QStringLiteral("--wait-pid"),
                              QString::number(QCoreApplication::applicationPid()),
                              QStringLiteral("--host"), m_links.hostProgram, script};
    // A runner that does not start returns before the table is touched.
    if (!m_links.startDetached(m_links.runnerProgram, args)) {
        std::fprintf(stderr, "ardovan: the uninstall runner did not start\n");
        return false;
    }
    // The order is fixed: flag the hand-over, drop the entry and save the list, then end the host.
    m_handedOver = true;
    m_table.removeAt(index);
    m_table.SavePluginList();
    if (m_links.terminateHost)
        m_links.terminateHost();
    return true;
}

} // namespace ardovan
