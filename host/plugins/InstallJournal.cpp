/*
 * Logs each file write or folder creation before doing it, so rollback can undo the steps newest
 * first. A journal destroyed without commit rolls back in its destructor. An overwritten file's
 * old content is read whole into memory.
 */
#include "host/plugins/InstallJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ardovan {

namespace {

// A short write or a failed flush counts as failure; the message pairs the path with Qt's error
// text.
bool put(const QString& path, const QByteArray& content, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size() ||
        !f.flush()) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace

InstallJournal::~InstallJournal() {
    // Any early return after the journal was made skips commit, so leaving scope undoes the
    // writes.
    if (!m_done)
        rollback();
}

bool InstallJournal::writeFile(const QString& path, const QByteArray& content, QString* error) {
    const QFileInfo fi(path);
    if (fi.exists()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(path, old.errorString());
            return false;
        }
        // The step is logged before the write, so even a write that fails half-way gets its old
        // content back.
        m_steps.append({Step::Kind::OverwroteFile, path, old.readAll()});
    } else {
        m_steps.append({Step::Kind::CreatedFile, path, {}});
    }
    return put(path, content, error);
}

bool InstallJournal::makeFolder(const QString& path, QString* error) {
    // An existing folder is not logged, so rollback never removes a folder this journal did not
    // create.
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkdir(path)) {
        *error = QStringLiteral("%1: the folder could not be created").arg(path);
        return false;
    }
    m_steps.append({Step::Kind::CreatedFolder, path, {}});
    return true;
}

void InstallJournal::commit() {
    m_done = true;
    m_steps.clear();
}

void InstallJournal::rollback() {
    m_done = true;
    for (auto it = m_steps.crbegin(); it != m_steps.crend(); ++it) {
        // Undo errors are dropped so that every remaining step still runs.
        QString ignored;
        switch (it->kind) {
        case Step::Kind::CreatedFile:
            QFile::remove(it->path);
            break;
        case Step::Kind::OverwroteFile:
            put(it->path, it->oldContent, &ignored);
            break;
        case Step::Kind::CreatedFolder:
            // Steps run newest first, so a folder's files are undone before the folder, letting
            // rmdir find it empty.
            QDir().rmdir(it->path);
            break;
        }
    }
    m_steps.clear();
}

} // namespace ardovan
