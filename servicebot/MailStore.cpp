/*
 * Holds each recipient's waiting mail in m_boxes and mirrors it to one file per recipient, plus a
 * file holding the next id. load() rebuilds both from the folder; it moves aside any file it
 * cannot parse or whose name does not match the key inside. A file that cannot even be moved is
 * listed in m_blocked and never written. Each change copies the affected Mailbox, edits the copy,
 * writes the whole file through save(), and only then updates memory, so a failed write leaves the
 * boxes in memory unchanged. With an empty folder nothing touches the disk.
 */
#include "servicebot/MailStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "servicebot/BotText.h"
#include "servicebot/StoreFile.h"

namespace servicebot {

namespace {
const QByteArray MailTag = QByteArrayLiteral("Mail: ");
const QByteArray ToTag = QByteArrayLiteral("To: ");
const QByteArray FromTag = QByteArrayLiteral("From: ");
const QByteArray SubjectTag = QByteArrayLiteral("Subject: ");
const QByteArray BodyTag = QByteArrayLiteral("> ");
const QString BoxSuffix = QStringLiteral(".box");
const QString CounterName = QStringLiteral("next-id");
} // namespace

MailStore::MailStore(QString folder) : m_folder(std::move(folder)) {}

QString MailStore::pathFor(const QByteArray& key) const {
    // The name is the 40 hex digits of the key's SHA-1 followed by ".box", so every key maps to a
    // fixed-length name with no path characters.
    return m_folder + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           BoxSuffix;
}

bool MailStore::load(QString* error) {
    m_boxes.clear();
    m_keptAside.clear();
    m_blocked.clear();
    m_nextId = 1;
    if (m_folder.isEmpty())
        return true;
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("cannot make the mail folder %1").arg(m_folder);
        return false;
    }
    QList<QByteArray> lines;
    const QString counterPath = m_folder + QLatin1Char('/') + CounterName;
    switch (StoreFile::readLines(counterPath, &lines)) {
    case StoreFile::ReadResult::Missing:
        break;
    case StoreFile::ReadResult::Read:
        // Only a single line holding a positive number is accepted; anything else falls through,
        // and the file is moved aside like an unreadable one.
        if (lines.size() == 1 && BotText::parseCount(lines.at(0), INT32_MAX) > 0) {
            m_nextId = qint32(BotText::parseCount(lines.at(0), INT32_MAX));
            break;
        }
        [[fallthrough]];
    case StoreFile::ReadResult::Unreadable:
        keepAside(counterPath);
        break;
    }

