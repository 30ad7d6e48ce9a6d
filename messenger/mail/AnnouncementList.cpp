#include "messenger/mail/AnnouncementList.h"

#include <cstdio>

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

void AnnouncementList::append(const QString& line) const {
    write(lines() << line);
}

void AnnouncementList::removeLine(int line) const {
    QStringList all = lines();
    if (line < 1 || line > all.size())
        return;
    all.removeAt(line - 1);
    write(all);
}

void AnnouncementList::removeExpired(const QDateTime& now) const {
    const QStringList all = lines();
    QStringList kept;
    for (const QString& line : all) {
        const std::optional<AnnouncementRecord> r = AnnouncementRecord::parse(line);
        if (r && r->hoursLeft(now) >= 0)
            kept << line;
    }
    if (kept.size() != all.size())
        write(kept);
}

AnnouncementList::Listing AnnouncementList::listing(const QDateTime& now) const {
    return listing(lines(), now);
}

AnnouncementList::Listing AnnouncementList::listing(const QStringList& lines,
                                                    const QDateTime& now) {
    Listing out;
    // The hours since posting of the one shown so far (none yet: nothing shown).
    std::optional<qint64> bar;
    for (int i = 0; i < lines.size(); ++i) {
        QString why;
        const std::optional<AnnouncementRecord> r = AnnouncementRecord::parse(lines.at(i), &why);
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
        const qint64 since = r->hoursSincePosting(now);
        row.hoursLeft = r->hours - since;
        // Among the valid ones the one posted last wins; on equal hours the later line.
        if (row.hoursLeft >= 0 && (!bar || since <= *bar)) {
            out.posterLine =
                r->poster + QStringLiteral(" at ") + row.date + QStringLiteral(" posted:");
            out.message = row.message;
            bar = since;
        }
        row.expires = QString::number(row.hoursLeft) + QStringLiteral(" hours");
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
    std::fputs(QStringLiteral("Telvora: %1\n").arg(text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace telvora
