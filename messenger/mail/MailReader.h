#pragma once

#include <QString>

namespace telvora {

// The mail viewer's reading of a received mail: the header values and the body, and the read
// mark written into the file. The file is replaced atomically with its read-marked form (one
// "Readed: yes" as line 2, nothing after the end mark), so a failure leaves the old file whole.
class MailReader {
public:
    struct Mail {
        // False for a file that is no received mail (its first line is not the signature); the
        // file is then left as it is.
        bool isMail = false;
        bool wasRead = false;
        QString from;
        QString sentTime; // "_" shown as blanks
        QString subject;
        bool urgent = false;
        QString body; // line breaks as CR LF
        bool rtf = false;
    };

    // Reads the file and marks it read. A missing file, one that ends inside its header and a
    // header line without ": " throw MessengerError; so does a failed rewrite (the old file stays).
    static Mail openAndMark(const QString& path);

    // The window caption: "Message from bob, sent at 2005/01/21 12:00".
    static QString caption(const Mail& mail);
    // A reply's recipient (the sender up to its first ";"), subject and quoted body.
    static QString replyRecipient(const QString& from);
    static QString replySubject(const QString& subject);
    static QString replyBody(const QString& caption, const QString& plainText);
};

} // namespace telvora
