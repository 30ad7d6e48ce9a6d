#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ardovan {

// Remembers what an install wrote so a failure can take it back: files it created are removed,
// files it overwrote get their old content again, folders it created are removed.
class InstallJournal {
public:
    ~InstallJournal();

    bool writeFile(const QString& path, const QByteArray& content, QString* error);
    bool makeFolder(const QString& path, QString* error);

    // The install went through: keep everything.
    void commit();
    void rollback();

private:
    struct Step {
        enum class Kind { CreatedFile, OverwroteFile, CreatedFolder };
        Kind kind;
        QString path;
        QByteArray oldContent;
    };
    // Taken back newest first, so a file written twice ends as it was before both.
    QList<Step> m_steps;
    bool m_done = false;
};

} // namespace ardovan
