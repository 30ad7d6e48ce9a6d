// The viewer's reading of a received mail and the read mark it writes, on real files.
#include "messenger/mail/MailReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"

#include "tests/support/QtPrinters.h"

using telvora::MailReader;
using telvora::TextCodec;

namespace {

// This is the first line of every received mail built here; a file without it counts as no mail.
const QString Sig = QStringLiteral("OTM Orrin Telvora Mail v1.0");

class MailReaderTest : public ::testing::Test {
protected:
    // Every test writes the one file i1.tqm, so the folder listing can show that opening a mail
    // leaves no other file behind.
    QString write(const QStringList& lines) {
        const QString path = dir.path() + QStringLiteral("/i1.tqm");
        EXPECT_TRUE(TextCodec::writeLines(path, lines));
        return path;
    }
    // Reads the whole file back and splits it, so a rewritten file can be compared line by line
    // with what was expected.
    QStringList read(const QString& path) {
        QString text;
        EXPECT_TRUE(TextCodec::readFile(path, &text));
        return TextCodec::splitLines(text);
    }
    // Builds a received mail: the signature, an optional read mark in mixed case, four headers, an
    // optional priority, a blank line, the body lines, another blank line and the end mark.
    QStringList mail(const QStringList& body, bool readMark = false, bool urgent = false) {
        QStringList lines{Sig};
        if (readMark)
            lines << QStringLiteral("readed: YES");
        lines << QStringLiteral("From: bob") << QStringLiteral("Received Date: 21.01.2005 12:01")
              << QStringLiteral("Sent Date: 2005/01/21_12:00")
              << QStringLiteral("Subject: Hi: there");
        if (urgent)
            lines << QStringLiteral("Priority: High");
        lines << QString() << body << QString() << QStringLiteral("-- EOF --");
        return lines;
    }
    QTemporaryDir dir;
};

TEST_F(MailReaderTest, AnUnreadMailIsShownAndMarkedWithExactlyOneReadLine) {
    const QString path = write(mail({QStringLiteral("Hello "), QStringLiteral("World")}));
    // An unread mail is parsed, then its file is rewritten with the read mark added.
    MailReader::Mail m = MailReader::openAndMark(path);
    ASSERT_TRUE(m.isMail);
    EXPECT_FALSE(m.wasRead);
    EXPECT_EQ(m.from, "bob");
    EXPECT_EQ(m.subject, "Hi: there"); // everything after the first ": "
    // The stored "2005/01/21_12:00" is shown with the underscore turned into a space.
    EXPECT_EQ(m.sentTime, "2005/01/21 12:00");
    EXPECT_EQ(MailReader::caption(m), "Message from bob, sent at 2005/01/21 12:00");
    // The blank a chunk ended in stays between the chunks.
    EXPECT_EQ(m.body, "Hello World");
    EXPECT_FALSE(m.urgent);
    QStringList expected = mail({QStringLiteral("Hello "), QStringLiteral("World")});
    // The expected file is the same lines with "Readed: yes" inserted right after the signature.
    expected.insert(1, QStringLiteral("Readed: yes"));
    EXPECT_EQ(read(path), expected);

    // Opened again: read, and still one mark.
    m = MailReader::openAndMark(path);
    // The second open sees the mark, the file keeps exactly one mark, and the folder listing shows
    // no file left over from a rewrite.
    EXPECT_TRUE(m.wasRead);
    EXPECT_EQ(read(path), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"i1.tqm"});
}

TEST_F(MailReaderTest, BodyLinesAreDecodedAsTheyWereChunked) {
    // "[#n]" becomes CRLF. 200 x's plus "$" make 201 characters, the length at which the trailing
    // $ is dropped, while "cost 5$" keeps it. Blank body lines add nothing, and an "RTF:" prefix
    // is stripped and sets rtf.
    struct Case {
        const char* what;
        QStringList body;
        QString shown;
        bool rtf;
    } cases[] = {
        {"line mark", {"first[#n]second"}, "first\r\nsecond", false},
        {"a 201-character line loses its $", {QString(200, 'x') + "$"}, QString(200, 'x'), false},
        {"a shorter line keeps it", {"cost 5$"}, "cost 5$", false},
        {"empty lines are no text", {"a", "", "b"}, "ab", false},
        {"rich text", {"RTF:{\\rtf1 hi}"}, "{\\rtf1 hi}", true},
        // The sender's own "-- EOF --" text does not end the mail; the last mark does.
        {"end mark inside the body", {"a", "-- EOF --", "b"}, "a-- EOF --b", false},
    };
    for (const Case& c : cases) {
        // Each case overwrites i1.tqm with a fresh unread mail around its own body.
        const MailReader::Mail m = MailReader::openAndMark(write(mail(c.body)));
        EXPECT_EQ(m.body, c.shown) << c.what;
        EXPECT_EQ(m.rtf, c.rtf) << c.what;
    }
}

TEST_F(MailReaderTest, WhatFollowsTheLastEndMarkIsDroppedByTheRewrite) {
    QStringList lines = mail({QStringLiteral("body")}, true, true);
    lines << QStringLiteral("junk");
    const QString path = write(lines);
    const MailReader::Mail m = MailReader::openAndMark(path);
    EXPECT_TRUE(m.urgent);
    EXPECT_EQ(m.body, "body");
    // The file was already marked "readed: YES", yet the rewrite replaces that mark with "Readed:
    // yes" and drops the junk after the end mark.
    QStringList expected = mail({QStringLiteral("body")}, false, true);
    expected.insert(1, QStringLiteral("Readed: yes"));
    EXPECT_EQ(read(path), expected);
}

TEST_F(MailReaderTest, AnOutgoingMailIsNoMailAndStaysUntouched) {
    const QStringList outgoing{QStringLiteral("bob 1 Hi"), QStringLiteral("text"), QString()};
    const QString path = write(outgoing);
    // "bob 1 Hi" has no signature line, so the reader declines the file and writes nothing.
    EXPECT_FALSE(MailReader::openAndMark(path).isMail);
    EXPECT_EQ(read(path), outgoing);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"i1.tqm"});
}

TEST_F(MailReaderTest, ADamagedOrMissingMailIsAnErrorAndTheFileStaysAsItWas) {
    const QList<QStringList> damaged{
        {Sig, QStringLiteral("From: bob")},                            // ends inside the header
        {Sig, QStringLiteral("From bob"), "a: b", "c: d", "e: f", ""}, // no ": "
    };
    for (const QStringList& lines : damaged) {
        const QString path = write(lines);
        // Both damaged files throw before anything is written back, and a file that does not exist
        // throws as well.
        EXPECT_THROW(MailReader::openAndMark(path), telvora::MessengerError);
        EXPECT_EQ(read(path), lines);
    }
    EXPECT_THROW(MailReader::openAndMark(dir.path() + "/gone.tqm"), telvora::MessengerError);
}

TEST(MailReaderReply, QuotesThePlainTextLineByLine) {
    // Only the name before the first ";" becomes the reply recipient, and "RE: " is added even
    // when it is already there. The quote starts with two CRLFs and "Original " before the
    // caption, then puts each original line behind "> ".
    EXPECT_EQ(MailReader::replyRecipient("bob;carol"), "bob");
    EXPECT_EQ(MailReader::replySubject("RE: Hi"), "RE: RE: Hi");
    EXPECT_EQ(MailReader::replyBody("Message from bob, sent at X", "a\nb"),
              "\r\n\r\nOriginal Message from bob, sent at X\r\n> a\r\n> b");
}

} // namespace
