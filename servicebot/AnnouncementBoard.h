#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "servicebot/BotClock.h"

namespace servicebot {

// One announcement as the bot keeps it.
struct StoredAnnouncement {
    qint32 id = 0;
    QByteArray poster;
    int hours = 0;
    QDateTime posted; // UTC
    int category = 0;
    QByteArray text; // line breaks written "[#n]", as the editor sends them

    bool isExpired(const QDateTime& now) const {
        return posted.addSecs(qint64(hours) * 3600) <= now;
    }
    // "id poster hours posted category text", the record the members store.
    QByteArray record() const;
};

// The announcements ("ANN" CTCPs): members post them and fetch, one per request, the first one
// newer than the last they have.
//
//   ANN HAS <last>                  -> ANN ANN <record> (oldest newer one still valid), else
//                                      ANN ANNID <newest> when the member's number is not the
//                                      newest (the newer ones expired, or the member is ahead
//                                      of a bot that lost its store), else ANN NO
//   ANN POST <hours> <cat> <text>   -> nothing; stored with the validity cut to the category's
//                                      limit
//
// Kept in one file, rewritten whole on every change:
//   ArdovanServ announcements 1
//   Next: <next id>
//   Ann: <id> <posted, ISO UTC> <hours> <category> <poster> <text>
class AnnouncementBoard {
public:
    // An empty path keeps the announcements in memory only.
    AnnouncementBoard(QString path, const BotClock& clock);

    // Reads the file; one it cannot read is moved aside (keptAside()) and the board starts
    // empty. False only when the file is unreadable and cannot be moved either.
    bool load(QString* error = nullptr);

    // An "ANN" request (`rest` is the text after "ANN "); the reply text, or empty for none.
    QByteArray handle(const QByteArray& fromNick, const QByteArray& rest);

    // Stores an announcement; its id, or 0 when refused (no text, bad category, validity below
    // one hour, board full, file not written).
    qint32 post(const QByteArray& poster, int hours, int category, const QByteArray& text);

    // Longest validity of a category in hours; categories without a limit get a ceiling of
    // ten years so the number stays small.
    static int maxHours(int category);
    // The posting time as field 4 gives it: local time, "dd/MM/yyyy_HH:mm:ss".
    static QByteArray postedText(const QDateTime& utc);

    const QList<StoredAnnouncement>& announcements() const { return m_items; }
    qint32 newestId() const { return m_nextId - 1; }
    const QStringList& keptAside() const { return m_keptAside; }

    static constexpr int MaxKept = 1000;

private:
    bool save();
    void purgeExpired();

    QString m_path;
    const BotClock& m_clock;
    QList<StoredAnnouncement> m_items;
    qint32 m_nextId = 1;
    QStringList m_keptAside;
    bool m_blocked = false;
};

} // namespace servicebot
