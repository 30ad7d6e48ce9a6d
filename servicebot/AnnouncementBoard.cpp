/*
 * Keeps the board of announcements that members post and fetch through ANN requests, in memory and
 * in one file. load() runs first: it fills the list and the next id from the file, or moves a bad
 * file aside and starts empty. post() and the HAS request purge expired entries before acting.
 * Every change goes through save(), which rewrites the whole file; when writing fails, the list
 * and counter are set back, so memory stays as the file last written. A file that could neither be
 * read nor moved aside blocks every later save.
 */
#include "servicebot/AnnouncementBoard.h"

#include <QRegularExpression>

#include <cmath>

#include "servicebot/BotText.h"
#include "servicebot/StoreFile.h"

namespace servicebot {

namespace {
const QByteArray Signature = QByteArrayLiteral("ArdovanServ announcements 1");
const QByteArray NextTag = QByteArrayLiteral("Next: ");
const QByteArray AnnTag = QByteArrayLiteral("Ann: ");
// Ten years in hours (87600): the ceiling for validity both in the file and in POST.
constexpr int TenYears = 24 * 3650;
// The longest nick a record may be sent to (the servers we meet allow 30).
const QByteArray LongestNick(30, 'x');
} // namespace

QByteArray StoredAnnouncement::record() const {
    return QByteArray::number(id) + ' ' + poster + ' ' + QByteArray::number(hours) + ' ' +
           AnnouncementBoard::postedText(posted) + ' ' + QByteArray::number(category) + ' ' + text;
}

AnnouncementBoard::AnnouncementBoard(QString path, const BotClock& clock)
    : m_path(std::move(path)), m_clock(clock) {}

QByteArray AnnouncementBoard::postedText(const QDateTime& utc) {
    QByteArray text = utc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")).toLatin1();
    // The space between date and time becomes an underscore, so the time stays one space-free
    // field of record().
    text.replace(' ', '_');
    return text;
}

int AnnouncementBoard::maxHours(int category) {
    switch (category) {
    case 0: // Simple Announcement
    case 6: // Query
    case 7: // Information!
        return 48;
    case 2: // Moderator
    case 3: // Administrator
    case 4: // AP-Owner
        return 168;
    default: // Urgent and Meeting announcements have no limit of their own
        return TenYears;
    }
}

bool AnnouncementBoard::load(QString* error) {
    m_items.clear();
    m_keptAside.clear();
    m_nextId = 1;
    m_blocked = false;
    if (m_path.isEmpty())
        return true;
    QList<QByteArray> lines;
    const StoreFile::ReadResult result = StoreFile::readLines(m_path, &lines);
    if (result == StoreFile::ReadResult::Missing)
        return true;
    bool ok = result == StoreFile::ReadResult::Read && lines.size() >= 2 &&
              lines.at(0) == Signature && lines.at(1).startsWith(NextTag);
    QList<StoredAnnouncement> items;
    // The next id must be at least 1, and every stored id must stay below it.
    qint64 next = ok ? BotText::parseCount(lines.at(1).mid(NextTag.size()), INT32_MAX) : -1;
    ok = ok && next >= 1;
    for (qsizetype i = 2; ok && i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        // Splitting on every space also splits the text, so only the first five fields come from
        // f; the text is cut from the line itself.
        QList<QByteArray> f = line.mid(AnnTag.size()).split(' ');
        ok = line.startsWith(AnnTag) && f.size() >= 6;
        if (!ok)
            break;
        StoredAnnouncement a;
        const qint64 id = BotText::parseCount(f.at(0), INT32_MAX);
        a.posted = QDateTime::fromString(QString::fromLatin1(f.at(1)), Qt::ISODate);
        const qint64 hours = BotText::parseCount(f.at(2), TenYears);
        const qint64 category = BotText::parseCount(f.at(3), 7);
        a.poster = f.at(4);
        // The text starts after the tag, the five fields and the five spaces after them.
        a.text = line.mid(AnnTag.size() + f.at(0).size() + f.at(1).size() + f.at(2).size() +
                          f.at(3).size() + f.at(4).size() + 5);
        // One bad record rejects the whole file, not only its line.
        ok = id > 0 && id < next && a.posted.isValid() && hours > 0 && category >= 0 &&
             BotText::isValidNick(a.poster) && !a.text.isEmpty();
        a.id = qint32(id);
        a.hours = int(hours);
        a.category = int(category);
        items << a;
    }
    // A rejected file loses nothing: it is kept under another name, and the board starts empty
    // with ids from 1.
    if (!ok) {
        const QString aside = StoreFile::keepAside(m_path);
        if (aside.isEmpty()) {
            m_blocked = true;
            if (error)
                *error = QStringLiteral("%1 cannot be read nor moved aside").arg(m_path);
            return false;
        }
        m_keptAside << aside;
        return true;
    }
    m_items = items;
    m_nextId = qint32(next);
    return true;
}

bool AnnouncementBoard::save() {
    if (m_path.isEmpty())
        return true;
    if (m_blocked)
        return false;
    QList<QByteArray> lines{Signature, NextTag + QByteArray::number(m_nextId)};
    for (const StoredAnnouncement& a : std::as_const(m_items))
        lines << AnnTag + QByteArray::number(a.id) + ' ' +
                     a.posted.toUTC().toString(Qt::ISODate).toLatin1() + ' ' +
                     QByteArray::number(a.hours) + ' ' + QByteArray::number(a.category) + ' ' +
                     a.poster + ' ' + a.text;
    return StoreFile::writeLines(m_path, lines);
}

void AnnouncementBoard::purgeExpired() {
    const QDateTime now = m_clock.now();
    // Works on a copy so that, when saving fails, memory keeps the entries the file still holds.
    QList<StoredAnnouncement> kept = m_items;
    if (kept.removeIf([&now](const StoredAnnouncement& a) { return a.isExpired(now); }) == 0)
        return;
    const QList<StoredAnnouncement> before = m_items;
    m_items = kept;
    if (!save())
        m_items = before;
}

qint32 AnnouncementBoard::post(const QByteArray& poster, int hours, int category,
                               const QByteArray& text) {
    if (category < 0 || category > 7 || hours < 1 || m_nextId == INT32_MAX)
        return 0;
    // Purged first, so expired entries do not count against MaxKept.
    purgeExpired();
    if (m_items.size() >= MaxKept)
        return 0;
    StoredAnnouncement a;
    a.id = m_nextId;
    a.poster = poster;
    a.hours = std::min(hours, maxHours(category));
    a.posted = m_clock.now();
    a.category = category;
    a.text = BotText::stripLineBreaks(text);
    // A record that fits one line when it is sent to the longest nick.
    const qsizetype room = BotText::ctcpRoom(LongestNick) - qsizetype(sizeof("ANN ANN ") - 1) -
                           (a.record().size() - a.text.size());
    // room is what one reply line leaves for the text: the room for the longest nick, less the 8
    // bytes of "ANN ANN " and all of record() but the text (id, poster, hours, time, category and
    // five spaces). The text is then fitted into it.
    a.text = BotText::fitUtf8(a.text, room);
    // A text that is blank, or fitted down to blanks, is refused before it takes an id.
    if (a.text.trimmed().isEmpty())
        return 0;
    const QList<StoredAnnouncement> before = m_items;
    m_items << a;
    ++m_nextId;
    // Both the list and the counter are set back, so a failed post uses no id.
    if (!save()) {
        m_items = before;
        --m_nextId;
        return 0;
    }
    return a.id;
}

QByteArray AnnouncementBoard::handle(const QByteArray& fromNick, const QByteArray& rest) {
    if (!BotText::isValidNick(fromNick))
        return {};
    const qsizetype blank = rest.indexOf(' ');
    const QByteArray word = blank < 0 ? rest : rest.left(blank);
    const QByteArray args = blank < 0 ? QByteArray() : rest.mid(blank + 1);
    if (word == "HAS") {
        const qint64 last = BotText::parseCount(args, INT32_MAX);
        if (last < 0)
            return {};
        purgeExpired();
        // The list keeps posting order, so the first newer entry is the oldest newer one.
        for (const StoredAnnouncement& a : std::as_const(m_items)) {
            if (a.id > last)
                return "ANN ANN " + a.record();
        }
        // With newest 12, a member at 12 gets ANN NO; a member at 15, or at 9 after 10 to 12
        // expired, gets ANN ANNID 12.
        return last == newestId() ? QByteArray("ANN NO")
                                  : "ANN ANNID " + QByteArray::number(newestId());
    }
    if (word == "POST") {
        // POST <hours> <category> <text>; the hours as typed, a fraction allowed.
        static const QRegularExpression number(QStringLiteral("^\\d{1,9}(\\.\\d{1,9})?$"));
        const QList<QByteArray> f = args.split(' ');
        if (f.size() < 3 || !number.match(QString::fromLatin1(f.at(0))).hasMatch())
            return {};
        const qint64 category = BotText::parseCount(f.at(1), 7);
        // For example, "2.5" rounds to 3 and "0.4" to 0, which is refused; values past ten years
        // are capped before the int conversion.
        const double hours = std::round(f.at(0).toDouble());
        // The text follows the two fields and their two spaces.
        const QByteArray text = args.mid(f.at(0).size() + f.at(1).size() + 2);
        if (category < 0 || hours < 1)
            return {};
        // The reply stays empty whether post() stores the announcement or refuses it.
        post(BotText::truncNick(fromNick), int(std::min<double>(hours, TenYears)), int(category),
             text);
    }
    return {};
}

} // namespace servicebot
