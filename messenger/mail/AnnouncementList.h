#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "messenger/mail/AnnouncementRecord.h"

namespace telvora {

// Mail/Announcements.lst: one announcement record a line (CR LF), in order of arrival. The
// exchange appends to it, the announcements window lists it and takes records out of it. A
// missing file is an empty list; every change replaces the file atomically, so a failed write
// keeps the old list; a line that is not a whole record is left out of the listing with a note
// on standard error.
//
// Beside it, Mail/Announcements.arrived keeps when each record whose posting time is of another
// form arrived (its validity counts from then), one "ID yyyy-MM-ddTHH:mm:ssZ" a line. It is a
// helper only: when it is lost such a record counts from its next listing, and entries of
// records that left the list go with the next change.
class AnnouncementList {
public:
    explicit AnnouncementList(QString path);

    const QString& path() const { return m_path; }
    QString arrivalsPath() const;
    // When the records of another time form arrived, by id; empty when there is no such file.
    using Arrivals = QHash<qint32, QDateTime>;
    Arrivals arrivals() const;

    // The lines of the file; empty when it is missing. Throws MessengerError when it is there
    // but cannot be read.
    QStringList lines() const;
    // Adds a record line at the end; one of another time form has arrived `now`. Throws
    // MessengerError when the list cannot be written.
    void append(const QString& line, const QDateTime& now = QDateTime::currentDateTime()) const;
    // Takes out line number `line` (1-based); a number past the end changes nothing.
    void removeLine(int line) const;
    // Takes out every record whose hours left at `now` are below 0, and every line that is not
    // a record (it can never be listed nor removed otherwise). Records that run out in this very
    // hour stay.
    void removeExpired(const QDateTime& now) const;

    // One row of the announcements window.
    struct Row {
        int line = 0; // 1-based line of the file at the time of listing
        int icon = 0; // category + 1; 0 for an expired announcement
        QString poster;
        QString date;    // the posting time with blanks
        QString dateTip; // how old it is: hours since posting, or that they are unknown
        QString expires; // "38 hours", "(Now)" or "(Expired)"
        QString message; // with real line breaks
        qint64 hoursLeft = 0;
    };
    struct Listing {
        QList<Row> rows;
        // The main window's announcement view: the newest announcement still valid.
        QString posterLine = QStringLiteral("-");
        QString message = QStringLiteral("(No announcements)");
    };
    // What the window lists at `now` (a record of another time form seen for the first time
    // has arrived then).
    Listing listing(const QDateTime& now) const;
    static Listing listing(const QStringList& lines, const QDateTime& now,
                           const Arrivals& arrivals = {});

    // A line left out, written to standard error.
    static void note(const QString& text);

private:
    void write(const QStringList& lines) const;
    // The arrivals of the records of another time form in `lines`: those known, `now` for the
    // others; entries of other ids dropped. Saved when that changed anything.
    Arrivals keepArrivals(const QStringList& lines, const QDateTime& now) const;
    // The records of `lines`, with their arrival when they have one.
    static std::optional<AnnouncementRecord> record(const QString& line, const Arrivals& arrivals,
                                                    QString* why = nullptr);

    QString m_path;
};

} // namespace telvora
