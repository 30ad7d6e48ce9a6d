/*
 * The KVR cipher works at byte level with a KvrKeyStream seeded by the key XORed with a one-byte
 * header. The text wrappers convert through Cp1253 and write the cipher as "^" followed by hex
 * pairs. Encryption writes the header first and decryption reads it back from byte 0, so both
 * sides rebuild the same key stream. Rotation, control-character and zero-padding helpers support
 * the cipher and its text form.
 */
#include "messenger/chat/modEncryption.h"

#include "platform/ui/Cp1253.h"
#include "messenger/chat/KvrKeyStream.h"

#include <QRandomGenerator>

namespace telvora {

using platform::ui::Cp1253;

namespace {

const QString kKeyLengthText =
    QStringLiteral("Invalid key. Please use a key lengh between 1 and 255");

// The length is counted in encoded bytes, so 1 to 255 bytes.
bool keyLengthOk(qsizetype length) {
    return length >= 1 && length <= modEncryption::MaxKeyLength;
}

// Every key byte is XORed with the header, so the same key and text give different cipher bytes
// under different headers.
QByteArray mixKey(const QByteArray& key, quint8 header) {
    QByteArray mixed = key;
    for (char& c : mixed)
        c = char(quint8(c) ^ header);
    return mixed;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Reads one pair of the hex body: digits up to the first other character, blanks skipped.
// Malformed pairs never fail; they only give other codes.
quint8 readPair(QStringView pair) {
    // A pair holds at most two hex digits, so the value stays within 0 to 255. For example, "A"
    // from an odd-length tail gives 10, "G1" gives 0, and " 7" gives 7.
    int value = 0;
    for (const QChar c : pair) {
        if (c == QLatin1Char(' '))
            continue;
        const int d = hexDigit(c);
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return quint8(value);
}

} // namespace

quint8 modEncryption::Ror(quint8 value, int count) {
    // A negative count stays at or below zero after %= and leaves the value unchanged.
    if (count > 8)
        count &= 7;
    count %= 8;
    if (count <= 0)
        return value;
    return quint8((value >> count) | (value << (8 - count)));
}

quint8 modEncryption::Rol(quint8 value, int count) {
    if (count > 8)
        count &= 7;
    count %= 8;
    if (count <= 0)
        return value;
    return quint8((value << count) | (value >> (8 - count)));
}

bool modEncryption::HasErrChars(const QString& text, bool allowCrLf) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Code 0 is not counted; tab (9) is.
        if (u < 1 || u > 31)
            continue;
        if (allowCrLf && (u == 13 || u == 10))
            continue;
        return true;
    }
    return false;
}

QString modEncryption::FillZero(const QString& text, int width) {
    // For example, "F" at width 2 gives "0F", and "ABC" gives "AB".
    if (text.size() >= width)
        return text.left(width);
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

quint8 modEncryption::randomHeader() {
    // bounded(255u) excludes 255.
    return quint8(QRandomGenerator::system()->bounded(255u));
}

bool modEncryption::isValidKey(const QString& key) {
    return keyLengthOk(Cp1253::encode(key).size());
}

QByteArray modEncryption::KVREncrypt(const QByteArray& text, const QByteArray& key, quint8 header,
                                     CipherError* error) {
    // The error is written only when the caller passes a place for it.
    if (!keyLengthOk(key.size())) {
        if (error)
            *error = {InvalidKeyError, QStringLiteral("KVR Encryptor"), kKeyLengthText};
        return {};
    }
    QByteArray out;
    out.reserve(text.size() + 1);
    out.append(char(header));
    // Empty text still yields the header byte alone.
    KvrKeyStream stream(mixKey(key, header));
    for (const char ch : text) {
        const KvrKeyStream::Step s = stream.next();
        // Each byte is rotated right by r1, XORed with kb and rotated right by kb. KVRDecrypt
        // undoes these steps in reverse order with left rotations and the same stream steps.
        const quint8 c = Ror(quint8(Ror(quint8(ch), s.r1) ^ s.kb), s.kb);
        out.append(char(c));
    }
    return out;
}

QByteArray modEncryption::KVRDecrypt(const QByteArray& text, const QByteArray& key) {
    // A cipher holding only the header decrypts to empty bytes, the same as a failure.
    if (!keyLengthOk(key.size()) || text.isEmpty())
        return {};
    const auto header = quint8(text.at(0));
    QByteArray out;
    out.reserve(text.size() - 1);
    KvrKeyStream stream(mixKey(key, header));
    for (qsizetype i = 1; i < text.size(); ++i) {
        const KvrKeyStream::Step s = stream.next();
        const quint8 t = Rol(quint8(Rol(quint8(text.at(i)), s.kb) ^ s.kb), s.r1);
        out.append(char(t));
    }
    return out;
}

QString modEncryption::KVREncryptText(const QString& text, const QString& key, CipherError* error) {
    return KVREncryptText(text, key, randomHeader(), error);
}

QString modEncryption::KVREncryptText(const QString& text, const QString& key, quint8 header,
                                      CipherError* error) {
    CipherError local;
    const QByteArray cipher = KVREncrypt(Cp1253::encode(text), Cp1253::encode(key), header, &local);
    // The local error catches the failure even when the caller passed none.
    if (local.failed()) {
        if (error)
            *error = local;
        return {};
    }
    QString out;
    out.reserve(1 + 2 * cipher.size());
    out.append(QLatin1Char('^'));
    for (const char c : cipher)
        out.append(FillZero(QString::number(quint8(c), 16).toUpper(), 2));
    return out;
}

QString modEncryption::KVRDecryptText(const QString& text, const QString& key) {
    // Text without the leading "^" gives a null string.
    if (!text.startsWith(QLatin1Char('^')))
        return {};
    const QStringView body = QStringView(text).mid(1);
    QByteArray cipher;
    cipher.reserve((body.size() + 1) / 2);
    // An odd-length body ends in a one-character pair, which readPair reads as a single digit.
    for (qsizetype i = 0; i < body.size(); i += 2)
        cipher.append(char(readPair(body.mid(i, 2))));
    return Cp1253::decode(KVRDecrypt(cipher, Cp1253::encode(key)));
}

} // namespace telvora
