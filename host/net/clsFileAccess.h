#pragma once

#include <QString>
#include <QVariant>

namespace ardovan {

// Whole-file reads and writes, file and folder operations, and typed reads and writes of
// settings files in the profile format ("[Section]" lines, then "key=value" lines; section and
// key names compared without regard to case). File operations return 0 or an error number
// instead of failing; relative names are taken from AppPath. Text is UTF-8.
class clsFileAccess {
public:
    // Error numbers returned and reported.
    enum Error : long {
        BadCall = 5,
        TypeMismatch = 13,
        FileNotFound = 53,
        FileExistsAlready = 58,
        PermissionDenied = 70,
        PathFileAccess = 75,
        PathNotFound = 76,
    };
    // Attribute bits of FileAttributes and VDir.
    enum Attribute : long {
        Normal = 0,
        ReadOnly = 1,
        Hidden = 2,
        System = 4,
        Directory = 16,
        Archive = 32,
    };

    explicit clsFileAccess(const QString& appPath = {}) : m_appPath(appPath) {}

    long WriteFile(const QString& path, const QString& data) const;
    long AppendFile(const QString& path, const QString& data, bool addLineBreak) const;
    long DeleteFile(const QString& path) const;
    QString ReadFile(const QString& path) const;
    long CreateDir(const QString& path) const;
    long CopyFile(const QString& source, const QString& destination) const;
    long RenameFile(const QString& oldPath, const QString& newPath) const;
    long FileAttributes(const QString& path) const;
    bool FileExists(const QString& path) const { return FileAttributes(path) != -1; }
    // The first name (without folder) in the pattern's folder that matches its last part
    // ("*" and "?" wildcards) and the attribute filter: plain files always, folders only with
    // Directory, hidden files only with Hidden. "" when nothing matches.
    QString VDir(const QString& pathPattern, long attributes) const;
    QString AppPath() const { return m_appPath; }
    void setAppPath(const QString& path) { m_appPath = path; }

    QString GetSStr(const QString& section, const QString& key, const QString& defaultValue,
                    const QString& file, int bufferLength) const;
    double GetSDbl(const QString& section, const QString& key, double defaultValue,
                   const QString& file, int bufferLength) const;
    bool GetSBool(const QString& section, const QString& key, bool defaultValue,
                  const QString& file, int bufferLength) const;
    long GetSLng(const QString& section, const QString& key, long defaultValue,
                 const QString& file) const;
    void WriteSVar(const QString& section, const QString& key, const QVariant& value,
                   const QString& file) const;

private:
    QString resolve(const QString& path) const;
    // The stored text of section/key, null when missing; -1 in `error` when the file was
    // unreadable (a missing file is just empty).
    QString profileValue(const QString& section, const QString& key, const QString& file,
                         long& error) const;
    long writeProfile(const QString& section, const QString& key, const QString& value,
                      const QString& file) const;
    QString readProfileString(const char* member, const QString& section, const QString& key,
                              const QString& defaultText, const QString& file, int bufferLength,
                              bool& failed) const;

    QString m_appPath;
};

} // namespace ardovan
