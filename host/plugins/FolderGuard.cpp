/*
 * Checks names and paths against one cleaned program folder. resolve turns a package name into an
 * absolute path and hands it to contains. contains rejects control characters, paths outside the
 * folder prefix, any ".." component and the folder itself, then calls checkLinks, which walks down
 * from the folder looking for symbolic links. Refusals come back as false or an empty string, with
 * the reason written through the error pointer.
 */
#include "host/plugins/FolderGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace ardovan {

namespace {

// Control here means code points below 0x20 and DEL (0x7f), so tabs and line breaks count too.
bool hasControl(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

FolderGuard::FolderGuard(const QString& folder) : m_folder(QDir::cleanPath(folder)) {}

QString FolderGuard::resolve(const QString& name, QString* error) const {
    QString n = name;
    // Backslashes become slashes first, so "a\..\b" is checked as "a/../b".
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (hasControl(n)) {
        *error = QStringLiteral("the name \"%1\" holds control characters").arg(name.simplified());
        return {};
    }
    QString path;
    // A name already prefixed with the folder (after "%path" was put in) is kept as is; otherwise
    // it is joined to the folder, e.g. folder "/opt/app" and "sub/x.dat" give
    // "/opt/app/sub/x.dat".
    if (n.startsWith(m_folder + QLatin1Char('/')))
        path = n;
    else if (n.startsWith(QLatin1Char('/'))) {
        *error = QStringLiteral("the name \"%1\" points outside the program folder").arg(name);
        return {};
    } else
        path = m_folder + QLatin1Char('/') + n;
    if (!contains(path, error))
        return {};
    return QDir::cleanPath(path);
}

bool FolderGuard::contains(const QString& path, QString* error) const {
    if (hasControl(path)) {
        *error = QStringLiteral("the path \"%1\" holds control characters").arg(path.simplified());
        return false;
    }
    if (!path.startsWith(m_folder + QLatin1Char('/'))) {
        *error = QStringLiteral("\"%1\" is outside the program folder").arg(path);
        return false;
    }
    // Components are checked before cleaning, because cleanPath would fold "a/../../x" into a
    // shorter path and hide the climb.
    const QStringList parts = path.mid(m_folder.size() + 1).split(QLatin1Char('/'));
    for (const QString& p : parts) {
        if (p == QLatin1String("..")) {
            *error = QStringLiteral("\"%1\" climbs out of its folder").arg(path);
            return false;
        }
    }
    const QString clean = QDir::cleanPath(path);
    // Refuses the folder itself, e.g. "/opt/app/." cleans to "/opt/app", which is not strictly
    // inside.
    if (clean == m_folder || !clean.startsWith(m_folder + QLatin1Char('/'))) {
        *error = QStringLiteral("\"%1\" is not inside the program folder").arg(path);
        return false;
    }
    return checkLinks(clean, error);
}

bool FolderGuard::checkLinks(const QString& path, QString* error) const {
    // Every step below the folder, the last one included: a link there could send a write or a
    // removal anywhere.
    QString at = m_folder;
    const QStringList parts = path.mid(m_folder.size() + 1).split(QLatin1Char('/'));
    for (const QString& p : parts) {
        at += QLatin1Char('/') + p;
        const QFileInfo fi(at);
        if (fi.isSymLink()) {
            *error = QStringLiteral("\"%1\" is a symbolic link").arg(at);
            return false;
        }
        // Stops at the first missing component: nothing below it exists yet, so no link can be
        // further down.
        if (!fi.exists())
            break;
    }
    return true;
}

} // namespace ardovan
