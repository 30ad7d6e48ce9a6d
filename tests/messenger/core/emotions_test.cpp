#include "messenger/core/modEmotions.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "platform/ui/RtfReader.h"
#include "platform/ui/RtfWriter.h"
#include "tests/support/TestHome.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

using telvora::modEmotions;

namespace {

QString load(modEmotions& table, const QByteArray& content) {
    testsupport::TestHome home;
    const QString path = home.writeFile(QStringLiteral("System/emoticons.dat"), content);
    table.LoadEmotions(path);
    return path;
}

} // namespace

TEST(modEmotions, LoadsOneEntryPerUsableLine) {
    modEmotions t;
    load(t, "  :) :=:{\\b S}  \r\n\r\n:D:=:[G]\r\n \r\n");
    EXPECT_EQ(t.EmotionCount(), 2);
    EXPECT_EQ(t.EmotionTable(),
              (QStringList{QStringLiteral(":) ") + QChar(1) + QStringLiteral("{\\b S}"),
                           QStringLiteral(":D") + QChar(1) + QStringLiteral("[G]")}));
    EXPECT_EQ(t.skippedLines(), 0);

    // LF alone ends lines as well; broken lines are left out, the rest still loads.
    // Replacements after which the chat text would not be shown are broken too.
    load(t, ":=:empty code\nno separator\nu:=:{unbalanced\nh:=:\\'zz\nc:=:a\x01"
            "b\nok:=:fine\np:=:\\pict\\pngblip 00\nd:=:\\*\\x y\nr:=:\\bin9\n");
    EXPECT_EQ(t.EmotionCount(), 1);
    EXPECT_EQ(t.skippedLines(), 8);
    EXPECT_EQ(t.ReplaceEmotion(QStringLiteral("a b ok")), QStringLiteral(" a bfine"));

    // An empty file is an empty table, not a failure.
    load(t, "");
    EXPECT_EQ(t.EmotionCount(), 0);
    EXPECT_TRUE(t.EmotionTable().isEmpty());
}

TEST(modEmotions, AFileWrittenInWindows1253StillMatchesItsGreekCodes) {
    modEmotions t;
    // "\xe3\xe5\xe9\xe1" is "γεια" in Windows-1253, as an older installation wrote it.
    load(t, "\xe3\xe5\xe9\xe1:=:[hello]\r\n");
    ASSERT_EQ(t.EmotionCount(), 1);
    // The chat view hands the line over escaped, as it writes it into the view.
    const QString typed = platform::ui::RtfWriter::escapeText(QStringLiteral("say γεια"));
    EXPECT_EQ(t.ReplaceEmotion(typed), QStringLiteral(" say[hello]"));
    // The same code written in UTF-8 reads the same.
    load(t, "γεια:=:[hello]\r\n");
    EXPECT_EQ(t.ReplaceEmotion(typed), QStringLiteral(" say[hello]"));
}

TEST(modEmotions, AMissingFileFailsIntoTheCallerAndKeepsTheTable) {
    modEmotions t;
    load(t, "x:=:y\r\n");
    try {
        t.LoadEmotions(QStringLiteral("/nonexistent/System/emoticons.dat"));
        FAIL() << "no error";
    } catch (const telvora::MessengerError& e) {
        EXPECT_EQ(e.info().number, 53);
    }
    EXPECT_EQ(t.EmotionCount(), 0);
    EXPECT_EQ(t.EmotionTable().size(), 1);
}

TEST(modEmotions, ReplacesCodesAfterASpaceInAnyLetterCase) {
    modEmotions t;
    load(t, ":)"
            ":=:[S]\r\n"
            ":d:=:[G]\r\n"
            "\\o/:=:[Y]\r\n"
            "{x}:=:[B]\r\n"
            "nl:=:a[#13]b\r\n");
    struct Case {
        const char* in; // as the chat view hands it over: backslashes and braces escaped
        const char* out;
    };
    const Case cases[] = {
        {"word :)", " word[S]"},
        {":)", "[S]"},
        {"big :D", " big[G]"},
        {"a:) b", " a:) b"}, // only after a space
        {"hi :):)", " hi[S]:)"},
        {"x \\\\o/", " x[Y]"}, // codes holding a backslash or brace still
                               // match
        {"x \\{x\\}", " x[B]"},
        {"go nl", " goa\r\nb"},
        {"typed [#13] too", " typed \r\n too"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.ReplaceEmotion(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    modEmotions empty;
    EXPECT_EQ(empty.ReplaceEmotion(QStringLiteral("a [#13]")), QStringLiteral(" a [#13]"));
}

TEST(modEmotions, EachEntryMatchesTheLineAsTheEntriesBeforeItLeftIt) {
    modEmotions t;
    load(t, "a:=: b\r\n" // its replacement holds a later entry's code
            "b:=:[B]\r\n"
            "zz:=:[Z]\r\n"
            "q:=:[#13] zz\r\n"); // an earlier entry's code, behind a line break
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"x a", " x[B]"},       // the later entry matches inside the earlier replacement
        {"q", "\r\n zz"},       // an earlier entry does not come back for it
        {"x z", " x z"},        // a code longer than what is left of the line
        {"x ZZ b", " x[Z][B]"}, // any letter case, several entries on one line
        {"x a b", " x[B][B]"},  // both the replaced and the typed code
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.ReplaceEmotion(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(modEmotions, TheDeliveredFileLoadsWholeAndShowsPictures) {
    modEmotions t;
    t.LoadEmotions(QStringLiteral(ARDOVAN_SOURCE_DIR "/resources/Telvora/System/emoticons.dat"));
    EXPECT_EQ(t.skippedLines(), 0);
    ASSERT_GE(t.EmotionCount(), 8);
    for (const QString& entry : t.EmotionTable()) {
        const QString code = entry.section(QChar(1), 0, 0);
        QTextDocument d;
        platform::ui::RtfReader r(&d);
        ASSERT_TRUE(r.read(QStringLiteral("{\\rtf1 ") +
                           t.ReplaceEmotion(QStringLiteral("x ") + code).mid(1) +
                           QStringLiteral("}")))
            << code.toStdString() << r.errorString().toStdString();
        bool image = false;
        for (auto it = d.begin().begin(); !it.atEnd(); ++it)
            image = image || it.fragment().charFormat().isImageFormat();
        EXPECT_TRUE(image) << code.toStdString();
    }
}

TEST(modEmotions, TheMessengerFolderGetsTheDeliveredTableOnceAndKeepsItsOwn) {
    testsupport::TestHome home;
    telvora::MessengerContext ctx(home.messengerDir());
    ASSERT_TRUE(ctx.ensureFolders());
    const QString path = ctx.path(modEmotions::fileName());
    QFile delivered(QStringLiteral(ARDOVAN_SOURCE_DIR "/resources/Telvora/System/emoticons.dat"));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    QFile seeded(path);
    ASSERT_TRUE(seeded.open(QIODevice::ReadOnly));
    EXPECT_EQ(seeded.readAll(), delivered.readAll());
    seeded.close();

    home.writeFile(QStringLiteral("own.dat"), "mine:=:x\r\n");
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(home.root() + QStringLiteral("/own.dat"), path));
    ASSERT_TRUE(ctx.ensureFolders());
    ctx.emotions().LoadEmotions(path);
    EXPECT_EQ(ctx.emotions().EmotionCount(), 1);
}
