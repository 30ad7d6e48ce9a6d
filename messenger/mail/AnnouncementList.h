#pragma once

#include <functional>

#include <QDateTime>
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
class AnnouncementList {
public:
    explicit AnnouncementList(QString path);

    const QString& path() const { return m_path; }

    // The lines of the file; empty when it is missing. Throws MessengerError when it is there
    // but cannot be read.
    QStringList lines() const;
    // Adds a record line at the end. Throws MessengerError when the file cannot be written.
    void append(const QString& line) const;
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
    // What the window lists at `now`.
    Listing listing(const QDateTime& now) const;
    static Listing listing(const QStringList& lines, const QDateTime& now);

    // A line left out, written to standard error.
    static void note(const QString& text);

private:
    void write(const QStringList& lines) const;

    QString m_path;
};

} // namespace telvora
