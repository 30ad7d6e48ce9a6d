#pragma once

#include <QString>
#include <QStringList>

namespace telvora {

// The offline mail files of Mail/: their names, the received mail's header lines, the outgoing
// file's header line and the body chunks, which travel over the wire as they are stored.
class MailFiles {
public:
    // First line of every received mail.
    static QString signature() { return QStringLiteral("OTM Orrin Telvora Mail v1.0"); }
    static QString endMark() { return QStringLiteral("-- EOF --"); }
    // Characters of one body chunk (a chunk ending in a blank gets one "$" more).
    static constexpr int ChunkLength = 200;
    // UTF-8 bytes of one chunk at most: with the request words and the relaying prefix a chunk
    // line must fit IRC's 512 bytes. Plain ASCII never reaches it; Greek text takes 150
    // characters a chunk instead of 200 (the receiver joins the chunks as they come).
    static constexpr int ChunkBytes = 300;

    // A mail number as its name writes it: upper-case hexadecimal, no leading zeros (31 -> "1F").
    static QString hexNumber(qint32 number);
    // "i1F.ml" while a received mail arrives, "i1F.tqm" when it is complete; "o1F.tqm" outgoing.
    static QString receivedName(qint32 localId, bool complete);
    static QString outgoingName(qint32 number);
    // Whether a name is one of a complete received mail ("i" + hex digits + ".tqm"), the only
    // names that other parts may hand in (a clicked popup's key).
    static bool isReceivedName(const QString& name);

    // The body text as chunks: every line break (CR LF, LF, CR, U+2028, U+2029) becomes "[#n]",
    // the whole is cut into chunks of ChunkLength characters or ChunkBytes UTF-8 bytes, whichever
    // is reached first (never inside a character), and a
    // chunk ending in a blank gets "$". An empty body gives no chunk.
    static QStringList encodeBody(const QString& text);
    // A received body line as it is stored: blanks at both ends removed, then one trailing "$".
    static QString storedBodyLine(const QString& line);
    // The stored body lines joined, "[#n]" turned back into CR LF. `rtf` tells whether the body
    // is rich text (it began with "RTF:", which is removed).
    static QString decodeBody(const QStringList& lines, bool* rtf = nullptr);

    // The subject a new mail arrives with, without the sender's markers: the expiry suffix
    // (":<hours>:E") cut off and the urgency prefix ("Urgent:", any case) taken away.
    struct Subject {
        QString text;
        bool urgent = false;
    };
    static Subject subjectOf(const QString& delivered);

    // The header line of an outgoing file: "bob 3 Urgent:Meeting moved:48:E".
    static QString outgoingHeader(const QString& recipient, int count, bool urgent,
                                  const QString& subject, int expiryHours);
    // The header line read back: recipient, the count's text and the rest (subject with markers).
    struct Header {
        QString recipient;
        QString count;
        QString rest;
    };
    static Header splitHeader(const QString& line);
};

} // namespace telvora
