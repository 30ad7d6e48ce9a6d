#pragma once

#include <functional>
#include <utility>

#include <QColor>
#include <QString>
#include <QStringList>

class QWidget;

namespace telvora {

class UserListControl;

// What the messenger's core calls of its windows that stand apart from the main window's
// connection: the friends list, the message of the day, offline mail, announcements and the
// file-transfer receiver. The part that provides a service fills its
// entry when the messenger's context is built; an empty entry does nothing.
struct MessengerServices {
    // Reads System/Friends.lst and refreshes the main window's friends list.
    std::function<void()> LoadFriends;
    // The message of the day, shown when Settings\ShowMOTD says so.
    std::function<void(const QString& text)> DisplayMOTD;
    // The file-transfer receiver window: loading it starts listening for transfers.
    std::function<void()> loadFileReceiver;
    std::function<void()> unloadFileReceiver;
    // The announcements window: loading it fills its list and shows the newest announcement.
    std::function<void()> loadAnnouncements;
    std::function<void()> unloadAnnouncements;
    // Lists the announcements again and refreshes the main window's announcement view (after
    // one arrived).
    std::function<void()> refreshAnnouncements;
    // Reads the mail headers into the mail list and asks for the new-mail popup.
    std::function<void()> RefreshMailList;
    // A new mail viewer showing a file of Mail/ (the key of a clicked mail popup).
    std::function<void(const QString& mailFile)> DisplayMail;
    // Switches the mail panel to the received mail (after one of ours was delivered).
    std::function<void()> showReceivedMail;
    // Writes the main window's mail status line with the mail list's counts. Only the list's
    // refresh writes it, so the counts stay until the next listing; the mail exchange's progress
    // has its own line on the Messages page.
    std::function<void(const QString& text, const QColor& color, bool bold)> mailStatus;
    // A new compose window (the users panel's "send a mail" entry, the mail panel, a reply):
    // recipient, body, whether the body is rich text, subject.
    std::function<void(const QString& ToUser, const QString& Template, bool TemplateRTF,
                       const QString& Subject)>
        StartSend;
    // The announcement editor and the announcements list windows (shown modeless).
    std::function<void()> showAnnouncementEditor;
    std::function<void()> showAnnouncementList;
    // The mail panel's announcement view, which the announcements list fills; null without one.
    std::function<QWidget*()> announcementView;
    // What the recipient picker lists: the friends' nicks, and the nicks of the last WHO reply
    // as the server gave them, each followed by CR.
    std::function<QStringList()> FriendNicks;
    std::function<QString()> WhoUserList;
    // How many IRC lines the connection needs to carry one PRIVMSG of Text to Target (with the
    // prefix the server adds when relaying it); 0 when there is no connection to ask.
    std::function<int(const QString& Target, const QString& Text, bool IsSpecial)> ircLineCount;
    // One tick of the main window's mail timer.
    std::function<void()> mailTimerTick;
    // Sends private or channel text through the main window's connection (nothing without a
    // main window); IsSpecial marks text that goes as it is (CTCP).
    std::function<void(const QString& Target, const QString& Text, bool IsSpecial)> SendPM;

    // One raw IRC line through the main window's connection (queued until the login).
    std::function<void(const QString& Line)> SendIRC;
    // A new user list control placed in `parent` (a child widget, deleted with it).
    std::function<UserListControl*(QWidget* parent)> createUserList;
    // The send-file dialog (SendData): to a target (a peer's nick, or empty: the member types
    // one) with a file (a full path, or empty); autoSend sends at once, resolve waits for the
    // peer's address (after "WIP" went to him). The users menu's "Send a file" sends "WIP"
    // first, then calls this with (nick, "", false, true).
    std::function<void(const QString& Target, const QString& File, bool autoSend, bool resolve)>
        SendFile;
    // Shows the send-file dialog as it is (the open-windows list's send-files label).
    std::function<void()> showSendFileDialog;

    // Runs a service when it is there.
    template <typename Service, typename... Args>
    static void run(const Service& service, Args&&... args) {
        if (service)
            service(std::forward<Args>(args)...);
    }
};

} // namespace telvora
