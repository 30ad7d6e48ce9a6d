/*
 * Parses a plug-in package read whole into memory: a four-byte tag ("PKGx" or "PKG2"), a version
 * for PKG2, a startup byte, two fixed-width text fields for the class name and the library name, a
 * length-prefixed library image, and for PKG2 a counted list of extra entries. The library and
 * file contents are kept as offsets and lengths into the loaded bytes. Each read checks the
 * remaining size first, and a failure leaves its text in m_error. Extra entries are resolved
 * through FolderGuard and checked against the disk and each other before load reports Ok.
 */
#include "host/plugins/PluginPackage.h"

#include "host/plugins/FolderGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace ardovan {

namespace {

// Package texts are in the sender's ANSI code page.
QString fromAnsi(const QByteArray& bytes) {
    // Falls back to Latin-1 when this Qt build lacks the codec.
    QStringDecoder decoder("windows-1252");
    if (decoder.isValid())
        return decoder.decode(bytes);
    return QString::fromLatin1(bytes);
}

// Blank padding goes; so does anything after a NUL, which a fixed field never means as text.
QString fieldText(const QByteArray& raw) {
    QByteArray b = raw;
    // E.g. a field "abc\0xyz" gives "abc" and "  abc  " gives "abc"; only spaces are trimmed, so
    // tabs stay.
    const int nul = b.indexOf('\0');
    if (nul >= 0)
        b.truncate(nul);
    QString s = fromAnsi(b);
    int start = 0;
    int end = s.size();
    while (start < end && s.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && s.at(end - 1) == QLatin1Char(' '))
        --end;
    return s.mid(start, end - start);
}

// A class name is refused when empty or when it holds a space, a control character, DEL or ";".
bool isPlainProgId(const QString& id) {
    if (id.isEmpty())
        return false;
    for (const QChar c : id)
        if (c.unicode() < 0x21 || c.unicode() == 0x7f || c == QLatin1Char(';'))
            return false;
    return true;
}

} // namespace

// Only ASCII letters, digits, "_", "-" and "." pass, so no separator can appear; e.g. "net.tools"
// passes, "a/b" fails, and "." and ".." are refused outright.
bool PluginPackage::isPlainName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                        (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

bool PluginPackage::fail(const QString& why) {
    m_error = why;
    return false;
}

bool PluginPackage::readText(qint64& at, QString* out) {
    // Compares the bytes remaining rather than adding TextField to at.
    if (m_data.size() - at < TextField)
        return fail(QStringLiteral("The package is truncated."));
    *out = fieldText(m_data.mid(at, TextField));
    at += TextField;
    return true;
}

bool PluginPackage::readLong(qint64& at, qint32* out) {
    if (m_data.size() - at < 4)
        return fail(QStringLiteral("The package is truncated."));
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + at);
    *out = qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
    at += 4;
    return true;
}

PluginPackage::Status PluginPackage::load(const QString& packagePath, const QString& programDir) {
    *this = PluginPackage();
    QFile f(packagePath);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1: %2").arg(packagePath, f.errorString());
        return Status::Invalid;
    }
    m_data = f.readAll();
    const QByteArray magic = m_data.left(4);
    if (magic == "PKG2")
        m_pkg2 = true;
    else if (magic != "PKGx") {
        m_error = QStringLiteral("The file is not a plug-in package.");
        return Status::NotAPackage;
    }

    qint64 at = 4;
    if (m_pkg2 && !readLong(at, &m_version))
        return Status::Invalid;
    if (m_data.size() - at < 1) {
        fail(QStringLiteral("The package is truncated."));
        return Status::Invalid;
    }
    // Only a byte of exactly 1 means startup; any other value reads as false.
    m_startup = m_data.at(at) == 1;
    ++at;
    if (!readText(at, &m_progId) || !readText(at, &m_name))
        return Status::Invalid;
    if (!isPlainProgId(m_progId)) {
        fail(QStringLiteral("The class name \"%1\" is not valid.").arg(m_progId.simplified()));
        return Status::Invalid;
    }
    if (!isPlainName(m_name)) {
        fail(QStringLiteral("The library name \"%1\" is not a plain file name.")
                 .arg(m_name.simplified()));
        return Status::Invalid;
    }
    qint32 length = 0;
    if (!readLong(at, &length))
        return Status::Invalid;
    // The signed length field can be negative, e.g. FF FF FF FF reads as -1, so that is refused
    // along with lengths past the end.
    if (length < 0 || m_data.size() - at < length) {
        fail(QStringLiteral("The package is truncated."));
        return Status::Invalid;
    }
    m_libraryOffset = at;
    m_libraryLength = length;
    at += length;

    if (m_pkg2 && !readExtras(at, programDir))
        return Status::Invalid;
    return Status::Ok;
}

