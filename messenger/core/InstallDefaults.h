#pragma once

#include <QHash>
#include <QString>

namespace telvora {

// Values the installation chooses rather than the code: System/defaults.ini in the messenger's
// folder (INI: [Section], Key=Value, ";" comments; names compare without regard to case).
// An installation without that file uses the copy delivered with the messenger
// (resources/Telvora/System/defaults.ini), which seed() puts into the folder.
class InstallDefaults {
public:
    explicit InstallDefaults(const QString& messengerFolder);

    // The installation's value, or `fallback` when it names none.
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Copies the delivered file into the messenger's folder when it has none; false on failure.
    bool seed() const;
    QString filePath() const { return m_path; }

    static QString relativePath() { return QStringLiteral("System/defaults.ini"); }
    static QString deliveredPath() { return QStringLiteral(":/telvora/defaults.ini"); }

private:
    void parse(const QByteArray& bytes);

    QString m_path;
    QHash<QString, QString> m_values; // "section\nkey" lower-cased -> value
};

} // namespace telvora
