#pragma once

#include <QByteArray>
#include <QString>

namespace telvora {

// What a cipher call could not do; number 0 means it went through.
struct CipherError {
    int number = 0;
    QString source;
    QString description;
    bool failed() const { return number != 0; }
};

// KVR, the messenger's symmetric text cipher for encrypted private and channel lines. Plain
// code: it reports nothing itself and never lets events run; callers report a failure. The
// exact key stream is written down in KvrCipher.md beside this file.
class modEncryption {
public:
    static constexpr int InvalidKeyError = 3841;
    static constexpr int MaxKeyLength = 255;

    // Text and key are taken in the messenger's code page (platform::ui::Cp1253).
    // "^" and two upper-case hex digits per cipher byte, header byte first; a null string
    // when the key is unusable (*error says why).
    static QString KVREncryptText(const QString& text, const QString& key, CipherError* error);
    // The same with a chosen header byte instead of a random one (fixed vectors, tests).
    static QString KVREncryptText(const QString& text, const QString& key, quint8 header,
                                  CipherError* error);
    // The plain text, or "" when the text is not ours or cannot be decrypted. A wrong key gives
    // other text: the cipher has no integrity check.
    static QString KVRDecryptText(const QString& text, const QString& key);

    // The cipher on 8-bit codes: the header byte, then one byte per text byte.
    static QByteArray KVREncrypt(const QByteArray& text, const QByteArray& key, quint8 header,
                                 CipherError* error);
    // Empty on any failure (bad key length, no header byte).
    static QByteArray KVRDecrypt(const QByteArray& text, const QByteArray& key);

    // A header byte from the system's random source, 0 to 254.
    static quint8 randomHeader();
    static bool isValidKey(const QString& key);

    // 8-bit rotations; a count above 8 is taken AND 7, so the result is the rotation by count
    // mod 8.
    static quint8 Ror(quint8 value, int count);
    static quint8 Rol(quint8 value, int count);
    // True when text holds a code from 1 to 31 (CR and LF excepted when allowCrLf).
    static bool HasErrChars(const QString& text, bool allowCrLf);
    // The first `width` characters, or the text padded with leading "0" to `width`.
    static QString FillZero(const QString& text, int width);
};

} // namespace telvora
