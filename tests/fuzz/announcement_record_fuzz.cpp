// The announcement record (the service bot's "ANN ANN" replies and the lines of
// Mail/Announcements.lst, both anyone's text): a record is taken only when its fields are well
// formed, and the line kept for it reads back as the same record; the post request built from
// any typed text fits its budget, carries no control character and no cut marker.
#include "FuzzCheck.h"
#include "messenger/mail/AnnouncementRecord.h"

#include <cstddef>
#include <cstdint>

using telvora::AnnouncementRecord;

namespace {

bool sameRecord(const AnnouncementRecord& a, const AnnouncementRecord& b) {
    return a.id == b.id && a.poster == b.poster && a.hours == b.hours &&
           a.postedField == b.postedField && a.posted == b.posted && a.category == b.category &&
           a.text == b.text;
}

bool hasControl(const QString& text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    QString why;
    const auto record = AnnouncementRecord::parse(line, &why);
    if (record) {
        FUZZ_CHECK(record->id >= 0, "a negative id");
        FUZZ_CHECK(record->category >= 0 && record->category < AnnouncementRecord::Categories,
                   "a category out of range");
        FUZZ_CHECK(record->hours >= 0, "negative hours");
        // A posting time in another form is kept as given; one that reads is the same field.
        FUZZ_CHECK(!record->postedField.isEmpty(), "a record without a posting time");
        FUZZ_CHECK(!record->posted.isValid() ||
                       AnnouncementRecord::parsePosted(record->postedField) == record->posted,
                   "a posting time that is not the one given: " + fuzz::show(record->postedField));
        FUZZ_CHECK(!record->poster.isEmpty() && !record->poster.contains(QLatin1Char(' ')) &&
                       !hasControl(record->poster),
                   "a poster that is no nickname: " + fuzz::show(record->poster));
        const auto again = AnnouncementRecord::parse(record->line());
        FUZZ_CHECK(again && sameRecord(*again, *record),
                   "the kept line reads back otherwise: " + fuzz::show(record->line()));
        FUZZ_CHECK(!record->postedKnown() || AnnouncementRecord::parsePosted(
                                                 AnnouncementRecord::postedText(record->posted))
                                                 .isValid(),
                   "a posting time that cannot be written back");
    } else {
        FUZZ_CHECK(!why.isEmpty(), "a refusal without a reason");
    }

    // The same text typed into the editor.
    const int category = size > 0 ? data[0] % AnnouncementRecord::Categories : 0;
    const QString request = AnnouncementRecord::postRequest(QStringLiteral("48"), category, line);
    FUZZ_CHECK(request.startsWith(QStringLiteral("ANN POST 48 ") + QString::number(category)),
               "the request lost its words");
    FUZZ_CHECK(request.toUtf8().size() <= AnnouncementRecord::MaxPostBytes,
               "the request is over its budget");
    FUZZ_CHECK(!hasControl(request), "a control character in the request");
    FUZZ_CHECK(request.isEmpty() || !request.back().isHighSurrogate(),
               "the request ends inside a character");
    // Text that fits goes whole: line breaks as markers, tabs as blanks, other controls out.
    QString clean;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            clean += QStringLiteral("[#n]");
            if (c == QLatin1Char('\r') && i + 1 < line.size() &&
                line.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\t')) {
            clean += QLatin1Char(' ');
        } else if (c.category() != QChar::Other_Control) {
            clean += c;
        }
    }
    const QString whole =
        QStringLiteral("ANN POST 48 ") + QString::number(category) + QLatin1Char(' ') + clean;
    if (whole.toUtf8().size() <= AnnouncementRecord::MaxPostBytes)
        FUZZ_CHECK(request == whole, "text that fits was changed: " + fuzz::show(request));
    else
        FUZZ_CHECK(whole.startsWith(request), "a cut request is not the start of the text");
    return 0;
}
