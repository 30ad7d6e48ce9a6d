#pragma once

#include "host/core/PluginEntry.h"
#include "host/core/UnexpectedError.h"

#include <array>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace ardovan {

// The host's plug-ins: the 16-slot table read from and written to plugin.lst, and the plug-in
// objects created from it. Index k of an entry is the plug-in's hub address.
class PluginTable {
public:
    static constexpr int Capacity = 16;
    static QString fileName() { return QStringLiteral("plugin.lst"); }

    // Called with the error when the list cannot be read; by default the host's error box.
    using ErrorReporter = std::function<void(const HostError&, const QString& location)>;

    // `programFolder` holds plugin.lst; empty means the host's program folder.
    explicit PluginTable(const QString& programFolder = {});
    ~PluginTable();
    PluginTable(const PluginTable&) = delete;
    PluginTable& operator=(const PluginTable&) = delete;

    QString listPath() const;
    void setErrorReporter(ErrorReporter reporter) { m_report = std::move(reporter); }

    int PluginCount() const { return m_count; }
    const PluginEntry& entry(int index) const { return m_entries.at(std::size_t(index)); }
    PluginEntry& entry(int index) { return m_entries.at(std::size_t(index)); }
    bool isUsed(qint32 index) const { return index >= 0 && index < m_count; }

    // Reads plugin.lst into the table from index 0 and creates the start-up plug-ins; unless
    // installMode each gets Init(new hub, index). False when the list could not be read (the
    // table then stays as it was and the error was reported).
    bool LoadPlugins(bool installMode);
    // Writes the whole table to plugin.lst, atomically; false (old list kept) when that fails.
    bool SavePluginList(QString* error = nullptr);
    // Saves, releases every object, empties the table and loads it again.
    bool ReloadPlugins();

    // Adds an entry behind the last one; false when the table is full.
    bool append(const PluginEntry& entry);
    // Removes entry `index` (releasing its object); the entries behind it move up by one.
    void removeAt(int index);
    // Drops the object of entry `index`. With `deferred` the object is kept aside and deleted
    // by purgeReleased(), for callers that may have its code below them on the stack.
    void releaseObject(int index, bool deferred = false);
    void releaseAll();
    void purgeReleased();

    // The core's answer to a party's hub client ending or failing: marks a used entry failed
    // and releases its object (deferred). True when `srcId` named a used entry.
    bool clientEnded(qint32 srcId);

    // plugin.lst text of the table, as SavePluginList writes it.
    QByteArray serialize() const;

    // Parsing of one entry line; nullopt for comments and empty lines.
    struct ParsedLine {
        QString progId;
        qint32 version = 0;
        QString name;
        bool startup = false;
    };
    static std::optional<ParsedLine> parseLine(const QString& line);
    // The leading number of a text, as the list's version field is read (0 when none).
    static qint32 leadingNumber(const QString& text);

private:
    void startEntry(int index, bool installMode);

    QString m_folder;
    std::array<PluginEntry, Capacity> m_entries;
    int m_count = 0;
    // Entry lines beyond the table's capacity, written back unchanged.
    QStringList m_overflow;
    QList<QPointer<QObject>> m_released;
    ErrorReporter m_report;
};

} // namespace ardovan
