#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace telvora {

// The emoticon table: codes the user types and the RTF that the chat views show in their place,
// read from the messenger's System/emoticons.dat. One entry a line, "code:=:replacement", where
// every "[#13]" in the replacement stands for a line break of the RTF.
class modEmotions {
public:
    // Where the table lives below the messenger's folder.
    static QString fileName() { return QStringLiteral("System/emoticons.dat"); }

    // Puts the delivered table at `path` when no file is there; false when that fails.
    static bool seedDefaultFile(const QString& path);
    static QString deliveredPath() { return QStringLiteral(":/telvora/emoticons.dat"); }

    // Rebuilds the table from `path`. Lines that are empty, lack ":=:", have an empty code, hold
    // Chr(1) or Chr(2), or whose replacement is not RTF we can read are left out with one
    // warning on standard error. A file that cannot be read throws MessengerError (the caller's
    // trap reports it); EmotionCount is then 0 and the table keeps what it held.
    void LoadEmotions(const QString& path);

    // One space and the line, with every code (after a space, any letter case) replaced.
    QString ReplaceEmotion(const QString& text) const;

    // Each entry: the code, Chr(1) and the replacement.
    const QStringList& EmotionTable() const { return m_table; }
    qint32 EmotionCount() const { return m_count; }
    // Lines the last load left out.
    int skippedLines() const { return m_skipped; }

    // Whether `replacement` is RTF that a chat view can read inside its body.
    static bool isReadableReplacement(const QString& replacement);

private:
    struct Entry {
        QString needle; // a space and the code, escaped as the chat text is
        QString replacement;
        // The code's first two characters, case-folded, as a key to rule spaces out with: a
        // match needs (key of the text after the space & keyMask) == key.
        quint32 key = 0;
        quint32 keyMask = 0;
    };
    QStringList m_table;
    QList<Entry> m_entries;
    qint32 m_count = 0;
    int m_skipped = 0;
};

} // namespace telvora
