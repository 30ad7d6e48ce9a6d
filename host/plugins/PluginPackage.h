#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ardovan {

// One extra entry of a package, already resolved to its place in the program folder.
struct PackageExtra {
    enum class Kind { Folder, EmptyFile, File };
    Kind kind = Kind::File;
    QString path;      // absolute, strictly inside the program folder
    qint64 offset = 0; // where a file's content starts in the package
    qint64 length = 0;
};

// A plug-in package: "PKG2" (version, start flag, ProgID, library name, library, extras) or
// the older "PKGx" (no version, no extras). The whole file is read and checked before an
// installer writes anything: every length against the file size, the library name a plain
// file name, every extra inside the program folder and clear of the host's own files.
class PluginPackage {
public:
    enum class Status { Ok, NotAPackage, Invalid };

    static constexpr int TextField = 255;

    // Reads and checks `packagePath`; "%path" in extra names stands for `programDir`.
    Status load(const QString& packagePath, const QString& programDir);

    QString error() const { return m_error; }
    bool isPkg2() const { return m_pkg2; }
    qint32 version() const { return m_version; }
    bool startup() const { return m_startup; }
    QString progId() const { return m_progId; }
    QString name() const { return m_name; }
    QByteArray library() const { return m_data.mid(m_libraryOffset, m_libraryLength); }
    const QList<PackageExtra>& extras() const { return m_extras; }
    QByteArray contentOf(const PackageExtra& extra) const {
        return m_data.mid(extra.offset, extra.length);
    }

    // Letters, digits, "_", "-" and "." only: the name becomes "<name>.dll" and "<name>.uninst".
    static bool isPlainName(const QString& name);

private:
    bool fail(const QString& why);
    bool readText(qint64& at, QString* out);
    bool readLong(qint64& at, qint32* out);
    bool readExtras(qint64& at, const QString& programDir);

    QByteArray m_data;
    QString m_error;
    bool m_pkg2 = false;
    qint32 m_version = 0;
    bool m_startup = false;
    QString m_progId;
    QString m_name;
    qint64 m_libraryOffset = 0;
    qint64 m_libraryLength = 0;
    QList<PackageExtra> m_extras;
};

} // namespace ardovan
