/*
 * Exercises RegistryStore, a store of section, key and value strings kept in a file per name, and
 * Sealer, which seals values under a private key file. The store tests write, drop the handle,
 * call resetCache and open again, so each check reads what reached the file rather than what stays
 * in memory. They force a failed write by putting a folder where the file should be, then check
 * that the old values are still read. Other tests plant damaged or leftover files beside the store
 * file before opening it. The Sealer tests seal, unseal, tamper with sealed text and cut the key
 * file short.
 */
#include "platform/registry/RegistryStore.h"
#include "platform/registry/Sealer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::RegistryStore;
using platform::Sealer;

TEST(RegistryStore, KeysIgnoreCaseHoldAnyCharacterAndSurviveReopening) {
    auto s = RegistryStore::open(QStringLiteral("Telvora"));
    // The key holds '#', '/' and a backslash; the lookups below change the case of both section
    // and key.
    ASSERT_TRUE(s->write(QStringLiteral("Settings"), QStringLiteral("TimeStamp_#chan/a\\b"),
                         QStringLiteral("T")));
    EXPECT_EQ(s->read(QStringLiteral("settings"), QStringLiteral("Timestamp_#CHAN/a\\b")),
              QStringLiteral("T"));
    EXPECT_EQ(
        s->read(QStringLiteral("Settings"), QStringLiteral("missing"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    // Dropping the handle and clearing the cache make the next open load from the file instead of
    // reusing the store in memory.
    s.reset();
    RegistryStore::resetCache();
    auto again = RegistryStore::open(QStringLiteral("Telvora"));
    EXPECT_EQ(again->read(QStringLiteral("SETTINGS"), QStringLiteral("timestamp_#chan/a\\b")),
              QStringLiteral("T"));
    // keys gives back the spelling used when the key was written, not the spelling of a later
    // lookup.
    EXPECT_EQ(again->keys(QStringLiteral("Settings")),
              QStringList{QStringLiteral("TimeStamp_#chan/a\\b")});
    // Removing also matches the key without regard to case.
    EXPECT_TRUE(again->remove(QStringLiteral("Settings"), QStringLiteral("TIMESTAMP_#chan/a\\b")));
    EXPECT_FALSE(
        again->contains(QStringLiteral("Settings"), QStringLiteral("TimeStamp_#chan/a\\b")));
}

TEST(RegistryStore, AFailedWriteKeepsTheOldValue) {
    auto s = RegistryStore::open(QStringLiteral("Ardovan"));
    ASSERT_TRUE(
        s->write(QStringLiteral("Main"), QStringLiteral("Play Sounds"), QStringLiteral("1")));
    // A folder where the file should be: the atomic replace cannot succeed.
    ASSERT_TRUE(QFile::remove(s->filePath()));
    ASSERT_TRUE(QDir().mkpath(s->filePath()));
    EXPECT_FALSE(
        s->write(QStringLiteral("Main"), QStringLiteral("Play Sounds"), QStringLiteral("0")));
    // The failed write must not leave the new value in memory either.
    EXPECT_EQ(s->read(QStringLiteral("Main"), QStringLiteral("Play Sounds")), QStringLiteral("1"));
}

// Values that belong together (a counter and the keys that name what it counted) reach the
// file in one replacement or not at all; values stored already cost no write.
TEST(RegistryStore, SeveralValuesAreStoredTogetherOrNotAtAll) {
    auto s = RegistryStore::open(QStringLiteral("Batch"));
    // Two values in different sections; the second begins with a space, which must survive the
    // round trip unchanged.
    const QList<RegistryStore::Value> first{
        {QStringLiteral("Information"), QStringLiteral("MailID"), QStringLiteral("7")},
        {QStringLiteral("Incompleted"), QStringLiteral("LocalMID"), QStringLiteral(" 7")}};
    ASSERT_TRUE(s->write(first));
    s.reset();
    RegistryStore::resetCache();
    s = RegistryStore::open(QStringLiteral("Batch"));
    EXPECT_EQ(s->read(QStringLiteral("information"), QStringLiteral("mailid")),
              QStringLiteral("7"));
    EXPECT_EQ(s->read(QStringLiteral("Incompleted"), QStringLiteral("LocalMID")),
              QStringLiteral(" 7"));

    // Nothing changes: the file is not touched (here: not even made again).
    ASSERT_TRUE(QFile::remove(s->filePath()));
    EXPECT_TRUE(s->write(first));
    // The write returns true although the file is gone, and the file is not made again, which
    // shows that values equal to the stored ones cost no write.
    EXPECT_FALSE(QFile::exists(s->filePath()));

    // A write that fails keeps every old value.
    ASSERT_TRUE(QDir().mkpath(s->filePath()));
    // The folder put in the file's place makes this two-value write fail, so neither new value may
    // be kept.
    EXPECT_FALSE(s->write(
        {{QStringLiteral("Information"), QStringLiteral("MailID"), QStringLiteral("8")},
         {QStringLiteral("Incompleted"), QStringLiteral("LocalMID"), QStringLiteral(" 8")}}));
    EXPECT_EQ(s->read(QStringLiteral("Information"), QStringLiteral("MailID")),
              QStringLiteral("7"));
    EXPECT_EQ(s->read(QStringLiteral("Incompleted"), QStringLiteral("LocalMID")),
              QStringLiteral(" 7"));
}

TEST(RegistryStore, AFileThatCannotBeReadIsKeptAsideNotOverwritten) {
    // This first open serves only to learn the path; resetCache then makes the later open load
    // from disk.
    const QString path = RegistryStore::open(QStringLiteral("Damaged"))->filePath();
    RegistryStore::resetCache();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // JSON cut off in the middle of its array, so it cannot be parsed.
    const QByteArray damaged =
        "{\"sections\": [ {\"name\": \"Settings\", \"values\": [[\"Nick\", \"x\"]] }, ";
    // Both the store file and a '.damaged' file get the bad text, so setting the damaged file
    // aside must choose a new name, '.damaged1', rather than overwrite the older copy.
    for (const QString& target : {path, path + QStringLiteral(".damaged")}) {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }

    auto s = RegistryStore::open(QStringLiteral("Damaged"));
    // The unreadable file yields no values, so the default comes back.
    EXPECT_EQ(s->read(QStringLiteral("Settings"), QStringLiteral("Nick"), QStringLiteral("d")),
              QStringLiteral("d"));
    // The first write after that leaves the damaged text in '.damaged1' and puts the new value in
    // the store file, as the reopening below shows.
    ASSERT_TRUE(s->write(QStringLiteral("Settings"), QStringLiteral("Other"), QStringLiteral("1")));
    QFile kept(path + QStringLiteral(".damaged1"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    RegistryStore::resetCache();
    EXPECT_EQ(RegistryStore::open(QStringLiteral("Damaged"))
                  ->read(QStringLiteral("settings"), QStringLiteral("other")),
              QStringLiteral("1"));
}

TEST(RegistryStore, OldSaveFilesOfAKilledWriteAreRemovedAtStart) {
    const QString path = RegistryStore::open(QStringLiteral("Telvora"))->filePath();
    RegistryStore::resetCache();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const QString dir = QFileInfo(path).path() + QLatin1Char('/');
    // A modification time an hour back marks a file as old; a file left at the current time stands
    // for a write still in progress.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
    struct Case {
        QString name;
        bool old;
        bool kept;
    };
    // Only a name made of the store file's name plus a six-character suffix, on an old file, is
    // removed: '.damaged' and the five-character suffix do not match, and the file of another name
    // is left alone.
    const Case cases[] = {
        {QStringLiteral("Telvora.json.Ab12Cd"), true, false}, // left by a killed write
        {QStringLiteral("Telvora.json.Xy9Zw1"), false, true}, // a write going on elsewhere
        {QStringLiteral("Telvora.json.damaged"), true, true}, // kept aside on purpose
        {QStringLiteral("Telvora.json.Ab12C"), true, true},   // not the save file's pattern
        {QStringLiteral("Ardovan.json.Ab12Cd"), true, true},  // another application's
    };
    for (const Case& c : cases) {
        QFile f(dir + c.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        // Flushing before setting the time means no buffered data is written afterwards, which
        // would make the file new again.
        f.flush();
        if (c.old) {
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }

    // Opening the store is what starts the cleanup; the handle is kept only for that.
    auto s = RegistryStore::open(QStringLiteral("Telvora"));
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(dir + c.name), c.kept) << qPrintable(c.name);
}

TEST(Sealer, SealsUnderAPrivateKeyAndPassesPlainValuesThrough) {
    // Sealed output is recognised by isSealed and must not contain the plain text; two seals of
    // the same text differ.
    const QString sealed = Sealer::seal(QStringLiteral("qaxy secret"));
    EXPECT_TRUE(Sealer::isSealed(sealed));
    EXPECT_FALSE(sealed.contains(QStringLiteral("qaxy")));
    EXPECT_NE(Sealer::seal(QStringLiteral("qaxy secret")), sealed); // fresh nonce each time
    bool ok = false;
    EXPECT_EQ(Sealer::unseal(sealed, &ok), QStringLiteral("qaxy secret"));
    EXPECT_TRUE(ok);
    // A value that is not sealed comes back unchanged with ok set, so plain values already stored
    // still read.
    EXPECT_EQ(Sealer::unseal(QStringLiteral("plain"), &ok), QStringLiteral("plain"));
    EXPECT_TRUE(ok);
    // The mask 0x0077 covers the group and other bits of QFile::Permissions, so only the owner's
    // bits may be set.
    EXPECT_EQ(QFile::permissions(Sealer::keyFile()) & 0x0077, 0); // nobody but the owner
    QString damaged = sealed;
    // Switching one character near the end between 'A' and 'B' must make unseal fail with an empty
    // result and ok false, not return changed text.
    damaged[damaged.size() - 3] =
        damaged[damaged.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_EQ(Sealer::unseal(damaged, &ok), QString());
    EXPECT_FALSE(ok);
}

TEST(Sealer, ADamagedKeyFileIsNeverReplaced) {
    const QString sealed = Sealer::seal(QStringLiteral("secret"));
    ASSERT_TRUE(Sealer::isSealed(sealed));
    QFile key(Sealer::keyFile());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    // The key bytes are kept so the file can be put back after the test cuts it short.
    const QByteArray original = key.readAll();
    key.close();

    // Cut short (a partial copy, a full disk): sealing fails instead of making a new key.
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(original.left(5));
    key.close();
    // While the key is cut short both sealing and unsealing fail, and the short file is left as it
    // is.
    EXPECT_EQ(Sealer::seal(QStringLiteral("other")), QString());
    bool ok = true;
    EXPECT_EQ(Sealer::unseal(sealed, &ok), QString());
    EXPECT_FALSE(ok);

    // Put back, the old values open again.
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(original);
    key.close();
    EXPECT_EQ(Sealer::unseal(sealed, &ok), QStringLiteral("secret"));
    EXPECT_TRUE(ok);
}
