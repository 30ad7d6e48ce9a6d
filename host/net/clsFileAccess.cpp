/*
 * Carries out file operations and reads and writes INI-style profile files, with relative paths
 * placed under m_appPath by resolve before any other step. The file operations return 0 or an
 * error code; WriteFile, AppendFile and ReadFile also report failures through ReportError, with
 * describe supplying the text and source naming the call. Profile reads go through profileValue,
 * and writes go through writeProfile, which rewrites the whole file while keeping each line's own
 * terminator. When a string or whole-number read finds nothing usable, the default is written back
 * into the file and returned.
 */
#include "host/net/clsFileAccess.h"

#include "host/net/nodecheckModule1.h"

#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ardovan {

using nodecheckModule1::ReportError;

namespace {

// Codes not listed here, PathFileAccess among them, get the generic access message.
QString describe(long error) {
    switch (error) {
    case clsFileAccess::BadCall:
        return QStringLiteral("Invalid procedure call or argument");
    case clsFileAccess::TypeMismatch:
        return QStringLiteral("Type mismatch");
    case clsFileAccess::FileNotFound:
        return QStringLiteral("File not found");
    case clsFileAccess::FileExistsAlready:
        return QStringLiteral("File already exists");
    case clsFileAccess::PermissionDenied:
        return QStringLiteral("Permission denied");
    case clsFileAccess::PathNotFound:
        return QStringLiteral("Path not found");
    default:
        return QStringLiteral("Path/File access error");
    }
}

// Why an operation on `path` failed, judged from what is there now.
long failureFor(const QString& path, bool mustExist) {
    // The checks run in this order, so a missing parent folder wins over a missing file. For
    // example, "/nope/a.txt" with no "/nope" gives PathNotFound even when mustExist is set.
    const QFileInfo info(path);
    if (path.isEmpty())
        return clsFileAccess::BadCall;
    if (!info.absoluteDir().exists())
        return clsFileAccess::PathNotFound;
    if (mustExist && !info.exists())
        return clsFileAccess::FileNotFound;
    if (info.isDir())
        return clsFileAccess::PathFileAccess;
    // An existing file is judged by its own write permission; a file yet to be created is judged
    // by its folder's.
    if (info.exists() ? !info.isWritable() : !QFileInfo(info.absolutePath()).isWritable())
        return clsFileAccess::PermissionDenied;
    return clsFileAccess::PathFileAccess;
}

// Builds text such as "clsFileAccess.ReadFile(a.txt)". WriteFile and AppendFile pass "..." in
// place of the data.
QString source(const char* member, const QStringList& arguments) {
    return QStringLiteral("clsFileAccess.%1(%2)")
        .arg(QLatin1String(member), arguments.join(QStringLiteral(", ")));
}

// The leading whole number of a text, as the profile's integer read takes it: blanks, an
// optional sign, digits; anything else ends it.
long leadingInteger(const QString& text) {
    // Leading blanks are trimmed first, so " -42abc" gives -42 and "abc" gives 0. A magnitude
    // above 2147483647 makes the whole result 0. The unicode() < 128 test admits only ASCII
    // digits, because isDigit also accepts digits of other scripts.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    long long value = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        value = value * 10 + (t[i].unicode() - '0');
        if (value > 0x7fffffffLL)
            return 0;
    }
    return long(negative ? -value : value);
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

// One line of a profile file and the terminator it had ("\r\n", "\n" or none at the end).
struct ProfileLine {
    QString text;
    QString end;
};

// Each line keeps its own "\r\n" or "\n", so a rewrite reproduces the file's terminators. A "\r"
// not followed by "\n" stays in the text. "a\r\nb" gives {"a", "\r\n"} and {"b", ""}; empty
// content gives no lines, and a final "\n" adds no empty line after it.
QList<ProfileLine> splitLines(const QString& content) {
    QList<ProfileLine> lines;
    qsizetype pos = 0;
    while (pos < content.size()) {
        const qsizetype nl = content.indexOf(QLatin1Char('\n'), pos);
        if (nl < 0) {
            lines.append({content.mid(pos), {}});
            break;
        }
        // The nl > pos test keeps an empty line from looking back into the previous line's
        // characters.
        const bool crlf = nl > pos && content[nl - 1] == QLatin1Char('\r');
        lines.append({content.mid(pos, nl - pos - (crlf ? 1 : 0)),
                      crlf ? QStringLiteral("\r\n") : QStringLiteral("\n")});
        pos = nl + 1;
    }
    return lines;
}

// The section a header line opens, or a null string when the line is not a header.
QString sectionOf(const QString& line) {
    // "[ Main ]" gives "Main", and a header without ']' takes the rest of the line. Callers tell
    // headers apart by isNull, not isEmpty.
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// The key of a "key=value" line, or a null string.
QString keyOf(const QString& line) {
    // Blank lines, ';' comments, headers and lines without '=' have no key. " Width = 10" gives
    // "Width".
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : t.left(eq).trimmed();
}

// Section and key names compare without regard to letter case.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Booleans are written as "True"/"False" so that GetSBool reads them back. Doubles keep 15
// significant digits, so 0.1 is written as "0.1".
QString variantText(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace

// Empty or absolute paths, or an unset m_appPath, pass through unchanged. For example, "cfg/a.ini"
// under "/opt/app" becomes "/opt/app/cfg/a.ini".
QString clsFileAccess::resolve(const QString& path) const {
    if (path.isEmpty() || QDir::isAbsolutePath(path) || m_appPath.isEmpty())
        return path;
    return QDir(m_appPath).filePath(path);
}

long clsFileAccess::WriteFile(const QString& path, const QString& data) const {
    // Replaced whole and at once: a failed write leaves the old file as it was.
    const QString target = resolve(path);
    // QSaveFile writes to a temporary file, and only commit puts it in the target's place.
    // cancelWriting below discards that temporary output.
    QSaveFile file(target);
    const QByteArray bytes = data.toUtf8();
    if (!QFileInfo(target).isDir() && file.open(QIODevice::WriteOnly) &&
        file.write(bytes) == bytes.size() && file.commit())
        return 0;
    file.cancelWriting();
    const long error = failureFor(target, false);
    ReportError(error, describe(error), source("WriteFile", {path, QStringLiteral("...")}), 0);
    return error;
}

long clsFileAccess::AppendFile(const QString& path, const QString& data, bool addLineBreak) const {
    const QString target = resolve(path);
    QFile file(target);
    // The file is created when missing, and "\r\n" follows the data when asked. flush must succeed
    // before 0 is returned.
    QByteArray bytes = data.toUtf8();
    if (addLineBreak)
        bytes += "\r\n";
    if (!QFileInfo(target).isDir() && file.open(QIODevice::WriteOnly | QIODevice::Append) &&
        file.write(bytes) == bytes.size() && file.flush())
        return 0;
    const long error = failureFor(target, false);
    ReportError(
        error, describe(error),
        source("AppendFile", {path, QStringLiteral("..."),
                              addLineBreak ? QStringLiteral("True") : QStringLiteral("False")}),
        0);
    return error;
}

long clsFileAccess::DeleteFile(const QString& path) const {
    const QString target = resolve(path);
    const QFileInfo info(target);
    // A symlink whose target is gone still counts, so the link itself is removed. Failures here
    // are returned, not reported.
    if (!info.exists() && !info.isSymLink())
        return failureFor(target, true);
    if (info.isDir())
        return PathFileAccess;
    return QFile::remove(target) ? 0 : failureFor(target, true);
}

QString clsFileAccess::ReadFile(const QString& path) const {
    const QString target = resolve(path);
    const QFileInfo info(target);
    // A missing file gives an empty string with no report. A folder or an unreadable file is
    // reported.
    if (!info.exists())
        return {};
    QFile file(target);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        const long error = info.isDir() ? PathFileAccess : PermissionDenied;
        ReportError(error, describe(error), source("ReadFile", {path}), 0);
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

long clsFileAccess::CreateDir(const QString& path) const {
    const QString target = resolve(path);
    const QFileInfo info(target);
    // An existing path, whether a file or a folder, counts as success. mkdir makes only the last
    // level, so a missing parent ends in PathNotFound through failureFor.
    if (info.exists() || info.isSymLink())
        return 0;
    return QDir().mkdir(target) ? 0 : failureFor(target, false);
}

long clsFileAccess::CopyFile(const QString& sourcePath, const QString& destination) const {
    const QString from = resolve(sourcePath);
    const QString to = resolve(destination);
    const QFileInfo info(from);
    if (!info.exists())
        return FileNotFound;
    if (info.isDir() || QFileInfo(to).isDir())
        return PathFileAccess;
    // The error_code overload reports failure without throwing, and an existing destination is
    // overwritten. encodeName gives the local filesystem's byte form of each path, and a failure
    // is judged on the destination.
    std::error_code ec;
    std::filesystem::copy_file(QFile::encodeName(from).toStdString(),
                               QFile::encodeName(to).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? failureFor(to, false) : 0;
}

long clsFileAccess::RenameFile(const QString& oldPath, const QString& newPath) const {
    const QString from = resolve(oldPath);
    const QString to = resolve(newPath);
    // Rename never replaces an existing target; it returns FileExistsAlready instead.
    if (!QFileInfo::exists(from))
        return failureFor(from, true);
    if (QFileInfo::exists(to))
        return FileExistsAlready;
    if (!QFileInfo(to).absoluteDir().exists())
        return PathNotFound;
    return QDir().rename(from, to) ? 0 : failureFor(from, true);
}

long clsFileAccess::FileAttributes(const QString& path) const {
    const QFileInfo info(resolve(path));
    // The raw path is tested for emptiness because resolve passes an empty path through unchanged.
    // -1 means no such entry.
    if (path.isEmpty() || !info.exists())
        return -1;
    // The base bit is Directory or Archive, ReadOnly is added when the entry is not writable, and
    // Hidden is added for names starting with '.'.
    long bits = info.isDir() ? Directory : Archive;
    if (!info.isWritable())
        bits |= ReadOnly;
    if (info.fileName().startsWith(QLatin1Char('.')))
        bits |= Hidden;
    return bits;
}

QString clsFileAccess::VDir(const QString& pathPattern, long attributes) const {
    const QString target = resolve(pathPattern);
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : target.left(slash + 1);
    QString mask = slash < 0 ? target : target.mid(slash + 1);
    if (mask.isEmpty())
        mask = QStringLiteral("*");
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (attributes & Directory)
        filters |= QDir::Dirs;
    if (attributes & Hidden)
        filters |= QDir::Hidden;
    const QStringList found = QDir(folder).entryList({mask}, filters, QDir::Name);
    return found.isEmpty() ? QString() : found.first();
}

// A missing file or key is not an error: the result is a null string, which callers take as not
// found. The first match wins, across all sections of that name, and the value is the trimmed text
// after the first '='.
QString clsFileAccess::profileValue(const QString& section, const QString& key, const QString& file,
                                    long& error) const {
    error = 0;
    const QString target = resolve(file);
    if (!QFileInfo::exists(target))
        return {};
    QFile f(target);
    if (QFileInfo(target).isDir() || !f.open(QIODevice::ReadOnly)) {
        error = QFileInfo(target).isDir() ? PathFileAccess : PermissionDenied;
        return {};
    }
    bool inSection = false;
    for (const ProfileLine& line : splitLines(QString::fromUtf8(f.readAll()))) {
        const QString name = sectionOf(line.text);
        if (!name.isNull()) {
            inSection = sameName(name, section);
            continue;
        }
        if (!inSection || !sameName(keyOf(line.text), key))
            continue;
        const QString t = line.text.trimmed();
        return t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return {};
}

long clsFileAccess::writeProfile(const QString& section, const QString& key, const QString& value,
                                 const QString& file) const {
    // A line break would end the line early and make up keys or sections of its own.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || hasLineBreak(section) ||
        hasLineBreak(key) || hasLineBreak(value) || key.contains(QLatin1Char('=')) ||
        section.contains(QLatin1Char(']')) || file.isEmpty())
        return BadCall;
    const QString target = resolve(file);
    QString content;
    if (QFileInfo::exists(target)) {
        QFile f(target);
        if (QFileInfo(target).isDir() || !f.open(QIODevice::ReadOnly))
            return failureFor(target, false);
        content = QString::fromUtf8(f.readAll());
    }
    QList<ProfileLine> lines = splitLines(content);

    // The key is replaced where it stands, in whichever section of that name holds it.
    bool inSection = false;
    bool done = false;
    qsizetype firstSection = -1;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        const QString name = sectionOf(lines[i].text);
        if (!name.isNull()) {
            inSection = sameName(name, section);
            if (inSection && firstSection < 0)
                firstSection = i;
        } else if (inSection && sameName(keyOf(lines[i].text), key)) {
            lines[i].text = keyOf(lines[i].text) + QLatin1Char('=') + value;
            done = true;
        }
    }
    // A new key goes into the first section of that name. For example, adding y to
    // "[A]\r\nx=1\r\n\r\n[B]" places "y=1" after x=1 and before the blank line. With no such
    // section, a new one is appended at the end of the file.
    if (!done) {
        const ProfileLine entry{key + QLatin1Char('=') + value, QStringLiteral("\r\n")};
        qsizetype insertAt = lines.size();
        if (firstSection >= 0) {
            // Behind the section's last non-blank line, before any blank lines that follow it.
            insertAt = firstSection + 1;
            for (qsizetype i = firstSection + 1;
                 i < lines.size() && sectionOf(lines[i].text).isNull(); ++i) {
                if (!lines[i].text.trimmed().isEmpty())
                    insertAt = i + 1;
            }
        }
        // A last line without a terminator gets "\r\n", so the added line does not run onto it.
        if (insertAt > 0 && lines[insertAt - 1].end.isEmpty())
            lines[insertAt - 1].end = QStringLiteral("\r\n");
        if (firstSection >= 0) {
            lines.insert(insertAt, entry);
        } else {
            lines.append({QLatin1Char('[') + section + QLatin1Char(']'), QStringLiteral("\r\n")});
            lines.append(entry);
        }
    }
    QString out;
    for (const ProfileLine& line : lines)
        out += line.text + line.end;
    // The whole file is written through QSaveFile, so a failed write leaves the old content in
    // place.
    QSaveFile f(target);
    const QByteArray bytes = out.toUtf8();
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return 0;
    f.cancelWriting();
    return failureFor(target, false);
}

// failed is set only when reading fails. A failed write-back of the default is reported but still
// returns defaultText.
QString clsFileAccess::readProfileString(const char* member, const QString& section,
                                         const QString& key, const QString& defaultText,
                                         const QString& file, int bufferLength,
                                         bool& failed) const {
    failed = false;
    const QStringList arguments{section, key, defaultText, file, QString::number(bufferLength)};
    long error = 0;
    const QString stored = profileValue(section, key, file, error);
    if (error != 0) {
        ReportError(error, describe(error), source(member, arguments), 0);
        failed = true;
        return {};
    }
    // What fits the caller's buffer, one place kept for the terminating NUL.
    QString value = (stored.isNull() ? defaultText : stored).left(qMax(0, bufferLength - 1));
    // The value ends at its first NUL, so a value starting with one counts as empty.
    const qsizetype nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    if (!value.isEmpty())
        return value;
    // Nothing came back: the default goes into the file and is the answer.
    error = writeProfile(section, key, defaultText, file);
    if (error != 0)
        ReportError(error, describe(error), source(member, arguments), 0);
    return defaultText;
}

QString clsFileAccess::GetSStr(const QString& section, const QString& key,
                               const QString& defaultValue, const QString& file,
                               int bufferLength) const {
    bool failed = false;
    return readProfileString("GetSStr", section, key, defaultValue, file, bufferLength, failed);
}

double clsFileAccess::GetSDbl(const QString& section, const QString& key, double defaultValue,
                              const QString& file, int bufferLength) const {
    bool failed = false;
    // The default travels as text with 15 significant digits. Text that does not parse as a number
    // is reported as TypeMismatch and gives 0.
    const QString text =
        readProfileString("GetSDbl", section, key, QString::number(defaultValue, 'g', 15), file,
                          bufferLength, failed);
    if (failed)
        return 0;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok)
        return value;
    ReportError(TypeMismatch, describe(TypeMismatch),
                source("GetSDbl", {section, key, QString::number(defaultValue), file,
                                   QString::number(bufferLength)}),
                0);
    return 0;
}

bool clsFileAccess::GetSBool(const QString& section, const QString& key, bool defaultValue,
                             const QString& file, int bufferLength) const {
    bool failed = false;
    const QString defaultText = defaultValue ? QStringLiteral("True") : QStringLiteral("False");
    const QString text =
        readProfileString("GetSBool", section, key, defaultText, file, bufferLength, failed)
            .trimmed();
    // A read failure has already been reported, so it returns false without a second report.
    if (failed)
        return false;
    // Any letter case of True/False is accepted, and other numeric text is true when non-zero: "2"
    // is true and "0" is false.
    if (sameName(text, QStringLiteral("True")))
        return true;
    if (sameName(text, QStringLiteral("False")))
        return false;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return number != 0;
    ReportError(
        TypeMismatch, describe(TypeMismatch),
        source("GetSBool", {section, key, defaultText, file, QString::number(bufferLength)}), 0);
    return false;
}

long clsFileAccess::GetSLng(const QString& section, const QString& key, long defaultValue,
                            const QString& file) const {
    const QStringList arguments{section, key, QString::number(defaultValue), file};
    long error = 0;
    // No buffer limit applies here. "12px" reads as 12, while "abc" reads as 0 and so is replaced
    // by the default.
    const QString stored = profileValue(section, key, file, error);
    if (error != 0) {
        ReportError(error, describe(error), source("GetSLng", arguments), 0);
        return 0;
    }
    const long value = stored.isNull() ? defaultValue : leadingInteger(stored);
    if (value != 0)
        return value;
    // A 0 counts as nothing read, so a stored 0 gives way to the default.
    error = writeProfile(section, key, QString::number(defaultValue), file);
    if (error != 0)
        ReportError(error, describe(error), source("GetSLng", arguments), 0);
    return defaultValue;
}

void clsFileAccess::WriteSVar(const QString& section, const QString& key, const QVariant& value,
                              const QString& file) const {
    // Nothing is returned; a failure only reaches ReportError.
    const QString text = variantText(value);
    const long error = writeProfile(section, key, text, file);
    if (error != 0)
        ReportError(error, describe(error), source("WriteSVar", {section, key, text, file}), 0);
}

} // namespace ardovan
