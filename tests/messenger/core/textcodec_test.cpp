#include "messenger/core/TextCodec.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

using telvora::TextCodec;

TEST(TextCodec, DecodesUtf8AndFallsBackToWindows1253) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"Gr\xce\xb1", QStringLiteral("Grα")},
        // A leading byte-order mark is dropped.
        {"\xef\xbb\xbfplain", "plain"},
        // Not UTF-8: the old clients' code page.
        {"\xc1\xe8\xde\xed\xe1", QStringLiteral("Αθήνα")},
        {"\xe1\xe8\xde\xed\xe1 \xce", QStringLiteral("αθήνα Ξ")},
        // A server cut the line inside its last character (two, three and four bytes long): the
        // rest is UTF-8 and the cut character one replacement mark.
        {"\xce\x91\xce\xb8\xce", QStringLiteral("Αθ\uFFFD")},
        {"ok\xce", QStringLiteral("ok\uFFFD")},
        {"\xef\xbb\xbf"
         "euro \xe2\x82",
         QStringLiteral("euro \uFFFD")},
        {"smile \xf0\x9f\x98", QStringLiteral("smile \uFFFD")},
        // A broken character anywhere else is no cut: Windows-1253.
        {"\xce\xb1\xe1\xce", QStringLiteral("Ξ±αΞ")},
        {"\xce ok", QStringLiteral("Ξ ok")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextCodec::decode(c.bytes), c.text) << c.bytes.toHex().toStdString();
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
