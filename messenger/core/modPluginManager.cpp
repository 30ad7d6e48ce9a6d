/*
 * Keeps the add-on lists for private and channel windows, rebuilt by ReloadPlugins from the list
 * file under the messenger's folder. seedDefaultList first copies the list built into the program
 * into place when none exists, so a later reload finds a file. Each selected line becomes a
 * "ProgID@name" entry that progIdOf and nameOf take apart again.
 */
#include "messenger/core/modPluginManager.h"

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "platform/core/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// The delivered list lives in the static messenger library: make sure it is linked in.
static void initDeliveredList() {
    Q_INIT_RESOURCE(ChatDefaults);
}

namespace telvora {

QStringList modPluginManager::fieldsOf(const QString& line) {
    QStringList fields;
    qsizetype start = 0;
    // Stops after five blanks so the sixth field keeps its own blanks: "A T F x y My Add On" gives
    // six fields, the last being "My Add On". Two blanks in a row give an empty field.
    while (fields.size() < 5) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '), start);
        if (blank < 0)
            break;
        fields << line.mid(start, blank - start);
        start = blank + 1;
    }
    // The remainder is always appended, so an empty line still yields one empty field.
    fields << line.mid(start);
    return fields;
}

modPluginManager::modPluginManager(MessengerContext& context) : m_context(context) {}

QString modPluginManager::progIdOf(const QString& entry) {
    return entry.section(QLatin1Char('@'), 0, 0);
}

QString modPluginManager::nameOf(const QString& entry) {
    const qsizetype at = entry.indexOf(QLatin1Char('@'));
    // Without an "@" the name is empty, while progIdOf returns the whole entry.
    return at < 0 ? QString() : entry.mid(at + 1);
}

bool modPluginManager::seedDefaultList() const {
    initDeliveredList();
    const QString path = m_context.path(listFile());
    if (QFileInfo::exists(path))
        return true;
    QFile delivered(QStringLiteral(":/telvora/plugin.lst"));
    if (!delivered.open(QIODevice::ReadOnly))
        return false;
    if (!platform::paths::ensureDir(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial list behind.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(delivered.readAll());
    return out.commit();
}

void modPluginManager::ReloadPlugins() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ReloadPlugins"));
    trap.step([&] {
        QString text;
        if (!TextCodec::readFile(m_context.path(listFile()), &text)) {
            // 53 is the number a missing file has always had in these reports.
            throw MessengerError(53, QStringLiteral("File not found: ") + listFile());
        }
        const QStringList lines = TextCodec::splitLines(text);

        QStringList pm;
        QStringList chan;
        QStringList bad;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString& line = lines.at(n);
            if (line.isEmpty())
                continue;
            const QStringList f = fieldsOf(line);
            const bool forPm = f.size() > 1 && f.at(1) == QLatin1String("T");
            const bool forChan = f.size() > 2 && f.at(2) == QLatin1String("T");
            // Every line needs at least three fields, and one that selects a window kind also
            // needs the sixth, its name. Line numbers are reported 1-based, so the fifth line
            // reports as 5.
            if (f.size() < 3 || (f.size() < 6 && (forPm || forChan))) {
                bad << QString::number(n + 1);
                continue;
            }
            // A line that selects nothing may be shorter than six fields: it has no name.
            if (!forPm && !forChan)
                continue;
            QString progId = f.at(0);
            progId.replace(QLatin1String("<SYS>"), projectName());
            const QString entry = progId + QLatin1Char('@') + f.at(5);
            if (forChan)
                chan << entry;
            if (forPm)
                pm << entry;
        }
        // Both lists are replaced before the error for bad lines is raised, so the good lines
        // count even when some were skipped.
        m_pmPlugins = pm;
        m_chanPlugins = chan;
        if (!bad.isEmpty()) {
            throw MessengerError(9, QStringLiteral("Subscript out of range: %1, line(s) %2 skipped")
                                        .arg(listFile(), bad.join(QStringLiteral(", "))));
        }
    });
}

} // namespace telvora
