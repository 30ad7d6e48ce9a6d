#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace telvora {

// What the mail panel lists of Mail/: one row per complete received mail ("i*.tqm") or per
// outgoing mail ("o*.tqm"), read from the files' headers only (a listing of thousands of mails
// must not read their bodies), and the status line and popup text that the counts give.
class MailListing {
public:
    enum Folder { Incoming = 0, Outgoing = 1 };
    // Icons of the list (and the new-mail popup's, IconRead).
    enum Icon { IconUnread = 1, IconRead = 2, IconUrgent = 3, IconDamaged = 4, IconOutgoing = 5 };

    struct Row {
        QString key; // the file's name in Mail/
        int icon = IconUnread;
        QString from; // the recipient for outgoing mail
        QString received;
        QString sent;
        QString subject;
        bool unread = false;
        bool urgent = false;  // urgent and still unread
        bool damaged = false; // a received file that is no mail it can read
    };

    // Names of the folder's files, sorted by name: the same list at every listing, whatever
    // order the file system keeps them in.
    static QStringList names(const QString& mailFolder, Folder folder);
    // Of the listed received mail, the one that came last: the highest local number (names
    // sort "i10" before "iF", so the last name is not it). A list with no numbered name gives
    // its last name; an empty one an empty name.
    static QString newestReceived(const QStringList& names);
    // One row from a file's header. A received mail that ends inside its header or has a header
    // line without ": " throws MessengerError, as does a file that cannot be read.
    static Row readReceived(const QString& path, const QString& name);
    // The row the list shows for a received file: readReceived's, or, for a file that has no
    // signature line or cannot be read as a mail, a row that says so (read, never counted), so
    // the member sees it and can delete it and no listing stops at it. Throws only when the
    // file cannot be opened.
    static Row listReceived(const QString& path, const QString& name);
    static Row readOutgoing(const QString& path, const QString& name);

    // The text after the first ": " of a header line; throws without one.
    static QString headerValue(const QString& line);

    struct Status {
        QString text;
        QColor color;
        bool bold = false;
    };
    // The status line for the folder's caption ("Incoming") and the counts of a listing.
    static Status status(const QString& caption, int unread, int urgent);
    static QString popupText(int unread, int urgent);
};

} // namespace telvora
