/*
 * Reads, writes and measures announcement records. parse splits a line at its first five blanks
 * and checks each field, while the posting time is only tried against the fixed form, and a
 * failure there still yields a record whose validity counts from its arrival. Validity is counted
 * in whole local hours through wholeHour and floorDiv. postRequest cleans typed text and cuts it
 * by UTF-8 size, and checkMax clamps the editor's hours by category.
 */
#include "messenger/mail/AnnouncementRecord.h"

#include <QRegularExpression>

namespace telvora {

namespace {

// Its length, 19 characters, is also what parsePosted demands before reading.
const QString PostedFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
const QString Marker = QStringLiteral("[#n]");

// Rejects an empty field, one longer than `longest`, and any character other than ASCII 0 to 9, so
// signs, blanks and other scripts' digits fail; the length cap keeps toLongLong within range.
bool allDigits(const QString& field, int longest) {
    if (field.isEmpty() || field.size() > longest)
        return false;
    for (QChar c : field)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Local time with minutes, seconds and milliseconds dropped: 10:59:30 becomes 10:00:00.
QDateTime wholeHour(const QDateTime& t) {
    QDateTime local = t.toLocalTime();
    local.setTime(QTime(local.time().hour(), 0));
    return local;
}

// Division rounded towards minus infinity: -5400 by 3600 gives -2, where plain division gives -1.
qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Counts the UTF-8 bytes of one UTF-16 unit: 'é' is 2, '€' is 3, and each half of a pair is 2, so
// the pair makes 4.
int utf8Bytes(QChar c) {
    const ushort u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    // A surrogate half is half of a four-byte character.
    return c.isSurrogate() ? 2 : 3;
}

} // namespace

std::optional<AnnouncementRecord> AnnouncementRecord::parse(const QString& line, QString* why) {
    const auto fail = [why](const QString& reason) -> std::optional<AnnouncementRecord> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Five single blanks before the text; the text keeps its own blanks.
    QStringList f;
    qsizetype from = 0;
    // Two blanks in a row give an empty field, which a later check rejects: "57  bob …" fails as
    // "no poster".
    for (int i = 0; i < 5; ++i) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '), from);
        if (blank < 0)
            return fail(QStringLiteral("fewer than six fields"));
        f << line.mid(from, blank - from);
        from = blank + 1;
    }
    AnnouncementRecord r;
    // Ten digits can still pass 32 bits, as 9999999999 does, hence the second test.
    if (!allDigits(f.at(0), 10) || f.at(0).toLongLong() > INT32_MAX)
        return fail(QStringLiteral("the id is not a number"));
    if (f.at(1).isEmpty())
        return fail(QStringLiteral("no poster"));
    for (QChar c : f.at(1))
        if (c.category() == QChar::Other_Control)
            return fail(QStringLiteral("the poster is not a nickname"));
    if (!allDigits(f.at(2), 9))
        return fail(QStringLiteral("the hours are not a number"));
    if (f.at(3).isEmpty())
        return fail(QStringLiteral("no posting time"));
    // A posting time of another form does not reject the record; its invalid QDateTime marks it as
    // unknown.
    r.posted = parsePosted(f.at(3));
    if (f.at(4).size() != 1 || f.at(4).at(0) < QLatin1Char('0') || f.at(4).at(0) > QLatin1Char('7'))
        return fail(QStringLiteral("the category is not 0 to 7"));
    r.id = qint32(f.at(0).toLongLong());
    r.poster = f.at(1);
    r.hours = f.at(2).toLongLong();
    r.postedField = f.at(3);
    r.category = f.at(4).toInt();
    // Everything after the fifth blank, possibly empty, with its own blanks kept.
    r.text = line.mid(from);
    return r;
}

QDateTime AnnouncementRecord::parsePosted(const QString& field) {
    QString text = field;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    // A fixed numeric form: QDateTime reads it without the desktop's locale.
    if (text.size() != PostedFormat.size())
        return {};
    return QDateTime::fromString(text, PostedFormat);
}

QString AnnouncementRecord::postedText(const QDateTime& local) {
    // The reverse of parsePosted: 21/01/2005 12:00:00 local becomes "21/01/2005_12:00:00".
    QString text = local.toLocalTime().toString(PostedFormat);
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    return text;
}

QString AnnouncementRecord::postedShown() const {
    // Uses the field as received, not `posted`, so a time of another form is shown as given.
    QString shown = postedField;
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return shown;
}

QDateTime AnnouncementRecord::validFrom(const QDateTime& now) const {
    if (posted.isValid())
        return posted;
    return arrived.isValid() ? arrived : now;
}

qint64 AnnouncementRecord::hoursSincePosting(const QDateTime& now) const {
    // Posted 10:59 and now 11:01 gives 1; posted 11:10 and now 11:50 gives 0.
    return floorDiv(wholeHour(validFrom(now)).secsTo(wholeHour(now)), 3600);
}

qint64 AnnouncementRecord::hoursLeft(const QDateTime& now) const {
    // With hours 48: 48 hours since posting leaves 0 (still valid), 49 leaves -1 (expired).
    return hours - hoursSincePosting(now);
}

QString AnnouncementRecord::message() const {
    QString shown = text;
    shown.replace(Marker, QStringLiteral("\r\n"));
    return shown;
}

QString AnnouncementRecord::line() const {
    // Id and hours are written back as numbers, so leading zeros of a received line are not kept;
    // the posting time and the text stay as received.
    return QString::number(id) + QLatin1Char(' ') + poster + QLatin1Char(' ') +
           QString::number(hours) + QLatin1Char(' ') + postedField + QLatin1Char(' ') +
           QString::number(category) + QLatin1Char(' ') + text;
}

QString AnnouncementRecord::postRequest(const QString& hours, int category, const QString& text) {
    const auto clean = [](const QString& typed) {
        QString out;
        out.reserve(typed.size());
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QChar c = typed.at(i);
            // CR LF gives one marker, and a lone CR or LF gives one each.
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                out += Marker;
                if (c == QLatin1Char('\r') && i + 1 < typed.size() &&
                    typed.at(i + 1) == QLatin1Char('\n'))
                    ++i;
            } else if (c == QLatin1Char('\t')) {
                out += QLatin1Char(' ');
            } else if (c.category() != QChar::Other_Control) {
                out += c;
            }
        }
        return out;
    };
    QString hoursText = clean(hours.trimmed());
    // A line break typed into the hours simply vanishes instead of becoming a marker.
    hoursText.replace(Marker, QString());
    const QString full = QStringLiteral("ANN POST ") + hoursText + QLatin1Char(' ') +
                         QString::number(category) + QLatin1Char(' ') + clean(text);
    // Cut at the last whole character (and whole marker) that fits.
    int bytes = 0;
    qsizetype keep = 0;
    // A surrogate pair counts as one unit of 4 bytes and a marker as one unit of 4 bytes, so
    // neither is split; after 358 bytes a following "[#n]" would make 362 and is dropped.
    while (keep < full.size()) {
        qsizetype step = 1;
        int size = utf8Bytes(full.at(keep));
        if (full.at(keep).isHighSurrogate() && keep + 1 < full.size()) {
            step = 2;
            size = 4;
        } else if (QStringView(full).mid(keep).startsWith(Marker)) {
            step = Marker.size();
            size = int(Marker.size());
        }
        // Stops at the first unit that does not fit; nothing after it is tried.
        if (bytes + size > MaxPostBytes)
            break;
        bytes += size;
        keep += step;
    }
    return full.left(keep);
}

double AnnouncementRecord::leadingNumber(const QString& text) {
    // Optional leading blanks and sign, then digits with an optional fraction or a leading dot:
    // "-3x" gives -3, ".5" gives 0.5, "1e5" gives 1.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

AnnouncementRecord::Limit AnnouncementRecord::checkMax(double hours, int category) {
    Limit limit;
    const bool unlimited = category == 1 || category == 5;
    const bool week = category == 2 || category == 3 || category == 4;
    // Up to 48 hours always passes: 100 with category 3 passes, 200 with category 3 becomes "168",
    // and 100 or 200 with category 0 becomes "48".
    if (hours <= 48 || unlimited)
        return limit;
    if (hours > 168) {
        limit.message = QStringLiteral(
            "Only Meeting and Urgent announcements can have a longer than 7 days expire delay!");
        limit.hours = week ? QStringLiteral("168") : QStringLiteral("48");
    } else if (!week) {
        limit.message = QStringLiteral("Only Meeting, Urgent, Moderator, Administrator and "
                                       "Ap-Owner announcements can have a longer than 2 days "
                                       "expire delay!");
        limit.hours = QStringLiteral("48");
    }
    return limit;
}

} // namespace telvora
