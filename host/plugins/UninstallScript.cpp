/*
 * Writes and reads the uninstall script kept beside an installed plug-in. installText builds the
 * whole script in the order the runner carries it out, append adds a host restart line to an
 * existing script, and parse turns the bytes back into typed lines. Paths are built as programDir
 * + "/" + name + suffix.
 */
#include "host/plugins/UninstallScript.h"

#include "host/plugins/PluginPackage.h"

#include <QFile>

namespace ardovan {

namespace {

const QByteArray Eol = "\r\n";

// A number as the script has always shown it: a blank where the sign of a negative one goes.
QString signedText(qint32 v) {
    // 5 gives " 5" and -3 gives "-3", so the header reads "; Version ID: 5".
    return v < 0 ? QString::number(v) : QLatin1Char(' ') + QString::number(v);
}

} // namespace

QString UninstallScript::pathFor(const QString& programDir, const QString& name) {
    return programDir + QLatin1Char('/') + name + QStringLiteral(".uninst");
}

QString UninstallScript::libraryPath(const QString& programDir, const QString& name) {
    return programDir + QLatin1Char('/') + name + QStringLiteral(".dll");
}

QString UninstallScript::unregisterCommand(const QString& library) {
    return QStringLiteral("regsvr32 \"%1\" /s /u").arg(library);
}

QByteArray UninstallScript::installText(const QString& programDir, const QString& name,
                                        qint32 version, const QList<PackageExtra>& extras) {
    QStringList lines;
    lines << QStringLiteral("; Uninstall information for ") + name + QStringLiteral(".dll")
          << QStringLiteral("; Version ID:") + signedText(version) << QString();
    for (const PackageExtra& e : extras) {
        if (e.kind == PackageExtra::Kind::Folder)
            lines << QStringLiteral("RMDIR,") + e.path;
        else
            lines << QStringLiteral("DELETE,") + e.path;
    }
    // The unregistration precedes the library's DELETE: the runner acts on lines in order, and the
    // tool needs the library still present.
    lines << QStringLiteral("RUN,HIDEN,") + unregisterCommand(libraryPath(programDir, name))
          << QStringLiteral("DELETE,") + pathFor(programDir, name)
          << QStringLiteral("DELETE,") + libraryPath(programDir, name);
    QByteArray out;
    for (const QString& l : std::as_const(lines))
        out += l.toUtf8() + Eol;
    return out;
}

QString UninstallScript::restartLine(const QString& exeName, const QString& arguments) {
    // With ("ardovan", "/u") this gives "RUN,ardovan.exe /u", the form the runner accepts as a
    // restart.
    return QStringLiteral("RUN,") + exeName + QStringLiteral(".exe ") + arguments;
}

bool UninstallScript::append(const QString& scriptPath, const QString& line, QString* error) {
    QFile f(scriptPath);
    // The file is never created here; a missing script is reported as "missing" rather than
    // started from a single line.
    if (!f.exists() || !f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("%1: %2").arg(scriptPath, f.exists() ? f.errorString()
                                                                     : QStringLiteral("missing"));
        return false;
    }
    const QByteArray bytes = line.toUtf8() + Eol;
    // A short write or a failed flush counts as failure, with QFile's reason.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

QList<UninstallScript::Line> UninstallScript::parse(const QByteArray& text, QStringList* unknown) {
    QList<Line> out;
    const QString all = QString::fromUtf8(text);
    for (QString raw : all.split(QLatin1Char('\n'))) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString t = raw.trimmed();
        // Lines are trimmed before the ';' test, so indented comments are skipped too.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        const int comma = t.indexOf(QLatin1Char(','));
        // Only a command before a comma is trimmed and upper-cased. A line with no comma is
        // compared as written and gets an empty argument, so "RMDIR" alone parses while "rmdir" is
        // unknown.
        const QString command = comma < 0 ? t : t.left(comma).trimmed().toUpper();
        QString rest = comma < 0 ? QString() : t.mid(comma + 1);
        Line l;
        if (command == QLatin1String("RMDIR"))
            l.kind = Line::Kind::RmDir;
        else if (command == QLatin1String("DELETE"))
            l.kind = Line::Kind::Delete;
        else if (command == QLatin1String("RUN")) {
            l.kind = Line::Kind::Run;
            // "HIDEN," is matched in any case and its six characters are dropped, leaving the
            // command line.
            if (rest.startsWith(QLatin1String("HIDEN,"), Qt::CaseInsensitive)) {
                l.hidden = true;
                rest = rest.mid(6);
            }
        } else {
            if (unknown)
                *unknown << t;
            continue;
        }
        // Blanks after the comma are kept; the argument is not trimmed.
        l.argument = rest;
        out << l;
    }
    return out;
}

} // namespace ardovan
