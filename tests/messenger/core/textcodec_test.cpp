#include "messenger/core/TextCodec.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>

using telvora::TextCodec;

TEST(TextCodec, DecodesUtf8AndFallsBackToWindows1253) {
    EXPECT_EQ(TextCodec::decode("Gr\xce\xb1"), QString::fromUtf8("Grα"));
    EXPECT_EQ(TextCodec::decode("\xef\xbb\xbfplain"), "plain");
    EXPECT_EQ(TextCodec::decode("\xc1\xe8\xde\xed\xe1"), QString::fromUtf8("Αθήνα"));
    EXPECT_EQ(TextCodec::decode("ok\xce"), QString::fromUtf8("okΞ")); // cut-off UTF-8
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
