#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace telvora {

// One announcement as the service bot hands it out and Mail/Announcements.lst keeps it: six
// fields separated by single blanks, the last one taking the rest of the line:
//
//     id poster hours posted category text
//     57 bob 48 21/01/2005_12:00:00 5 Meeting at the north mast[#n]bring cables
//
// The posting time is local time written "dd/MM/yyyy HH:mm:ss" with every blank as "_" (the
// form the bot writes); it is read the same way whatever the desktop's locale, so a German or
// Greek desktop reads the same date. A service that writes it in another form still has its
// announcements kept: their time is shown as given, and their validity counts from when they
// arrived here. Line breaks of the text travel as "[#n]".
struct AnnouncementRecord {
    qint32 id = 0;
    QString poster;
    qint64 hours = 0;
    QString postedField; // as received, blanks written "_"
    QDateTime posted;    // local time; invalid when the field is of another form
    QDateTime arrived;   // when it arrived here; what the validity of such a one counts from
    int category = 0;
    QString text; // as received, line breaks written "[#n]"

    static constexpr int Categories = 8;
    // The longest request "ANN POST ..." we send: the bot relays it with our prefix and its
    // command in front, and the whole IRC line must stay within 512 bytes.
    static constexpr int MaxPostBytes = 360;

    // A record only when all six fields are there and well formed: id and hours decimal digits
    // (the id within 32 bits), a poster, a posting time (of any form), a category 0 to 7, and
    // the blank before the text (which may be empty). Otherwise nothing, and `why` says what is
    // wrong.
    static std::optional<AnnouncementRecord> parse(const QString& line, QString* why = nullptr);
    // The posting time field read as local time; invalid when it is not of the agreed form.
    static QDateTime parsePosted(const QString& field);
    // The posting time of a local time in the agreed written form ("_" for the blank).
    static QString postedText(const QDateTime& local);

    // The posting time as the list shows it: every "_" a blank.
    QString postedShown() const;
    // Whether the posting time is of the agreed form (and so the hours since posting known).
    bool postedKnown() const { return posted.isValid(); }
    // What the validity counts from: the posting time, else the arrival (else `now`).
    QDateTime validFrom(const QDateTime& now) const;
    // The number of hour boundaries from the posting time to `now` (both cut to the whole hour
    // in local time: from 10:59 to 11:01 counts 1); from the arrival when the posting time is
    // not known.
    qint64 hoursSincePosting(const QDateTime& now) const;
    // The validity left at `now`: the hours minus the hours since posting; below 0 is expired.
    qint64 hoursLeft(const QDateTime& now) const;
    // The text with real line breaks (CR LF) for the list, the message box and the main window.
    QString message() const;

    // The line the list file keeps (the record as received).
    QString line() const;

    // The post request for the service bot: "ANN POST " hours (trimmed, as typed) " " category
    // " " text, with every line break of the text (CR LF, LF or CR) written "[#n]", other control
    // characters left out, and the whole cut to MaxPostBytes of UTF-8 without splitting a
    // character or a "[#n]".
    static QString postRequest(const QString& hours, int category, const QString& text);

    // The validity limit of the announcement editor: `hours` is the typed number (0 when it is
    // none), `category` the chosen one. When the hours are too long, `message` is the box text
    // and `hours` the shortened value to put in their place.
    struct Limit {
        QString message;
        QString hours;
        bool clamped() const { return !hours.isEmpty(); }
    };
    static Limit checkMax(double hours, int category);
    // The leading decimal number of a typed text ("48.5 h" is 48.5, "abc" 0).
    static double leadingNumber(const QString& text);
};

} // namespace telvora
