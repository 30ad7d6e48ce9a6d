/*
 * Pins down the KVR cipher and the code-page conversion under it. Text is turned into code-page
 * bytes, a one-byte header is chosen, and the result is written as "^" followed by two hex digits
 * for the header and two for each text byte. Fixed vectors freeze the output, round trips cover
 * every defined character and both key-length limits, and further cases show how decryption
 * handles damaged input and a wrong key without reporting failure.
 */
#include "platform/ui/Cp1253.h"
#include "messenger/chat/KvrKeyStream.h"
#include "messenger/chat/modEncryption.h"

#include <gtest/gtest.h>

#include <QSet>
#include <vector>

using platform::ui::Cp1253;
using telvora::CipherError;
using telvora::KvrKeyStream;
using telvora::modEncryption;

namespace {

// Every character the code page defines (codes 1 to 255).
QString allAnsiCharacters() {
    // Byte 0 is left out, and bytes the code page leaves undefined decode to the replacement
    // character. Those are removed so that the text can round-trip exactly.
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        bytes.append(char(b));
    QString text = Cp1253::decode(bytes);
    text.remove(QChar(QChar::ReplacementCharacter));
    return text;
}

// The overload without a header argument picks the header itself, which is why the tests that use
// it compare decrypted text and not hex.
QString roundTrip(const QString& text, const QString& key) {
    CipherError error;
    const QString hex = modEncryption::KVREncryptText(text, key, &error);
    EXPECT_FALSE(error.failed()) << error.description.toStdString();
    return modEncryption::KVRDecryptText(hex, key);
}

} // namespace

// Frozen key stream: any change here breaks conversations with every other messenger.
TEST(KvrCipher, FixedVectors) {
    // The header is the first pair of digits: 0 gives "^00", 254 "^FE", 77 "^4D". Each text
    // character adds one pair, even for Greek, so the 13-character "Hello, world!" gives 26 digits
    // after the header, and the 17-character Greek line gives 34.
    struct Vector {
        QString text;
        QString key;
        quint8 header;
        const char* hex;
    };
    const std::vector<Vector> vectors = {
        {QStringLiteral("Hello, world!"), QStringLiteral("secret"), 0,
         "^008709543652C8EE79B774E1EEFF"},
        {QStringLiteral("Hello, world!"), QStringLiteral("secret"), 254,
         "^FE742D9F29BDDA781454467F919F"},
        {QStringLiteral("Καλημέρα Λινδεβάρ"), QStringLiteral("κλειδί"), 77,
         "^4D364CB77B74197143AA0A27695CFA431FA1"},
        {QString(), QStringLiteral("k"), 17, "^11"},
        {QStringLiteral("a"), QString(255, QLatin1Char('k')), 128, "^8025"},
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), QStringLiteral("x"), 3,
         "^03DB36626A5F169447643E84207667C79C01DB5454F73E3B8992D986820AF3E1D4EBFBBADBD5D02CC6BA"
         "BD04"},
    };
    for (const Vector& v : vectors) {
        CipherError error;
        // Decryption reads the header from the hex, so each vector is checked in both directions
        // with the same key.
        EXPECT_EQ(modEncryption::KVREncryptText(v.text, v.key, v.header, &error),
                  QLatin1String(v.hex))
            << v.text.toStdString();
        EXPECT_EQ(modEncryption::KVRDecryptText(QLatin1String(v.hex), v.key), v.text);
    }
}

TEST(KvrCipher, RoundTripsAsciiAndGreekWithShortestAndLongestKeys) {
    const QString all = allAnsiCharacters();
    const QStringList texts = {QStringLiteral("plain ascii line, with digits 0123 and $ymbols!"),
                               QStringLiteral("Γειά σου κόσμε, ΑΒΓΔ ΐΰ ώ"), all,
                               all.repeated(9)}; // long text, several thousand characters
    // 255 characters is the longest key accepted, built by cycling through every defined
    // character.
    QString longKey;
    for (int i = 0; i < 255; ++i)
        longKey.append(all.at(i % all.size()));
    const QStringList keys = {QStringLiteral("k"), QStringLiteral("Ω"), longKey};
    for (const QString& key : keys) {
        for (const QString& text : texts)
            EXPECT_EQ(roundTrip(text, key), text) << "key length " << key.size();
    }
}

