#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A throw-away home: every run-time folder (config, data, runtime, program folder, messenger
// folder, and the machine's data folders as $XDG_DATA_DIRS) points into one temporary
// directory for the life of the object.
class TestHome {
public:
    TestHome();
    ~TestHome();

    QString root() const { return m_dir.path(); }
    QString configDir() const;
    QString programDir() const;
    QString messengerDir() const;
    QString runtimeDir() const;
    // The one machine data folder ($XDG_DATA_DIRS), empty at first.
    QString systemDataDir() const;
    // Writes a file below the root (creating folders); returns its absolute path.
    QString writeFile(const QString& relative, const QByteArray& content) const;
    QByteArray readFile(const QString& relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[8];
};

} // namespace testsupport
