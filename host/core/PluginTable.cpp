/*
 * Keeps the host's plug-in list in a fixed 16-slot array and syncs it with plugin.lst in the
 * program folder. LoadPlugins parses each entry line with parseLine and leadingNumber, fills slots
 * from 0, and creates start-up plug-ins through the class registry as it goes. serialize and
 * SavePluginList write the table back, followed by any lines that did not fit. Objects are deleted
 * at once by releaseObject or, for callers still inside plug-in code, parked until purgeReleased.
 * A slot's index is its hub address, so removeAt shifts the addresses of later entries.
 */
#include "host/core/PluginTable.h"

#include "host/core/FolderPath.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/PartyInit.h"
#include "platform/core/Paths.h"

#include <cmath>
#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ardovan {

namespace {

// Matched case-insensitively anywhere in an entry line, so the " ;Startup" that serialize writes
// reads back as a start-up entry.
const QString StartupMark = QStringLiteral(";startup");

// A non-negative number is written with a leading blank, as the list has always had it.
QString versionText(qint32 version) {
    // 65536 becomes " 65536" and -1 stays "-1"; leadingNumber skips the blank when it reads the
    // value back.
    return version < 0 ? QString::number(version) : QLatin1Char(' ') + QString::number(version);
}

} // namespace

// Read errors go to the host's error box until setErrorReporter replaces it.
PluginTable::PluginTable(const QString& programFolder)
    : m_folder(programFolder.isEmpty() ? platform::paths::programDir() : programFolder),
      m_report(&ShowUnexpectedError) {}

// Objects parked for deferred deletion are freed here too, so none outlives the table.
PluginTable::~PluginTable() {
    releaseAll();
    purgeReleased();
}

QString PluginTable::listPath() const {
    return AddBackslash(m_folder) + fileName();
}

// Reads optional blanks, an optional sign, digits and at most one decimal part, then rounds. "
// 12.4;x" gives 12, while "-", "." or "abc" give 0 because no digit was read.
qint32 PluginTable::leadingNumber(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const int digitsStart = i;
    // The unicode < 128 test limits the scan to 0 to 9, which isDigit alone would widen to the
    // digits of other scripts.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
        ++i;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128)
            ++i;
    }
    if (i == digitsStart || (i == digitsStart + 1 && text.at(digitsStart) == QLatin1Char('.')))
        return 0;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    // A number that does not fit 32 bits is no usable version: read it as none.
    if (!ok || !std::isfinite(value) || value > std::numeric_limits<qint32>::max() ||
        value < std::numeric_limits<qint32>::min())
        return 0;
    return qint32(std::nearbyint(value));
}

// Example: "Foo.Bar; 65536;foo ;Startup" gives progId "Foo.Bar", version 65536, name "foo" and
// startup true. A line with no ";" is all ProgID, with version 0 and an empty name.
std::optional<PluginTable::ParsedLine> PluginTable::parseLine(const QString& rawLine) {
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
        return std::nullopt;
    // At most four parts: whatever follows the third ";" stays in the fourth.
    QStringList parts;
    int from = 0;
    for (int k = 0; k < 3; ++k) {
        const int at = int(line.indexOf(QLatin1Char(';'), from));
        if (at < 0)
            break;
        parts << line.mid(from, at - from);
        from = at + 1;
    }
    parts << line.mid(from);

    ParsedLine p;
    p.progId = parts.value(0).trimmed();
    p.version = parts.size() > 1 ? leadingNumber(parts.at(1)) : 0;
    p.name = parts.value(2).trimmed();
    p.startup = line.contains(StartupMark, Qt::CaseInsensitive);
    return p;
}

// Only parsed entry lines take slots, so comments and blank lines never shift hub addresses.
bool PluginTable::LoadPlugins(bool installMode) {
    QFile file(listPath());
    // On failure the table is left untouched; a missing file is told apart from one that exists
    // but cannot be read.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const bool missing = !QFileInfo::exists(listPath());
        const HostError error{missing ? ErrFileNotFound : ErrPathFileAccess,
                              missing ? QStringLiteral("File not found: %1").arg(listPath())
                                      : file.errorString()};
        if (m_report)
            m_report(error, QStringLiteral("Plugin Manager"));
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Editors on other systems like to start a UTF-8 file with a byte-order mark.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // Overflow lines from an earlier load are dropped here so they are not written twice.
    m_overflow.clear();
    int index = 0;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Accepts both LF and CRLF endings, since serialize writes CRLF.
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        const auto parsed = parseLine(line);
        if (!parsed)
            continue;
        // The 17th and later entries are kept as text only: they are never created or counted, and
        // are written back after the table.
        if (index >= Capacity) {
            m_overflow << line;
            continue;
        }
        // Any object still held in this slot is deleted before the slot is reused.
        releaseObject(index);
        PluginEntry& e = m_entries[std::size_t(index)];
        e.ProgID = parsed->progId;
        e.Version = parsed->version;
        e.Name = parsed->name;
        e.Startup = parsed->startup;
        // Started during the scan, so plug-in k is created before k+1 and gets its own slot index
        // as its address.
        if (e.Startup)
            startEntry(index, installMode);
        ++index;
    }
    m_count = index;
    return true;
}