// A fixed header is not passed here, so identical text and key can still give different hex.
TEST(KvrCipher, HeaderVariesBetweenEncryptions) {
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        CipherError error;
        seen.insert(modEncryption::KVREncryptText(QStringLiteral("same text"),
                                                  QStringLiteral("key"), &error));
    }
    // Twenty draws from 255 header values all alike would be a broken random source.
    EXPECT_GT(seen.size(), 1);
}

TEST(KvrCipher, EmptyTextIsTheHeaderAlone) {
    CipherError error;
    const QString hex = modEncryption::KVREncryptText(QString(), QStringLiteral("k"), &error);
    // A caret and two header digits, with no body.
    ASSERT_EQ(hex.size(), 3);
    EXPECT_TRUE(hex.startsWith(QLatin1Char('^')));
    EXPECT_EQ(modEncryption::KVRDecryptText(hex, QStringLiteral("k")), QString());
}

TEST(KvrCipher, KeyLengthLimits) {
    const QString key255(255, QLatin1Char('z'));
    const QString key256(256, QLatin1Char('z'));
    EXPECT_EQ(roundTrip(QStringLiteral("fits"), key255), QStringLiteral("fits"));

    // Both a key one character too long and an empty key fail in the same way: encryption returns
    // a null string and fills in the error, while decryption returns an empty string and reports
    // nothing.
    for (const QString& bad : {key256, QString()}) {
        CipherError error;
        EXPECT_TRUE(modEncryption::KVREncryptText(QStringLiteral("x"), bad, &error).isNull());
        EXPECT_EQ(error.number, 3841);
        EXPECT_EQ(error.source, QStringLiteral("KVR Encryptor"));
        EXPECT_EQ(error.description,
                  QStringLiteral("Invalid key. Please use a key lengh between 1 and 255"));
        EXPECT_FALSE(modEncryption::isValidKey(bad));

        CipherError ok;
        const QString hex =
            modEncryption::KVREncryptText(QStringLiteral("x"), QStringLiteral("k"), &ok);
        EXPECT_EQ(modEncryption::KVRDecryptText(hex, bad), QString());
    }
}

TEST(KvrCipher, MalformedInput) {
    const QString key = QStringLiteral("key");
    CipherError error;
    const QString text = QStringLiteral("odd one out");
    const QString hex = modEncryption::KVREncryptText(text, key, 42, &error);

    // Input without the leading caret, empty input, and a caret with nothing after it all decrypt
    // to an empty string.
    EXPECT_EQ(modEncryption::KVRDecryptText(hex.mid(1), key), QString()); // no "^"
    EXPECT_EQ(modEncryption::KVRDecryptText(QString(), key), QString());
    EXPECT_EQ(modEncryption::KVRDecryptText(QStringLiteral("^"), key), QString());

    // An odd body reads its last digit alone as one more code.
    QByteArray raw =
        modEncryption::KVREncrypt(Cp1253::encode(text), Cp1253::encode(key), 42, &error);
    // Appending the byte 0x0B to the raw output matches appending the single hex digit "b", so a
    // lone trailing digit decodes as one more character, and the characters before it come out
    // unchanged.
    raw.append(char(0x0B));
    const QString expected = Cp1253::decode(modEncryption::KVRDecrypt(raw, Cp1253::encode(key)));
    EXPECT_EQ(modEncryption::KVRDecryptText(hex + QStringLiteral("b"), key), expected);
    EXPECT_TRUE(expected.startsWith(text));
    EXPECT_EQ(expected.size(), text.size() + 1);

    // Damaged pairs never fail: blanks are skipped, reading stops at a non-digit.
    QString spaced = hex;
    spaced[1] = QLatin1Char(' '); // "^ A..." reads the header pair as its second digit
    // With one digit blanked, the pairs after it shift by one. The odd digit left at the end still
    // counts as a code, so the length comes out equal to the text's.
    EXPECT_EQ(modEncryption::KVRDecryptText(spaced, key).size(), text.size());
    // Whatever the header reads as, "ZZ" still forms one pair and so yields exactly one character.
    EXPECT_EQ(modEncryption::KVRDecryptText(QStringLiteral("^G1ZZ"), key).size(), 1);
}

TEST(KvrCipher, WrongKeyGivesOtherTextWithoutError) {
    const QString text = QStringLiteral("meet me at the north mast");
    CipherError error;
    const QString hex = modEncryption::KVREncryptText(text, QStringLiteral("right"), &error);
    // Decryption has no way to detect a wrong key: it returns text of the same length that is
    // simply different.
    const QString other = modEncryption::KVRDecryptText(hex, QStringLiteral("wrong"));
    EXPECT_EQ(other.size(), text.size());
    EXPECT_NE(other, text);
}

