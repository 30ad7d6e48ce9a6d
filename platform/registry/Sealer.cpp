/*
 * Seals strings with a libsodium secret box under a key kept in a file in the config folder.
 * loadKey initializes libsodium and then either reads the existing key or creates and stores a new
 * one. seal and unseal each load the key on every call and wipe it from the stack after use. A
 * sealed value is the prefix followed by base64 of the nonce, the MAC and the ciphertext, in that
 * order.
 */
#include "platform/registry/Sealer.h"

#include "platform/core/Paths.h"

#include <sodium.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

namespace platform {

namespace {

const QLatin1String Prefix("sealed1:");

bool loadKey(unsigned char (&key)[crypto_secretbox_KEYBYTES])
{
    // sodium_init returns a negative value only on failure; calling it again after a success is
    // allowed, so every key load may call it.
    if (sodium_init() < 0)
        return false;
    const QString path = Sealer::keyFile();
    QFile f(path);
    if (f.exists()) {
        // A key that is there but cannot be read is never replaced: a new one would make every
        // value sealed under the old key unreadable for good.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray k = f.readAll();
        // A key file of any other length is refused rather than truncated or padded.
        if (k.size() != int(crypto_secretbox_KEYBYTES))
            return false;
        memcpy(key, k.constData(), crypto_secretbox_KEYBYTES);
        return true;
    }
    if (!paths::ensureDir(paths::configDir()))
        return false;
    // A fresh random key is made only when no key file exists at all.
    crypto_secretbox_keygen(key);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Owner-only permissions are asked for on the save file, and the chmod after commit sets the
    // final file to 0600 as well.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(reinterpret_cast<const char*>(key), crypto_secretbox_KEYBYTES);
    if (!out.commit())
        return false;
    chmod(QFile::encodeName(path).constData(), 0600);
    return true;
}

} // namespace

QString Sealer::keyFile() { return paths::configDir() + QStringLiteral("/secret.key"); }

bool Sealer::isSealed(const QString& stored) { return stored.startsWith(Prefix); }

QString Sealer::seal(const QString& clear)
{
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!loadKey(key))
        return QString();
    const QByteArray plain = clear.toUtf8();
    // Nonce first, then the MAC and ciphertext that crypto_secretbox_easy writes after it, so a
    // 5-byte text takes nonce plus MAC plus 5 bytes before base64.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          quint64(plain.size()), nonce, key);
    // When the key cannot be loaded, an empty string is returned instead, and it does not carry
    // the sealed prefix.
    sodium_memzero(key, sizeof key);
    return Prefix + QString::fromLatin1(out.toBase64());
}

QString Sealer::unseal(const QString& stored, bool* ok)
{
    if (ok)
        *ok = true;
    // Values without the prefix pass through with ok true, so settings stored in clear text keep
    // working.
    if (!isSealed(stored))
        return stored;
    const QByteArray raw = QByteArray::fromBase64(stored.mid(Prefix.size()).toLatin1());
    const int header = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    unsigned char key[crypto_secretbox_KEYBYTES];
    // Data too short to hold a nonce and MAC fails before the key is even loaded.
    if (raw.size() < header || !loadKey(key)) {
        if (ok)
            *ok = false;
        return QString();
    }
    QByteArray plain(raw.size() - header, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    // The box to open is everything after the nonce, MAC included. open_easy fails with a wrong
    // key or any altered byte, and nothing decrypted is returned then.
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              quint64(raw.size()) - crypto_secretbox_NONCEBYTES,
                                              nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0) {
        if (ok)
            *ok = false;
        return QString();
    }
    return QString::fromUtf8(plain);
}

} // namespace platform
