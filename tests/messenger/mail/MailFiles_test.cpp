// The mail files' names, header lines and body chunks.
#include "messenger/mail/MailFiles.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrinters.h"

using telvora::MailFiles;

TEST(MailFiles, NamesWriteTheNumberInUpperCaseHexadecimal) {
    EXPECT_EQ(MailFiles::receivedName(31, false), "i1F.ml");
    EXPECT_EQ(MailFiles::receivedName(31, true), "i1F.tqm");
    EXPECT_EQ(MailFiles::outgoingName(10), "oA.tqm");
    EXPECT_EQ(MailFiles::outgoingName(1), "o1.tqm");
}

TEST(MailFiles, OnlyACompleteReceivedMailNameIsAccepted) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"i1F.tqm", true},
        {"iABCDEF01.tqm", true},
        {"i1F.ml", false},     // still arriving
        {"o1F.tqm", false},    // outgoing
        {"i1f.tqm", false},    // the names are written in upper case
        {"../i1F.tqm", false}, // no way out of Mail/
        {"i1F.tqm/x", false},
        {"i.tqm", false},
        {"i123456789.tqm", false}, // more than a 32-bit number
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailFiles::isReceivedName(QString::fromLatin1(c.name)), c.ok) << c.name;
}

TEST(MailFiles, SubjectLosesTheSendersMarkers) {
    struct Case {
        const char* delivered;
        const char* text;
        bool urgent;
    } cases[] = {
        {"Urgent:Meeting moved:48:E", "Meeting moved", true},
        {"Notes: week 3:12:E", "Notes: week 3", false}, // only the last ":<hours>:E" goes
        {"Re: lunch", "Re: lunch", false},              // no expiry suffix
        {"urgent:hi", "hi", true},                      // the prefix in any case
        {"Plain:E", "Plain:E", false},                  // no ":" before the hours
        {":E", ":E", false},                            // no ":" before the suffix: unchanged
        {"", "", false},
    };
    for (const Case& c : cases) {
        const MailFiles::Subject s = MailFiles::subjectOf(QString::fromUtf8(c.delivered));
        EXPECT_EQ(s.text, QString::fromUtf8(c.text)) << c.delivered;
        EXPECT_EQ(s.urgent, c.urgent) << c.delivered;
    }
}

TEST(MailFiles, BodyIsCutIntoChunksThatKeepTheirBlanks) {
    // 450 characters, the 200th a blank, the 400th not.
    QString body =
        QString(199, QLatin1Char('a')) + QLatin1Char(' ') + QString(250, QLatin1Char('b'));
    QStringList chunks = MailFiles::encodeBody(body);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0].size(), 201);
    EXPECT_TRUE(chunks[0].endsWith(QLatin1String(" $")));
    EXPECT_EQ(chunks[1].size(), 200);
    EXPECT_EQ(chunks[2].size(), 50);

    EXPECT_EQ(MailFiles::encodeBody(QString(200, QLatin1Char('x'))).size(), 1);
    chunks = MailFiles::encodeBody(QString(201, QLatin1Char('x')));
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[1], "x");
    EXPECT_TRUE(MailFiles::encodeBody(QString()).isEmpty());
}

TEST(MailFiles, EveryKindOfLineBreakTravelsAsTheLineMark) {
    // A raw CR or LF would end the IRC line and lose the rest of the chunk.
    for (const QString& brk : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                               QString(QChar(0x2028)), QString(QChar(0x2029))}) {
        const QStringList chunks = MailFiles::encodeBody(QLatin1String("a") + brk + "b");
        EXPECT_EQ(chunks, QStringList{"a[#n]b"});
        EXPECT_EQ(MailFiles::decodeBody(chunks), "a\r\nb");
    }
}

TEST(MailFiles, AChunkNeverEndsInsideACharacter) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const QString body = QString(199, QLatin1Char('a')) + emoji + QStringLiteral("z");
    const QStringList chunks = MailFiles::encodeBody(body);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0], QString(199, QLatin1Char('a')));
    EXPECT_EQ(chunks[1], emoji + QStringLiteral("z"));
    EXPECT_EQ(MailFiles::decodeBody(chunks), body);
}

TEST(MailFiles, GreekChunksStayWithinTheLineBudget) {
    // 200 Greek letters are 400 bytes: with the request and the relaying prefix the line would
    // be cut by the server.
    const QString greek = QString(400, QChar(0x03B1));
    const QStringList chunks = MailFiles::encodeBody(greek);
    ASSERT_EQ(chunks.size(), 3);
    for (const QString& c : chunks)
        EXPECT_LE(c.toUtf8().size(), MailFiles::ChunkBytes);
    EXPECT_EQ(chunks[0].size(), 150);
    EXPECT_EQ(MailFiles::decodeBody(chunks), greek);
}

TEST(MailFiles, ReceivedLinesAreStoredTrimmedWithoutTheContinuationMark) {
    struct Case {
        const char* line;
        const char* stored;
    } cases[] = {
        {"Total: 5$", "Total: 5"},
        {"  abc  ", "abc"},
        {"word $", "word "}, // the blank the mark protected
        {"a$$", "a$"},       // one mark only
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MailFiles::storedBodyLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.stored))
            << c.line;
    // What was sent comes back whole after storing and decoding.
    const QString body = QStringLiteral("first line \r\n") + QString(189, QLatin1Char('a')) +
                         QStringLiteral(" second ");
    QStringList stored;
    for (const QString& chunk : MailFiles::encodeBody(body))
        stored << MailFiles::storedBodyLine(QStringLiteral("  ") + chunk + QStringLiteral(" "));
    EXPECT_EQ(MailFiles::decodeBody(stored), body);
}

TEST(MailFiles, RichTextBodyIsRecognisedByItsPrefix) {
    bool rtf = false;
    EXPECT_EQ(MailFiles::decodeBody({"RTF:{\\rtf1 x}"}, &rtf), "{\\rtf1 x}");
    EXPECT_TRUE(rtf);
    EXPECT_EQ(MailFiles::decodeBody({"plain"}, &rtf), "plain");
    EXPECT_FALSE(rtf);
}

TEST(MailFiles, OutgoingHeaderLineAndItsSplit) {
    EXPECT_EQ(MailFiles::outgoingHeader("bob", 3, true, "Meeting moved", 48),
              "bob 3 Urgent:Meeting moved:48:E");
    EXPECT_EQ(MailFiles::outgoingHeader("bob", 1, false, "Hi", 0), "bob 1 Hi");
    const MailFiles::Header h = MailFiles::splitHeader("bob 3 Urgent:Meeting moved:48:E");
    EXPECT_EQ(h.recipient, "bob");
    EXPECT_EQ(h.count, "3");
    EXPECT_EQ(h.rest, "Urgent:Meeting moved:48:E");
    EXPECT_EQ(MailFiles::splitHeader("bob").count, "");
}