// Each key stream keeps its own state. Running a whole second stream at step 10 of the first
// leaves both sequences equal to the ones produced alone.
TEST(KvrCipher, InterleavedRunsStayApart) {
    const QByteArray keyA("first key");
    const QByteArray keyB("another");
    auto sequence = [](KvrKeyStream& s, int n) {
        std::vector<std::pair<int, int>> v;
        for (int i = 0; i < n; ++i) {
            const auto step = s.next();
            v.emplace_back(step.r1, step.kb);
        }
        return v;
    };
    KvrKeyStream aloneA(keyA), aloneB(keyB);
    const auto expectA = sequence(aloneA, 50);
    const auto expectB = sequence(aloneB, 50);

    KvrKeyStream a(keyA);
    std::vector<std::pair<int, int>> gotA, gotB;
    for (int i = 0; i < 50; ++i) {
        const auto sa = a.next();
        gotA.emplace_back(sa.r1, sa.kb);
        if (i == 10) { // a second run starts in the middle of the first and runs through
            KvrKeyStream b(keyB);
            gotB = sequence(b, 50);
        }
    }
    EXPECT_EQ(gotA, expectA);
    EXPECT_EQ(gotB, expectB);
}

TEST(KvrCipher, Rotations) {
    struct Case {
        quint8 value;
        int count;
        quint8 rol;
        quint8 ror;
    };
    // Counts are taken modulo 8, so 9 acts as 1, both 8 and 16 act as 0, and 255 acts as 7. For
    // example, Rol(1, 9) = 2 and Ror(1, 9) = 0x80.
    const std::vector<Case> cases = {
        {1, 9, 2, 0x80},         {1, 8, 1, 1},          {1, 16, 1, 1},
        {0x81, 1, 0x03, 0xC0},   {0xF0, 4, 0x0F, 0x0F}, {0x12, 0, 0x12, 0x12},
        {0x01, 255, 0x80, 0x02}, // 255 AND 7 = 7
    };
    for (const Case& c : cases) {
        EXPECT_EQ(modEncryption::Rol(c.value, c.count), c.rol) << int(c.value) << " " << c.count;
        EXPECT_EQ(modEncryption::Ror(c.value, c.count), c.ror) << int(c.value) << " " << c.count;
    }
}

TEST(KvrCipher, ErrCharsAndFillZero) {
    // Tab is flagged. CR and LF are flagged only when the second argument is false. Code 31 is
    // flagged, while code 0 and Greek letters are not.
    EXPECT_TRUE(modEncryption::HasErrChars(QStringLiteral("a\tb"), true));
    EXPECT_TRUE(modEncryption::HasErrChars(QStringLiteral("a\r\nb"), false));
    EXPECT_FALSE(modEncryption::HasErrChars(QStringLiteral("a\r\nb"), true));
    EXPECT_FALSE(modEncryption::HasErrChars(QString(QChar(0)) + QStringLiteral("ok"), false));
    EXPECT_FALSE(modEncryption::HasErrChars(QStringLiteral("plain Ελληνικά"), false));
    EXPECT_TRUE(modEncryption::HasErrChars(QString(QChar(31)), false));

    // Shorter input is padded with zeros on the left, longer input keeps its leftmost characters,
    // and empty input becomes all zeros.
    EXPECT_EQ(modEncryption::FillZero(QStringLiteral("A"), 2), QStringLiteral("0A"));
    EXPECT_EQ(modEncryption::FillZero(QStringLiteral("AB"), 2), QStringLiteral("AB"));
    EXPECT_EQ(modEncryption::FillZero(QStringLiteral("ABC"), 2), QStringLiteral("AB"));
    EXPECT_EQ(modEncryption::FillZero(QString(), 2), QStringLiteral("00"));
}

TEST(Cp1253Text, MapsGreekAndMarksWhatItLacks) {
    const QString greek = QStringLiteral("Ωμέγα €");
    EXPECT_EQ(Cp1253::decode(Cp1253::encode(greek)), greek);
    // Each character outside the code page, an emoji included, becomes one "?".
    EXPECT_EQ(Cp1253::encode(QStringLiteral("Ж😀x")), QByteArray("??x"));
    // 0x81 has no character on this page, so it decodes to U+FFFD.
    EXPECT_EQ(Cp1253::decode(QByteArray("\x81", 1)), QString(QChar(0xFFFD)));
}
