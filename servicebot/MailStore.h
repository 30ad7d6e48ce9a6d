#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace servicebot {

// One mail as the bot keeps it until its recipient has it.
struct StoredMail {
    qint32 id = 0;
    QByteArray sender;   // the sender's nick as START gives it
    QByteArray subject;  // as the sender wrote it, urgency and expiry markers included
    QDateTime sent;      // when the bot took it, UTC
    int expiryHours = 0; // 0: kept until delivered
    // DONE went out: the mail is deleted once the recipient shows that it has it.
    bool doneSent = false;
    QList<QByteArray> body; // the body lines exactly as the sender sent them

    bool isExpired(const QDateTime& now) const {
        return expiryHours > 0 && sent.addSecs(qint64(expiryHours) * 3600) <= now;
    }
};

// Mail waiting for its recipients: one file per recipient in `<folder>`, named after a hash of
// the recipient's key (names from the wire never become paths), each rewritten whole on every
// change. Ids are unique across the store and never given twice, so a recipient's stale
// request to resume an old mail can never land in a new one.
//
// File layout (lines end in CR LF; body lines are the raw bytes behind "> "):
//   ArdovanServ mailbox 1
//   To: <key>
//   Mail: <id> <sent, ISO UTC> <expiry hours> <done sent 0|1> <body lines>
//   From: <sender>
//   Subject: <subject>
//   > <body line>          (as many as announced)
//   Mail: ...               (the next mail, oldest first)
class MailStore {
public:
    // An empty folder keeps the mail in memory only.
    explicit MailStore(QString folder = {});

    // Reads every mailbox of the folder. Files it cannot read are moved aside (see
    // keptAside()) and their recipients start with an empty box. False only when the folder
    // cannot be made.
    bool load(QString* error = nullptr);

    // The recipient's mail, oldest first.
    QList<StoredMail> mailFor(const QByteArray& key) const;
    const StoredMail* find(const QByteArray& key, qint32 id) const;
    const StoredMail* oldest(const QByteArray& key) const;
    QList<QByteArray> recipients() const;
    int count(const QByteArray& key) const;

    // Stores a new mail for the recipient and returns its id; 0 when it could not be written
    // (nothing is kept then).
    qint32 add(const QByteArray& key, StoredMail mail, QString* error = nullptr);
    bool remove(const QByteArray& key, qint32 id);
    bool markDoneSent(const QByteArray& key, qint32 id);
    // Drops the recipient's expired mail; how many went.
    int purgeExpired(const QByteArray& key, const QDateTime& now);

    // Files moved aside because they could not be read.
    const QStringList& keptAside() const { return m_keptAside; }
    QString folder() const { return m_folder; }

    static QByteArray signature() { return QByteArrayLiteral("ArdovanServ mailbox 1"); }

private:
    struct Mailbox {
        QByteArray key;
        QList<StoredMail> mails;
    };
    QString pathFor(const QByteArray& key) const;
    bool save(const Mailbox& box, QString* error = nullptr);
    bool parse(const QList<QByteArray>& lines, Mailbox* box) const;
    bool saveCounter();
    void keepAside(const QString& path);

    QString m_folder;
    QHash<QByteArray, Mailbox> m_boxes;
    qint32 m_nextId = 1;
    QStringList m_keptAside;
    QStringList m_blocked;
};

} // namespace servicebot
