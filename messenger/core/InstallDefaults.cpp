/*
 * Reads install defaults from an INI-like text file in the messenger folder. When the installed
 * file cannot be opened, it falls back to a copy built into the Qt resources. Lookups are answered
 * from the parsed values, matching section and key names regardless of case and surrounding
 * blanks. seed copies the delivered file into place when none is installed yet.
 */
#include "messenger/core/InstallDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "messenger/core/TextCodec.h"
#include "messenger/core/modBasicIO.h"
#include "platform/core/Paths.h"

// The delivered copy lives in the static messenger library: make sure it is linked in.
static void initDeliveredDefaults() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function outside
    // it.
    Q_INIT_RESOURCE(InstallDefaults);
}

namespace telvora {

namespace {

QString slot(const QString& section, const QString& key) {
    // Section " Net " and key "Port " give "net\nport"; the newline keeps section and key apart.
    return section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
}

} // namespace

InstallDefaults::InstallDefaults(const QString& messengerFolder)
    : m_path(modBasicIO::FixPath(messengerFolder) + relativePath()) {
    initDeliveredDefaults();
    QFile installed(m_path);
    QFile delivered(deliveredPath());
    // The installed file wins. The delivered copy is read only when the installed one cannot be
    // opened, and with neither, every lookup returns its fallback.
    if (installed.open(QIODevice::ReadOnly))
        parse(installed.readAll());
    else if (delivered.open(QIODevice::ReadOnly))
        parse(delivered.readAll());
}

void InstallDefaults::parse(const QByteArray& bytes) {
    // Lines before the first section header are filed under the empty section name.
    QString section;
    for (const QString& raw : TextCodec::splitLines(TextCodec::decode(bytes))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no '=', or one that starts with '=', has no key and is skipped; the value is
        // trimmed.
        if (eq > 0)
            m_values.insert(slot(section, line.left(eq)), line.mid(eq + 1).trimmed());
    }
}

QString InstallDefaults::value(const QString& section, const QString& key,
                               const QString& fallback) const {
    return m_values.value(slot(section, key), fallback);
}

bool InstallDefaults::seed() const {
    // An existing file is never overwritten.
    if (QFileInfo::exists(m_path))
        return true;
    QFile delivered(deliveredPath());
    if (!delivered.open(QIODevice::ReadOnly))
        return false;
    if (!platform::paths::ensureDir(QFileInfo(m_path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // copy leaves no partial file.
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(delivered.readAll());
    return out.commit();
}

} // namespace telvora