    const QStringList names =
        QDir(m_folder).entryList({QStringLiteral("*") + BoxSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = m_folder + QLatin1Char('/') + name;
        Mailbox box;
        const bool read = StoreFile::readLines(path, &lines) == StoreFile::ReadResult::Read &&
                          parse(lines, &box) && pathFor(box.key) == path;
        if (!read) {
            keepAside(path);
            continue;
        }
        for (const StoredMail& mail : std::as_const(box.mails))
            m_nextId = std::max(m_nextId, mail.id + 1);
        m_boxes.insert(box.key, box);
    }
    return true;
}

bool MailStore::parse(const QList<QByteArray>& lines, Mailbox* box) const {
    if (lines.size() < 2 || lines.at(0) != signature() || !lines.at(1).startsWith(ToTag))
        return false;
    box->key = lines.at(1).mid(ToTag.size());
    // The key must already be in session-key form (lower case, no tag), which is the form
    // MailService uses to look boxes up.
    if (box->key.isEmpty() || BotText::sessionKey(box->key) != box->key)
        return false;
    qsizetype i = 2;
    while (i < lines.size()) {
        const QByteArray& head = lines.at(i);
        if (!head.startsWith(MailTag))
            return false;
        const QList<QByteArray> fields = head.mid(MailTag.size()).split(' ');
        if (fields.size() != 5)
            return false;
        StoredMail mail;
        const qint64 id = BotText::parseCount(fields.at(0), INT32_MAX);
        mail.sent = QDateTime::fromString(QString::fromLatin1(fields.at(1)), Qt::ISODate);
        const qint64 hours = BotText::parseCount(fields.at(2), INT32_MAX);
        // A maximum of 1 accepts only "0" or "1".
        const qint64 done = BotText::parseCount(fields.at(3), 1);
        const qint64 count = BotText::parseCount(fields.at(4), INT32_MAX);
        // The bound makes sure the From, Subject and body lines all exist before they are read: at
        // i = 2 with count 2, indices up to 6 are needed, so lines.size() must be at least 7.
        if (id <= 0 || !mail.sent.isValid() || hours < 0 || done < 0 || count < 0 ||
            i + 3 + count > lines.size())
            return false;
        mail.id = qint32(id);
        mail.expiryHours = int(hours);
        mail.doneSent = done == 1;
        if (!lines.at(i + 1).startsWith(FromTag) || !lines.at(i + 2).startsWith(SubjectTag))
            return false;
        mail.sender = lines.at(i + 1).mid(FromTag.size());
        mail.subject = lines.at(i + 2).mid(SubjectTag.size());
        i += 3;
        for (qint64 n = 0; n < count; ++n, ++i) {
            if (!lines.at(i).startsWith(BodyTag))
                return false;
            mail.body << lines.at(i).mid(BodyTag.size());
        }
        box->mails << mail;
    }
    return true;
}

void MailStore::keepAside(const QString& path) {
    const QString aside = StoreFile::keepAside(path);
    if (aside.isEmpty())
        m_blocked << path; // it could not even be moved: it must not be written over either
    else
        m_keptAside << aside;
}

bool MailStore::save(const Mailbox& box, QString* error) {
    if (m_folder.isEmpty())
        return true;
    const QString path = pathFor(box.key);
    // A path that could not be moved aside still holds unread mail, so it is never written over.
    if (m_blocked.contains(path)) {
        if (error)
            *error = QStringLiteral("the mailbox file %1 cannot be read").arg(path);
        return false;
    }
    if (box.mails.isEmpty()) {
        // Nothing waits: the file goes, the id counter lives in a file of its own.
        return !QFile::exists(path) || QFile::remove(path);
    }
    QList<QByteArray> lines{signature(), ToTag + box.key};
    for (const StoredMail& mail : box.mails) {
        // The time is written as ISO UTC, which parse() reads back with Qt::ISODate; parse()
        // checks the trailing body count against the lines that follow.
        lines << MailTag + QByteArray::number(mail.id) + ' ' +
                     mail.sent.toUTC().toString(Qt::ISODate).toLatin1() + ' ' +
                     QByteArray::number(mail.expiryHours) + ' ' + (mail.doneSent ? "1" : "0") +
                     ' ' + QByteArray::number(mail.body.size());
        lines << FromTag + mail.sender << SubjectTag + mail.subject;
        for (const QByteArray& line : mail.body)
            lines << BodyTag + line;
    }
    return StoreFile::writeLines(path, lines, error);
}

bool MailStore::saveCounter() {
    if (m_folder.isEmpty())
        return true;
    // A blocked counter file makes every add() fail instead of reissuing ids.
    if (m_blocked.contains(m_folder + QLatin1Char('/') + CounterName))
        return false;
    return StoreFile::writeLines(m_folder + QLatin1Char('/') + CounterName,
                                 {QByteArray::number(m_nextId)});
}

QList<StoredMail> MailStore::mailFor(const QByteArray& key) const {
    // QHash::value returns a copy, or an empty list for an unknown key.
    return m_boxes.value(key).mails;
}

// The returned pointer refers into m_boxes; use it before the next change to that recipient's box,
// because each change replaces the box's list.
const StoredMail* MailStore::find(const QByteArray& key, qint32 id) const {
    const auto box = m_boxes.constFind(key);
    if (box == m_boxes.cend())
        return nullptr;
    for (const StoredMail& mail : box->mails) {
        if (mail.id == id)
            return &mail;
    }
    return nullptr;
}

const StoredMail* MailStore::oldest(const QByteArray& key) const {
    const auto box = m_boxes.constFind(key);
    return box == m_boxes.cend() || box->mails.isEmpty() ? nullptr : &box->mails.first();
}

QList<QByteArray> MailStore::recipients() const {
    QList<QByteArray> keys = m_boxes.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

int MailStore::count(const QByteArray& key) const {
    return int(m_boxes.value(key).mails.size());
}

qint32 MailStore::add(const QByteArray& key, StoredMail mail, QString* error) {
    // Ids run from 1 to INT32_MAX − 1; 0 is reserved as the failure value.
    if (m_nextId == INT32_MAX) {
        if (error)
            *error = QStringLiteral("no mail id left");
        return 0;
    }
    mail.id = m_nextId++;
    // The counter is saved first: a lost mailbox write leaves a gap, never a reused id.
    if (!saveCounter()) {
        if (error)
            *error = QStringLiteral("cannot write the id counter");
        return 0;
    }
    Mailbox box = m_boxes.value(key);
    box.key = key;
    box.mails << mail;
    if (!save(box, error))
        return 0;
    m_boxes.insert(key, box);
    return mail.id;
}

bool MailStore::remove(const QByteArray& key, qint32 id) {
    auto box = m_boxes.find(key);
    if (box == m_boxes.end())
        return false;
    Mailbox changed = *box;
    const auto removed = changed.mails.removeIf([id](const StoredMail& m) { return m.id == id; });
    // An id that is not in the box writes nothing and returns false.
    if (removed == 0 || !save(changed))
        return false;
    // An emptied box leaves the map, matching save() having deleted its file.
    if (changed.mails.isEmpty())
        m_boxes.erase(box);
    else
        *box = changed;
    return true;
}

bool MailStore::markDoneSent(const QByteArray& key, qint32 id) {
    auto box = m_boxes.find(key);
    if (box == m_boxes.end())
        return false;
    Mailbox changed = *box;
    for (StoredMail& mail : changed.mails) {
        // A mail that is already marked returns false without a write, just as a missing id does.
        if (mail.id == id && !mail.doneSent) {
            mail.doneSent = true;
            if (!save(changed))
                return false;
            *box = changed;
            return true;
        }
    }
    return false;
}

int MailStore::purgeExpired(const QByteArray& key, const QDateTime& now) {
    auto box = m_boxes.find(key);
    if (box == m_boxes.end())
        return 0;
    Mailbox changed = *box;
    // isExpired counts from the sent time: with 48 hours, the mail is dropped once now is at least
    // 48 × 3600 s after sent.
    const auto gone =
        changed.mails.removeIf([&now](const StoredMail& m) { return m.isExpired(now); });
    if (gone == 0 || !save(changed))
        return 0;
    if (changed.mails.isEmpty())
        m_boxes.erase(box);
    else
        *box = changed;
    return int(gone);
}

} // namespace servicebot
