// The private-chat cipher: what one messenger encrypts, the other decrypts to the same text,
// for any text and any usable key; an unusable key is refused with the key-length error and no
// text; and a peer's "^..." text of any shape decrypts to something or to "", never more.
//
// Input: a header byte, a key length byte, the key's bytes, then the text's bytes (both taken
// in the messenger's code page, so every byte is one character).
#include "FuzzCheck.h"
#include "messenger/chat/modEncryption.h"
#include "platform/ui/Cp1253.h"

#include <cstddef>
#include <cstdint>

#include <QRegularExpression>

using platform::ui::Cp1253;
using telvora::CipherError;
using telvora::modEncryption;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const quint8 header = data[0];
    const size_t keyLength = std::min<size_t>(data[1], size - 2);
    const QByteArray key(reinterpret_cast<const char*>(data + 2), qsizetype(keyLength));
    const QByteArray text(reinterpret_cast<const char*>(data + 2 + keyLength),
                          qsizetype(size - 2 - keyLength));

    // The 8-bit cipher itself.
    CipherError error;
    const QByteArray cipher = modEncryption::KVREncrypt(text, key, header, &error);
    if (error.failed()) {
        FUZZ_CHECK(error.number == modEncryption::InvalidKeyError, "only the key is refused");
        FUZZ_CHECK(cipher.isEmpty(), "a refused key gives no cipher text");
        FUZZ_CHECK(!modEncryption::isValidKey(Cp1253::decode(key)), "a usable key was refused");
    } else {
        FUZZ_CHECK(cipher.size() == text.size() + 1, "one header byte and a byte per byte");
        FUZZ_CHECK(quint8(cipher.at(0)) == header, "the header byte leads");
        FUZZ_CHECK(modEncryption::KVRDecrypt(cipher, key) == text, "decrypt(encrypt(x)) != x");
    }

    // The text form peers exchange, on text and key as the code page reads them.
    const QString plain = Cp1253::decode(text);
    const QString textKey = Cp1253::decode(key);
    CipherError textError;
    const QString sent = modEncryption::KVREncryptText(plain, textKey, header, &textError);
    if (!textError.failed()) {
        static const QRegularExpression shape(QStringLiteral("^\\^([0-9A-F]{2})+$"));
        FUZZ_CHECK(shape.match(sent).hasMatch(), "cipher text is ^ and upper-case hex pairs");
        // Characters the code page cannot hold went out as "?"; the rest comes back as it was.
        FUZZ_CHECK(modEncryption::KVRDecryptText(sent, textKey) ==
                       Cp1253::decode(Cp1253::encode(plain)),
                   "decrypt(encrypt(text)) != text");
    } else {
        FUZZ_CHECK(sent.isNull(), "a refused key gives a null text");
    }

    // Whatever a peer sends after "^".
    const QString received = QLatin1Char('^') + plain;
    const QString opened = modEncryption::KVRDecryptText(received, textKey);
    FUZZ_CHECK(opened.size() <= received.size(), "decrypting never makes more text");
    return 0;
}
