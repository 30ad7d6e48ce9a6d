// The compose window's decisions: recipients, nick checks, the line to the bot, and the
// outgoing files Generate writes into a throw-away messenger folder.
#include "messenger/mail/MailCompose.h"

#include <gtest/gtest.h>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modMailManager.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

using telvora::MailCompose;

namespace {

// Names are compared case-insensitively, against whole entries trimmed of blanks, and an entry
// found already leaves the To text as it is. A blank To gets no separator but keeps its blanks.
TEST(MailCompose, APickedNameIsAddedOnce) {
    struct Case {
        const char* to;
        const char* name;
        const char* result;
    } cases[] = {
        {"bob", "Bob", "bob"}, // already there, in another case
        {"bob", "carol", "bob; carol"},
        {"", "carol", "carol"},
        {"  ", "carol", "  carol"},     // a blank To counts as empty: no separator
        {"Bobby", "bob", "Bobby; bob"}, // whole entries compared
        {"bob", "  ", "bob"},           // a blank name adds nothing
        {"alice ; bob", "BOB", "alice ; bob"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailCompose::addRecipient(QString::fromLatin1(c.to), QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.result))
            << c.to << " + " << c.name;
}

// Entries are split at ';' and trimmed, empty entries are dropped and a bracketed state tag is cut
// off. Duplicates are kept, so "bob" appears twice.
TEST(MailCompose, RecipientsAreTheTypedNicksWithoutStateTags) {
    EXPECT_EQ(MailCompose::recipients("alice; bob[Offline] ;; bob"),
              (QStringList{"alice", "bob", "bob"}));
    EXPECT_TRUE(MailCompose::recipients(" ; ;").isEmpty());
}

// A nick starts with a letter or one of the special characters, may also hold digits and '-' after
// the first character, and has at most 30 characters. Letters outside ASCII are refused.
TEST(MailCompose, OnlyNicksTheServerTakesAreRecipients) {
    struct Case {
        const char* nick;
        bool ok;
    } cases[] = {
        {"bob", true},
        {"[away]`_^{|}-9", true},
        {"bob smith", false}, // a blank would split the bot's line
        {"9bob", false},
        {"-bob", false},
        {"bob:x", false},
        {"#chan", false},
        {"", false},
        {"abcdefghijabcdefghijabcdefghij", true},
        {"abcdefghijabcdefghijabcdefghijk", false}, // longer than the network takes
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailCompose::isValidNick(QString::fromLatin1(c.nick)), c.ok) << c.nick;
    EXPECT_FALSE(MailCompose::isValidNick(QString::fromUtf8("Νίκος")));
}

TEST(MailCompose, TheBotLineMustFitOneIrcLineCountedInBytes) {
    // Without a connection the prefix is assumed at its longest.
    const int fixed = MailCompose::FallbackPrefixBytes +
                      int(QByteArray("PRIVMSG ArdovanServ :\x01MAIL SEND bob 1 \x01\r\n").size());
    // 512 bytes is one IRC line. The fixed part already holds "bob 1 ", so room is what the
    // subject may use, counted in UTF-8 bytes.
    const int room = 512 - fixed;
    EXPECT_TRUE(MailCompose::headerFits("bob 1 " + QString(room, 'a'), {}));
    EXPECT_FALSE(MailCompose::headerFits("bob 1 " + QString(room + 1, 'a'), {}));
    // Greek letters take two bytes each.
    EXPECT_TRUE(MailCompose::headerFits("bob 1 " + QString(room / 2, QChar(0x03B1)), {}));
    // Two-byte letters fill room/2 characters; one more goes over even when room is odd.
    EXPECT_FALSE(MailCompose::headerFits("bob 1 " + QString(room / 2 + 1, QChar(0x03B1)), {}));
    // A connection answers with the lines it would need.
    QString asked;
    // Given a callback, headerFits asks it for the line count of the CTCP text "MAIL SEND" plus
    // the header, sent to the bot, and accepts only an answer of 1.
    const auto oneLine = [&](const QString& target, const QString& text, bool ctcp) {
        asked = target + '|' + text + '|' + (ctcp ? "ctcp" : "text");
        return 1;
    };
    EXPECT_TRUE(MailCompose::headerFits("bob 1 Hi", oneLine));
    EXPECT_EQ(asked, "ArdovanServ|MAIL SEND bob 1 Hi|ctcp");
    EXPECT_FALSE(MailCompose::headerFits("bob 1 Hi", [](auto&&...) { return 2; }));
}

// The transport's part, recorded.
class QueueRecorder : public telvora::modMailManager {
public:
    explicit QueueRecorder(QStringList* queued) : m_queued(queued) {}
    // Records each file name handed to the transport, in order, so the test can check which file
    // was queued last.
    void SendMail(const QString& FileName) override { *m_queued << FileName; }

private:
    QStringList* m_queued;
};

// The counter starts at 30, so the first name is o1F.tqm (31 in hex). Each file holds the header,
// one line per body chunk and an empty last line. The header's number is the chunk count: 450
// characters give 200, 200 and 50, so 3. A line break becomes [#n], a chunk ending in a blank gets
// " $", and an empty body gives 0.
TEST(MailCompose, GenerateWritesOneNumberedFilePerRecipientAndQueuesIt) {
    testsupport::TestHome home;
    telvora::MessengerContext ctx;
    ASSERT_TRUE(ctx.ensureFolders());
    QStringList queued;
    ctx.setMailManager(std::make_unique<QueueRecorder>(&queued));
    ctx.globals().SendMailID = 30;

    struct Case {
        const char* what;
        MailCompose::Draft draft;
        QStringList lines;
    } cases[] = {
        {"plain", {"bob", false, "Hi", 0, "a\r\nb"}, {"bob 1 Hi", "a[#n]b", ""}},
        {"urgent with expiry",
         {"bob", true, "Meeting moved", 48, QString(450, 'x')},
         {"bob 3 Urgent:Meeting moved:48:E", QString(200, 'x'), QString(200, 'x'), QString(50, 'x'),
          ""}},
        {"a chunk ending in a blank",
         {"carol", false, "S", 0, QString(199, 'y') + " z"},
         {"carol 2 S", QString(199, 'y') + " $", "z", ""}},
        {"empty body", {"dave", false, "S", 0, ""}, {"dave 0 S", ""}},
        {"rich text",
         {"erin", false, "S", 0, "RTF:{\\rtf1 hi}"},
         {"erin 1 S", "RTF:{\\rtf1 hi}", ""}},
    };
    qint32 number = 30;
    for (const Case& c : cases) {
        ++number;
        const QString name = MailCompose::generate(ctx, c.draft);
        EXPECT_EQ(name, "o" + QString::number(number, 16).toUpper() + ".tqm") << c.what;
        QString text;
        ASSERT_TRUE(telvora::TextCodec::readFile(ctx.path("Mail/" + name), &text)) << c.what;
        EXPECT_EQ(telvora::TextCodec::splitLines(text), c.lines) << c.what;
        EXPECT_EQ(queued.last(), name);
        // The new counter is also saved to the settings after each mail.
        EXPECT_EQ(ctx.settings().ReadSetting("Information", "SendMailID", ""),
                  QString::number(number));
    }
    // The counter never wraps.
    ctx.globals().SendMailID = std::numeric_limits<qint32>::max();
    // At the largest qint32 the next number would overflow, so generate throws instead of writing
    // a file.
    EXPECT_THROW(MailCompose::generate(ctx, {"bob", false, "S", 0, "x"}), telvora::MessengerError);
}

} // namespace
