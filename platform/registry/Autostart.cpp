/*
 * Builds and inspects XDG autostart entries. entryPath turns a name into a file under the
 * autostart folder, set writes or deletes that file, and isSet only checks that the file exists.
 * The Exec line goes through two layers of escaping in execValue: shell-style quoting inside
 * double quotes, then the file format's backslash and percent escapes. programOf undoes the two
 * layers in reverse order to get the path back.
 */
#include "platform/registry/Autostart.h"

#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace platform {

namespace {

QString autostartDir() {
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config, and cleanPath drops any trailing
    // slash so the join below never doubles it.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base) + QStringLiteral("/autostart");
}

// Every character other than a letter, digit, '-', '_' or '.' becomes '_', so "My App/1" gives
// "My_App_1" and a name can never hold a slash.
QString safeName(QString name) {
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.'))
            c = QLatin1Char('_');
    // An empty name or one starting with '.' gets a leading '_', so "" gives "_" and ".." gives
    // "_..", never a hidden or relative file name.
    return name.isEmpty() || name.startsWith(QLatin1Char('.')) ? QLatin1Char('_') + name : name;
}

} // namespace

QString Autostart::entryPath(const QString& name) {
    return autostartDir() + QLatin1Char('/') + safeName(name) + QStringLiteral(".desktop");
}

QString Autostart::execValue(const QString& programPath) {
    // Quoting rule: inside double quotes, `"`, "`", "$" and "\" take a backslash.
    QString quoted;
    // First layer, traced for the path /o$t/50%: the '$' takes a backslash and the whole is
    // wrapped in quotes, giving "/o\$t/50%".
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Then the string escapes of the file format, and "%" is a field code unless doubled.
    QString value;
    // Second layer: every backslash is doubled, including those added above, and so is each '%',
    // so the example ends as "/o\\$t/50%%".
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('%'))
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

// Undoes the second layer first. A "\\" pair gives one backslash and "%%" gives one percent, each
// consuming two characters; a lone backslash or percent is kept as it is.
QString Autostart::programOf(const QString& execValue) {
    QString unescaped;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        if (execValue[i] == QLatin1Char('\\') && i + 1 < execValue.size() &&
            execValue[i + 1] == QLatin1Char('\\')) {
            unescaped += QLatin1Char('\\');
            ++i;
        } else if (execValue[i] == QLatin1Char('%') && i + 1 < execValue.size() &&
                   execValue[i + 1] == QLatin1Char('%')) {
            unescaped += QLatin1Char('%');
            ++i;
        } else {
            unescaped += execValue[i];
        }
    }
    // An unquoted value is read as the program followed by arguments, so the program is everything
    // before the first blank.
    if (!unescaped.startsWith(QLatin1Char('"')))
        return unescaped.section(QLatin1Char(' '), 0, 0);
    QString path;
    // Walks from just after the opening quote. A backslash takes the next character literally and
    // the first unescaped quote ends the path, so "/o\$t/50%" gives /o$t/50%. A value with no
    // closing quote yields everything to the end.
    for (qsizetype i = 1; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == QLatin1Char('\\') && i + 1 < unescaped.size()) {
            path += unescaped[++i];
        } else if (c == QLatin1Char('"')) {
            break;
        } else {
            path += c;
        }
    }
    return path;
}

// Disabling succeeds when no entry exists. Enabling creates the folder first, then writes the
// whole entry through QSaveFile, so a failure before commit leaves any earlier entry in place.
bool Autostart::set(const QString& name, const QString& programPath, bool enable, QString* error) {
    const QString path = entryPath(name);
    if (!enable) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("cannot remove %1").arg(path);
            return false;
        }
        return true;
    }
    if (!paths::ensureDir(autostartDir())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(autostartDir());
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QString entry;
    entry += QStringLiteral("[Desktop Entry]\n");
    entry += QStringLiteral("Type=Application\n");
    // Name holds the name as given, while the file name uses the sanitized form, so the two can
    // differ.
    entry += QStringLiteral("Name=") + name + QLatin1Char('\n');
    entry += QStringLiteral("Exec=") + execValue(programPath) + QLatin1Char('\n');
    entry += QStringLiteral("Terminal=false\n");
    entry += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    // A failed write makes commit return false, so only commit needs checking.
    f.write(entry.toUtf8());
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Only the presence of the file counts; what the entry runs is not compared here.
bool Autostart::isSet(const QString& name) {
    return QFile::exists(entryPath(name));
}

} // namespace platform
