/*
 * Keeps the announcement list file and its arrivals side file in step, and builds what the
 * announcements window shows. Every change reads all lines, rewrites the whole list, and only then
 * calls keepArrivals, so a failed list write throws before the side file is touched. A list that
 * is present but unreadable throws MessengerError; the side file never throws and only notes a
 * failed save. listing() syncs arrivals first, so a record without a known posting time that is
 * seen for the first time counts from that moment.
 */
#include "messenger/mail/AnnouncementList.h"

#include <cstdio>

#include <QFile>
#include <QFileInfo>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"

namespace telvora {

namespace {

// The numbers of the errors this list raises (files that cannot be read or written).
constexpr qint32 ErrorUnreadable = 53;
constexpr qint32 ErrorUnwritable = 75;

} // namespace

AnnouncementList::AnnouncementList(QString path) : m_path(std::move(path)) {}

// Same directory and complete base name with ".arrived" as suffix: "Mail/Announcements.lst" gives
// "Mail/Announcements.arrived".
QString AnnouncementList::arrivalsPath() const {
    const QFileInfo list(m_path);
    return list.path() + QLatin1Char('/') + list.completeBaseName() + QStringLiteral(".arrived");
}

AnnouncementList::Arrivals AnnouncementList::arrivals() const {
    Arrivals out;
    QString text;
    // A missing or unreadable side file gives an empty map rather than an error, since it only
    // helps.
    if (!QFileInfo::exists(arrivalsPath()) || !TextCodec::readFile(arrivalsPath(), &text))
        return out;
    for (const QString& line : TextCodec::splitLines(text)) {
        bool ok = false;
        // A line whose id is not a number or whose time is not ISO is skipped; on a repeated id
        // the first line wins.
        const qint32 id = line.section(QLatin1Char(' '), 0, 0).toInt(&ok);
        const QDateTime at =
            QDateTime::fromString(line.section(QLatin1Char(' '), 1, 1), Qt::ISODate);
        if (ok && at.isValid() && !out.contains(id))
            out.insert(id, at);
    }
    return out;
}

AnnouncementList::Arrivals AnnouncementList::keepArrivals(const QStringList& lines,
                                                          const QDateTime& now) const {
    const Arrivals known = arrivals();
    Arrivals kept;
    for (const QString& line : lines) {
        const std::optional<AnnouncementRecord> r = AnnouncementRecord::parse(line);
        // Only records whose posting time is unknown get an entry: a known arrival is kept, a new
        // one gets `now`, and ids no longer in `lines` drop out.
        if (r && !r->postedKnown() && !kept.contains(r->id))
            kept.insert(r->id, known.value(r->id, now));
    }
    // Nothing changed, so the side file is not rewritten on every listing.
    if (kept == known)
        return kept;
    QStringList out;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        out << QString::number(it.key()) + QLatin1Char(' ') +
                   it.value().toUTC().toString(Qt::ISODate);
    // QHash order is arbitrary; sorting makes the saved text depend only on the entries (as
    // strings, so "10 …" comes before "9 …").
    out.sort();
    // Only a help: without it such a record counts from its next listing.
    const bool saved = out.isEmpty()
                           ? (QFile::remove(arrivalsPath()) || !QFileInfo::exists(arrivalsPath()))
                           : TextCodec::writeLines(arrivalsPath(), out);
    // Noted only, not thrown: the list change already made stands.
    if (!saved)
        note(QStringLiteral("the arrival times of announcements cannot be written"));
    return kept;
}

std::optional<AnnouncementRecord> AnnouncementList::record(const QString& line,
                                                           const Arrivals& arrivals, QString* why) {
    std::optional<AnnouncementRecord> r = AnnouncementRecord::parse(line, why);
    // value() of an absent id is an invalid QDateTime, so validFrom then falls back to `now`.
    if (r && !r->postedKnown())
        r->arrived = arrivals.value(r->id);
    return r;
}

QStringList AnnouncementList::lines() const {
    if (!QFileInfo::exists(m_path))
        return {};
    QString text;
    if (!TextCodec::readFile(m_path, &text))
        throw MessengerError(ErrorUnreadable,
                             QStringLiteral("The announcements list cannot be read"));
    return TextCodec::splitLines(text);
}

void AnnouncementList::write(const QStringList& lines) const {
    if (!TextCodec::writeLines(m_path, lines))
        throw MessengerError(ErrorUnwritable,
                             QStringLiteral("The announcements list cannot be written"));
}

void AnnouncementList::append(const QString& line, const QDateTime& now) const {
    // The new line is appended as given, without parsing; a line that is not a record is simply
    // left out of later listings.
    const QStringList all = lines() << line;
    write(all);
    keepArrivals(all, now);
}

void AnnouncementList::removeLine(int line) const {
    QStringList all = lines();
    // Zero, negative numbers and numbers past the end are ignored without a note.
    if (line < 1 || line > all.size())
        return;
    all.removeAt(line - 1);
    write(all);
    // The current time only matters for a record that has no entry, for instance after the side
    // file was lost.
    keepArrivals(all, QDateTime::currentDateTime());
}

void AnnouncementList::removeExpired(const QDateTime& now) const {
    const QStringList all = lines();
    const Arrivals arrived = arrivals();
    QStringList kept;
    for (const QString& line : all) {
        const std::optional<AnnouncementRecord> r = record(line, arrived);
        // A line that does not parse is dropped too; hoursLeft 0 (running out in this hour) stays.
        if (r && r->hoursLeft(now) >= 0)
            kept << line;
    }
    // No write, and so no arrivals update, when nothing was removed.
    if (kept.size() != all.size()) {
        write(kept);
        keepArrivals(kept, now);
    }
}

AnnouncementList::Listing AnnouncementList::listing(const QDateTime& now) const {
    const QStringList all = lines();
    return listing(all, now, keepArrivals(all, now));
}

AnnouncementList::Listing AnnouncementList::listing(const QStringList& lines, const QDateTime& now,
                                                    const Arrivals& arrivals) {
    Listing out;
    // The hours since posting of the one shown so far (none yet: nothing shown).
    std::optional<qint64> bar;
    for (int i = 0; i < lines.size(); ++i) {
        QString why;
        const std::optional<AnnouncementRecord> r = record(lines.at(i), arrivals, &why);
        if (!r) {
            note(QStringLiteral("line %1 of the announcements list left out: %2")
                     .arg(i + 1)
                     .arg(why));
            continue;
        }
        Row row;
        row.line = i + 1;
        row.icon = r->category + 1;
        row.poster = r->poster;
        row.date = r->postedShown();
        row.message = r->message();
        // Of a time of another form the hours since posting are unknown: the validity, and the
        // choice of the newest, count from its arrival.
        const qint64 since = r->hoursSincePosting(now);
        // With hours 48, posted yesterday 10:30 and now today 11:05, since is 25 and hoursLeft 23.
        row.hoursLeft = r->hours - since;
        row.dateTip = r->postedKnown()
                          ? QStringLiteral("Posted %1 hours ago").arg(since)
                          : QStringLiteral("Posted at an unknown time; valid from its arrival "
                                           "at %1")
                                .arg(r->validFrom(now).toLocalTime().toString(
                                    QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        // Among the valid ones the one posted last wins; on equal hours the later line.
        if (row.hoursLeft >= 0 && (!bar || since <= *bar)) {
            out.posterLine =
                r->poster + QStringLiteral(" at ") + row.date + QStringLiteral(" posted:");
            out.message = row.message;
            bar = since;
        }
        row.expires = QString::number(row.hoursLeft) + QStringLiteral(" hours");
        // Expired overrides both the icon and the count; exactly 0 hours left shows "(Now)".
        if (row.hoursLeft < 0) {
            row.icon = 0;
            row.expires = QStringLiteral("(Expired)");
        } else if (row.hoursLeft == 0) {
            row.expires = QStringLiteral("(Now)");
        }
        out.rows << row;
    }
    return out;
}

void AnnouncementList::note(const QString& text) {
    // Each note is prefixed "Telvora: ", written in the local 8-bit encoding and flushed at once.
    std::fputs(QStringLiteral("Telvora: %1\n").arg(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace telvora