void PluginTable::startEntry(int index, bool installMode) {
    PluginEntry& e = m_entries[std::size_t(index)];
    // Failed is reset so a retried entry starts clean; failures are only logged, never shown in
    // the error box.
    e.Failed = false;
    QString error;
    // Only ever by ProgID through the class registry: the list never names a library to load.
    QObject* object = platform::com::ClassRegistry::createObject(e.ProgID, &error);
    if (!object) {
        e.Failed = true;
        qWarning("ardovan: plug-in %d (%s) was not created: %s", index, qPrintable(e.ProgID),
                 qPrintable(error));
        return;
    }
    e.Object = object;
    // In install mode the object exists but gets no Init, and Failed stays false.
    if (installMode)
        return;
    if (!platform::com::initParty(object, index, &error)) {
        e.Failed = true;
        qWarning("ardovan: plug-in %d (%s) did not start: %s", index, qPrintable(e.ProgID),
                 qPrintable(error));
    }
}

// Always writes the same three-line header; comment lines of the file that was read are not kept.
QByteArray PluginTable::serialize() const {
    QString out;
    const QString crlf = QStringLiteral("\r\n");
    out += QStringLiteral("; Ardovan Plugin List") + crlf;
    out += QStringLiteral("; Kept by the Extras Manager of Ardovan") + crlf;
    out += crlf;
    for (int i = 0; i < m_count; ++i) {
        const PluginEntry& e = m_entries[std::size_t(i)];
        out += e.ProgID + QLatin1Char(';') + versionText(e.Version) + QLatin1Char(';') + e.Name;
        if (e.Startup)
            out += QStringLiteral(" ;Startup");
        out += crlf;
    }
    for (const QString& line : m_overflow)
        out += line + crlf;
    return out.toUtf8();
}

// QSaveFile writes a temporary file and replaces plugin.lst only on commit, so a failed write
// leaves the old list in place.
bool PluginTable::SavePluginList(QString* error) {
    QSaveFile file(listPath());
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        file.write(serialize());
        ok = file.commit();
    }
    if (!ok) {
        qWarning("ardovan: %s was not saved: %s", qPrintable(listPath()),
                 qPrintable(file.errorString()));
        if (error)
            *error = file.errorString();
    }
    return ok;
}

bool PluginTable::ReloadPlugins() {
    // Saving first means the reload reads back entries appended or removed since the last load;
    // the save's result does not stop the reload.
    SavePluginList();
    releaseAll();
    m_count = 0;
    return LoadPlugins(false);
}

// The entry is copied as it is, Object included, and is not started.
bool PluginTable::append(const PluginEntry& entry) {
    if (m_count >= Capacity)
        return false;
    m_entries[std::size_t(m_count)] = entry;
    ++m_count;
    return true;
}

// Example: with 5 entries, removing 1 moves entries 2 to 4 into slots 1 to 3 and clears slot 4, so
// their hub addresses drop by one.
void PluginTable::removeAt(int index) {
    if (!isUsed(index))
        return;
    releaseObject(index);
    for (int i = index; i + 1 < m_count; ++i)
        m_entries[std::size_t(i)] = m_entries[std::size_t(i + 1)];
    m_entries[std::size_t(m_count - 1)] = PluginEntry{};
    --m_count;
}

// Out-of-range indices are ignored, but slots past the count are not, so releaseAll reaches every
// slot.
void PluginTable::releaseObject(int index, bool deferred) {
    if (index < 0 || index >= Capacity)
        return;
    QPointer<QObject> object = m_entries[std::size_t(index)].Object;
    // The slot is cleared before deletion, so code that runs while the object is destroyed finds
    // the slot already empty.
    m_entries[std::size_t(index)].Object.clear();
    if (!object)
        return;
    if (deferred)
        m_released << object;
    else
        delete object.data();
}

void PluginTable::releaseAll() {
    for (int i = 0; i < Capacity; ++i)
        releaseObject(i);
}

// The list is swapped out first, so deletions that release further objects add to a fresh list and
// not to the one being walked. A QPointer whose object is already gone is null, and deleting it
// does nothing.
void PluginTable::purgeReleased() {
    const auto released = std::exchange(m_released, {});
    for (const QPointer<QObject>& o : released)
        delete o.data();
}

// Index and hub address coincide, so srcId names the slot. Release is deferred because the ending
// client's own code may be below this call.
bool PluginTable::clientEnded(qint32 srcId) {
    if (!isUsed(srcId))
        return false;
    m_entries[std::size_t(srcId)].Failed = true;
    releaseObject(srcId, true);
    return true;
}

} // namespace ardovan
