// The service bot's MAIL and ANN requests (any member may send anything): every reply goes to
// the member who asked and fits in one CTCP (no line break, NUL or CTCP mark); an announcement
// the bot hands out is one the messenger reads; and whatever the requests did before, a member
// who then polls as the messenger does gets each waiting mail whole (as many lines as its start
// announced) and the polling ends.
#include "FuzzCheck.h"
#include "messenger/mail/AnnouncementRecord.h"
#include "servicebot/AnnouncementBoard.h"
#include "servicebot/BotClock.h"
#include "servicebot/MailService.h"
#include "servicebot/MailStore.h"

#include <cstddef>
#include <cstdint>

#include <QList>

using namespace servicebot;

namespace {

const QByteArray Nicks[] = {"bob", "Bob[AWAY]", "ann", "jim_2"};

struct Reply {
    QByteArray nick;
    QByteArray text;
};

void checkReply(const Reply& r, const QByteArray& asker) {
    FUZZ_CHECK(r.nick == asker, "a reply went to someone else");
    for (const char c : r.text)
        FUZZ_CHECK(c != '\r' && c != '\n' && c != '\0' && c != '\x01',
                   "a reply that breaks its line: " + fuzz::show(QString::fromLatin1(r.text)));
    FUZZ_CHECK(r.text.startsWith("MAIL ") || r.text.startsWith("ANN "), "a reply of no service");
    if (r.text.startsWith("ANN ANN ")) {
        QString why;
        const auto record =
            telvora::AnnouncementRecord::parse(QString::fromUtf8(r.text.mid(8)), &why);
        FUZZ_CHECK(record.has_value(), "an announcement the messenger refuses: " + why + ": " +
                                           fuzz::show(QString::fromUtf8(r.text.mid(8))));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BotClock clock;
    clock.setSource([] { return QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC); });
    MailStore store;
    AnnouncementBoard board(QString(), clock);
    QList<Reply> replies;
    MailService mail(store, clock, [&](const QByteArray& nick, const QByteArray& text) {
        replies << Reply{nick, text};
    });

    // One request a line: its first byte picks the member (and may move the clock), the rest is
    // the CTCP text after the command word's service. CR, LF, NUL and CTCP marks never arrive
    // inside a CTCP.
    const QList<QByteArray> lines =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    for (const QByteArray& raw : lines) {
        if (raw.isEmpty())
            continue;
        const quint8 pick = quint8(raw.at(0));
        if (pick & 0x40)
            clock.advance(3600 * (pick & 0x0F));
        const QByteArray& nick = Nicks[pick & 3];
        QByteArray request = raw.mid(1);
        request.replace('\r', "").replace('\0', "").replace('\x01', "");
        replies.clear();
        if (request.startsWith("ANN ")) {
            const QByteArray reply = board.handle(nick, request.mid(4));
            if (!reply.isEmpty())
                replies << Reply{nick, reply};
        } else if (request.startsWith("MAIL ")) {
            mail.handle(nick, request.mid(5));
        }
        for (const Reply& r : replies)
            checkReply(r, nick);
    }

    // Each member now polls as the messenger does and must get every waiting mail whole.
    for (const QByteArray& nick : Nicks) {
        for (int mails = 0;; ++mails) {
            FUZZ_CHECK(mails <= MailService::MaxWaiting + 1, "the polling never ends");
            replies.clear();
            mail.handle(nick, "0 0");
            FUZZ_CHECK(replies.size() == 1, "a poll without exactly one answer");
            checkReply(replies.first(), nick);
            if (replies.first().text == "MAIL NOMAIL")
                break;
            const QList<QByteArray> start = replies.first().text.split(' ');
            FUZZ_CHECK(start.size() >= 6 && start.at(1) == "START",
                       "a poll answered with neither START nor NOMAIL");
            bool ok = false;
            const int lines = start.at(4).toInt(&ok);
            FUZZ_CHECK(ok && lines >= 0 && lines <= MailService::MaxLines, "a bad line count");
            int dumped = 0;
            for (;;) {
                replies.clear();
                mail.handle(nick, "OK");
                FUZZ_CHECK(replies.size() == 1, "an acknowledgement without one answer");
                checkReply(replies.first(), nick);
                if (replies.first().text == "MAIL DONE")
                    break;
                FUZZ_CHECK(replies.first().text.startsWith("MAIL DUMP"),
                           "a mail cut short: " + QString::fromLatin1(replies.first().text));
                FUZZ_CHECK(++dumped <= lines, "more lines than the start announced");
            }
            FUZZ_CHECK(dumped == lines, "fewer lines than the start announced");
            replies.clear();
            mail.handle(nick, "OK");
            FUZZ_CHECK(replies.isEmpty(), "the closing acknowledgement was answered");
        }
    }
    return 0;
}
