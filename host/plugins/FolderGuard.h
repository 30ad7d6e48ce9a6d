#pragma once

#include <QString>

namespace ardovan {

// Keeps file names that come from packages and uninstall scripts inside the program folder:
// no absolute names, no "..", no control characters, and no symbolic link on the way down
// from the folder, so nothing can be written or removed anywhere else.
class FolderGuard {
public:
    explicit FolderGuard(const QString& folder);

    QString folder() const { return m_folder; }

    // A name from a package (relative to the folder, or absolute after the folder was put in
    // for "%path"), with "\" taken as the separator. Returns the absolute clean path strictly
    // inside the folder, or an empty string with the reason in *error.
    QString resolve(const QString& name, QString* error) const;

    // An absolute path (from a script): true when it lies strictly inside the folder, has no
    // ".." and passes through no symbolic link.
    bool contains(const QString& path, QString* error) const;

private:
    bool checkLinks(const QString& path, QString* error) const;

    QString m_folder;
};

} // namespace ardovan
