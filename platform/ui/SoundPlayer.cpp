/*
 * Starts paplay, or else aplay, detached on an existing sound file; returns false when the file is
 * missing, neither player is found, or the start fails.
 */
#include "platform/ui/SoundPlayer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform::ui {

bool SoundPlayer::play(const QString& file) {
    if (!QFileInfo(file).isFile())
        return false;
    for (const char* player : {"paplay", "aplay"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (path.isEmpty())
            continue;
        QStringList args;
        if (QLatin1String(player) == QLatin1String("aplay"))
            args << QStringLiteral("-q");
        // The "--" keeps a file name that begins with a dash from being read as an option.
        args << QStringLiteral("--") << file;
        return QProcess::startDetached(path, args);
    }
    return false;
}

} // namespace platform::ui
