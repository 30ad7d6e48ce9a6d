#include "messenger/core/TextCodec.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/ui/Cp1253.h"

using telvora::TextCodec;

namespace {

QString Cp1253(const QByteArray& bytes) {
    return platform::ui::Cp1253::decode(bytes);
}

} // namespace

TEST(TextCodec, DecodesUtf8AndFallsBackToWindows1253) {
    // A line as long as a server takes, in two-byte Greek letters and one ASCII letter, so that
    // the limit falls inside a letter.
    QByteArray full = "x";
    while (full.size() < TextCodec::IrcLineLimit)
        full += "\xce\xb1";
    ASSERT_EQ(full.size(), TextCodec::IrcLineLimit + 1);
    const QByteArray cutFull = full.left(TextCodec::IrcLineLimit);
    const QString fullText = QString::fromUtf8(full);
    const QString cutText = fullText.left(fullText.size() - 1) + QChar(QChar::ReplacementCharacter);

    const struct {
        QByteArray bytes;
        QString text;    // as a file, or any text that no server cut
        QString ircLine; // as an IRC line no server marked as cut
        QString marked;  // as an IRC line the server marked as cut
    } cases[] = {
        {"Gr\xce\xb1", QStringLiteral("Grα"), QStringLiteral("Grα"), QStringLiteral("Grα")},
        // A leading byte-order mark is dropped.
        {"\xef\xbb\xbfplain", "plain", "plain", "plain"},
        // Not UTF-8: the old clients' code page.
        {"\xc1\xe8\xde\xed\xe1", QStringLiteral("Αθήνα"), QStringLiteral("Αθήνα"),
         QStringLiteral("Αθήνα")},
        {"\xe1\xe8\xde\xed\xe1 \xce", QStringLiteral("αθήνα Ξ"), QStringLiteral("αθήνα Ξ"),
         QStringLiteral("αθήνα Ξ")},
        // ASCII but for one last Greek letter that could start a UTF-8 character: Windows-1253,
        // unless the server said it cut the line there.
        {"\xed", QStringLiteral("ν"), QStringLiteral("ν"), QStringLiteral("\uFFFD")},
        {"ok \xd3", QStringLiteral("ok Σ"), QStringLiteral("ok Σ"), QStringLiteral("ok \uFFFD")},
        // Cut inside its last character (two, three and four bytes long) by a marking server.
        {"\xce\x91\xce\xb8\xce", Cp1253("\xce\x91\xce\xb8\xce"), Cp1253("\xce\x91\xce\xb8\xce"),
         QStringLiteral("Αθ\uFFFD")},
        {"\xef\xbb\xbf"
         "euro \xe2\x82",
         Cp1253("\xef\xbb\xbf"
                "euro \xe2\x82"),
         Cp1253("\xef\xbb\xbf"
                "euro \xe2\x82"),
         QStringLiteral("euro \uFFFD")},
        {"smile \xf0\x9f\x98", Cp1253("smile \xf0\x9f\x98"), Cp1253("smile \xf0\x9f\x98"),
         QStringLiteral("smile \uFFFD")},
        // A line that fills the limit was cut there, marked or not; as a file it is no line.
        {cutFull, Cp1253(cutFull), cutText, cutText},
        {full.left(TextCodec::IrcLineLimit - 1), fullText.left(fullText.size() - 1),
         fullText.left(fullText.size() - 1), fullText.left(fullText.size() - 1)},
        // A broken character anywhere else is no cut: Windows-1253.
        {"\xce\xb1\xe1\xce", QStringLiteral("Ξ±αΞ"), QStringLiteral("Ξ±αΞ"),
         QStringLiteral("Ξ±αΞ")},
        {"\xce ok", QStringLiteral("Ξ ok"), QStringLiteral("Ξ ok"), QStringLiteral("Ξ ok")},
        {"\xce" + cutFull.mid(1), Cp1253("\xce" + cutFull.mid(1)), Cp1253("\xce" + cutFull.mid(1)),
         Cp1253("\xce" + cutFull.mid(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(TextCodec::decode(c.bytes), c.text);
        EXPECT_EQ(TextCodec::decodeIrcLine(c.bytes), c.ircLine);
        EXPECT_EQ(TextCodec::decodeIrcLine(c.bytes, true), c.marked);
    }
    EXPECT_EQ(TextCodec::encode(QString::fromUtf8("Αθήνα")),
              "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1");
}

TEST(TextCodec, SplitsAtCrLfOrLfAndWritesCrLf) {
    const std::vector<std::pair<QString, QStringList>> cases{
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\n", {"a", "", "b"}},
        {"a\rb", {"a\rb"}},
        {"", {}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(TextCodec::splitLines(text), lines) << text.toStdString();
    EXPECT_EQ(TextCodec::joinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");

    testsupport::TestHome home;
    const QString path = home.root() + "/list.txt";
    ASSERT_TRUE(TextCodec::writeLines(path, {QString::fromUtf8("Ω|x"), "y"}));
    EXPECT_EQ(home.readFile("list.txt"), "\xce\xa9|x\r\ny\r\n");
    QString text;
    ASSERT_TRUE(TextCodec::readFile(path, &text));
    EXPECT_EQ(TextCodec::splitLines(text), (QStringList{QString::fromUtf8("Ω|x"), "y"}));
    EXPECT_FALSE(TextCodec::readFile(home.root() + "/missing", &text));
    // A write that cannot happen keeps what was there.
    EXPECT_FALSE(TextCodec::writeLines(home.root() + "/no/such/dir/f.txt", {"z"}));
    EXPECT_TRUE(QFile::exists(path));
}
