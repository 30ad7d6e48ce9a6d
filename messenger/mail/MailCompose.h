#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace telvora {

class MessengerContext;

// What the compose window decides, apart from its widgets: the recipients typed or picked, the
// checks before anything is written, and the outgoing file of one recipient.
class MailCompose {
public:
    // Longest nick the network takes.
    static constexpr int MaxNickLength = 30;
    // Bytes assumed for the ":nick!user@host " the server puts before our lines when there is
    // no connection to ask.
    static constexpr int FallbackPrefixBytes = 128;

    // The To text after the picker chose `name`: unchanged for a blank name or one already
    // listed (without regard to case), else the name appended after "; ".
    static QString addRecipient(const QString& toText, const QString& name);
    // The recipients of a To text: split at ";", blanks at both ends removed, empty parts left
    // out, each without its state tag. Duplicates stay (each gets a mail).
    static QStringList recipients(const QString& toText);
    // A nick the server would take: letters, digits and []\`_^{|}- (no digit or "-" first).
    static bool isValidNick(const QString& nick);

    struct Draft {
        QString recipient;
        bool urgent = false;
        QString subject;
        qint32 expiryHours = 0;
        QString body; // plain text, or "RTF:" and the rich text source
    };
    // The outgoing header line of a draft and its body chunks.
    static QString header(const Draft& draft, int chunkCount);
    // Whether "MAIL SEND <header>" to the service bot fits one IRC line. `lineCount` asks the
    // connection (see MessengerServices::ircLineCount); without one a prefix of
    // FallbackPrefixBytes is assumed.
    using LineCount = std::function<int(const QString&, const QString&, bool)>;
    static bool headerFits(const QString& header, const LineCount& lineCount);

    // Writes the draft as the next outgoing file (the counter raised and saved first) and
    // queues it; returns the file's name. Throws MessengerError when the counter overflows or
    // the file or counter cannot be written.
    static QString generate(MessengerContext& context, const Draft& draft);
};

} // namespace telvora