bool PluginPackage::readExtras(qint64& at, const QString& programDir) {
    if (m_data.size() - at < 1)
        return fail(QStringLiteral("The package is truncated."));
    // The count is one unsigned byte, so a package lists at most 255 extras.
    const int count = uchar(m_data.at(at));
    ++at;

    const FolderGuard guard(programDir);
    const QString folder = guard.folder();
    // Names the host itself keeps in the folder; a package must not overwrite or later delete
    // them.
    const QString ownLibrary = folder + QLatin1Char('/') + m_name + QStringLiteral(".dll");
    const QString list = folder + QStringLiteral("/plugin.lst");
    QSet<QString> newFolders;
    for (int i = 0; i < count; ++i) {
        QString raw;
        qint32 length = 0;
        if (!readText(at, &raw) || !readLong(at, &length))
            return false;
        // "%path" is put in before resolving, so "%path\data\x.ini" becomes an absolute name under
        // the folder, which resolve keeps as is.
        raw.replace(QStringLiteral("%path"), folder);
        PackageExtra extra;
        QString name = raw;
        // "M*" and "C*" entries carry no content; their length field is read but not used.
        if (raw.startsWith(QLatin1String("M*"))) {
            extra.kind = PackageExtra::Kind::Folder;
            name = raw.mid(2);
        } else if (raw.startsWith(QLatin1String("C*"))) {
            extra.kind = PackageExtra::Kind::EmptyFile;
            name = raw.mid(2);
        } else {
            if (length < 0 || m_data.size() - at < length)
                return fail(QStringLiteral("The package is truncated."));
            extra.offset = at;
            extra.length = length;
            at += length;
        }
        QString why;
        extra.path = guard.resolve(name, &why);
        if (extra.path.isEmpty())
            return fail(QStringLiteral("Entry %1: %2.").arg(i + 1).arg(why));

        const QFileInfo target(extra.path);
        const QString parent = target.absolutePath();
        // The parent must exist now or be a folder entry listed earlier in this package, so a
        // folder must come before its files.
        if (!QFileInfo(parent).isDir() && !newFolders.contains(parent))
            return fail(QStringLiteral("Entry %1: the folder of \"%2\" does not exist.")
                            .arg(i + 1)
                            .arg(extra.path));
        if (extra.kind == PackageExtra::Kind::Folder) {
            if (target.exists() && !target.isDir())
                return fail(
                    QStringLiteral("Entry %1: \"%2\" is a file.").arg(i + 1).arg(extra.path));
            // Recorded so later entries may rely on this folder and no file entry can take the
            // same path.
            newFolders.insert(extra.path);
        } else {
            if (target.isDir() || newFolders.contains(extra.path))
                return fail(
                    QStringLiteral("Entry %1: \"%2\" is a folder.").arg(i + 1).arg(extra.path));
            // The plug-in's own library and the list file are compared exactly; any name ending in
            // ".uninst" is refused regardless of case.
            if (extra.path == ownLibrary || extra.path == list ||
                extra.path.endsWith(QLatin1String(".uninst"), Qt::CaseInsensitive))
                return fail(QStringLiteral("Entry %1: \"%2\" belongs to the host.")
                                .arg(i + 1)
                                .arg(extra.path));
        }
        m_extras << extra;
    }
    return true;
}

} // namespace ardovan
