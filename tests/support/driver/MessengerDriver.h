#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace platform {
class Hub;
}

namespace telvora {
class Connect;
class MessengerContext;
class frmPM;
class plg_Encrypt;
} // namespace telvora

namespace testsupport {

// One messenger as the host starts it (entry object, hub, menu request, start routine, main
// window, private windows with their add-ons), driven by text commands, one at a time:
//   open NICK KEY   open the private window to NICK, type KEY into its encryption add-on and
//                   switch encryption on
//   say TEXT        type TEXT into that window and press Enter
//   act TEXT        the same as an action (Ctrl+Enter)
//   await TEXT      wait until that window shows TEXT
//   show            print every line the window shows ("line: ...")
//   ctcp NICK TEXT  send TEXT to NICK as a CTCP through the main window's connection (the way
//                   the messenger speaks to the service bot)
//   set SECTION KEY VALUE   write a messenger setting (VALUE may hold blanks or be empty)
//   get SECTION KEY         print its value ("value: ...")
//   await-setting SECTION KEY VALUE   wait until the setting reads VALUE
//   mailtick [N]    run N ticks (default 1) of the main window's mail timer
//   sendmail FILE   queue an outgoing mail file of Mail/ ("o1.tqm"), as the compose window does
//   files DIR       print the files of DIR in the messenger's folder, by name
//                   ("file: NAME SIZE SHA256")
//   await-file PATH / await-nofile PATH   wait until PATH (in the messenger's folder) exists /
//                   is gone; PATH may not leave that folder
//   await-popup TEXT  wait until a popup whose caption or text holds TEXT was asked for
//   click-popup KEY the host's answer to a click on a popup with that key
//   announce CATEGORY HOURS TEXT   post through the announcement editor ("\n" in TEXT for a
//                   line break); when the editor shortens the hours ("shortened: H"), Post again
//   announcements [HOURS]   print the announcements window's rows ("ann: FROM|EXPIRES|MESSAGE")
//                   and the main window's view ("annview: POSTER LINE|MESSAGE"); with HOURS,
//                   press "Clear Expired" with the window's clock that many hours ahead first
//   sendfile NICK PATHS  the users menu's "Send a file": "WIP" to NICK, the send dialog waiting
//                   for his address ("target: ADDRESS" once it came), the files (full paths
//                   joined by "|") added, Send
//   await-sent      wait until the sending window finished and closed (fails with its action
//                   when the attempt ended otherwise)
//   await-cancelled wait until the sending window shows the receiver's cancel
//   retry           the sending window's Retry
//   await-offer     wait until the receiving window shows an offer ("offer: TEXT")
//   accept / decline  the receiving window's Accept / Abort
//   await-listening wait until the receiver listens (again)
//   quit            shut the messenger down as the host does and end
//   and the offline mail windows' commands of MailWindowCommands (compose, mailpanel, ...).
// Each command is answered with "ok COMMAND" or "fail COMMAND reason". After start-up it says
// "ready" once logged in. Every prompt the messenger raises is printed ("prompt: ...") and
// answered with its safe choice; every popup the messenger asks the host for is printed
// ("popup: CAPTION: TEXT" and, for a clickable one, " [key KEY]"). Every wait has a bound.
class MessengerDriver : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString host;
        quint16 port = 0;
        QString nick;
        // The messenger's timers run at this multiple of their length.
        double timerScale = 1.0;
        // The IRC control's watch over a silent link runs at this multiple of its bounds.
        double linkCheckScale = 1.0;
        // Bound of every wait.
        int waitMs = 20000;
        // The peer address lookup service's port (0: the messenger's default).
        quint16 lookupPort = 0;
        // The file receiver's port and the local address transfers bind to (empty: a free port
        // on 127.0.0.1).
        QString transferPort;
        QString bindAddress;
    };

    MessengerDriver(const Options& options, std::function<void(const QString&)> say,
                    QObject* parent = nullptr);
    ~MessengerDriver() override;

    void start();
    // Queues one command line; commands run in order, each after the one before has ended.
    void command(const QString& line);

Q_SIGNALS:
    void finished(int exitCode);

private:
    void next();
    void done(const QString& verb, const QString& failure = {});
    void run(const QString& line);
    void open(const QString& args);
    void type(const QString& text, bool action);
    void show();
    // Offline mail: writes an outgoing mail as the compose window does and queues it.
    void mail(const QString& args);
    void announce(const QString& args);
    void announcements(const QString& args);
    void quit();
    void ctcp(const QString& args);
    void setting(const QString& verb, const QString& args);
    void mailTick(const QString& args);
    void files(const QString& args);
    void awaitFile(const QString& verb, const QString& args);
    void popupShown(const QVariant& parameters);
    void sendFile(const QString& args);
    void transferCommand(const QString& verb);
    // PATH inside the messenger's folder; empty when it would leave it.
    QString messengerPath(const QString& relative) const;
    // Polls `ready` until true or the bound, then calls `then` with the outcome.
    void waitFor(std::function<bool()> ready, std::function<void(bool)> then);

    telvora::frmPM* window() const;
    telvora::plg_Encrypt* addon() const;

    Options m_options;
    std::function<void(const QString&)> m_say;
    std::shared_ptr<telvora::MessengerContext> m_context;
    std::unique_ptr<telvora::Connect> m_entry;
    platform::Hub* m_core = nullptr;
    QString m_partner;
    QStringList m_popups;
    QStringList m_queue;
    bool m_busy = true;
    bool m_quitting = false;
    QTimer m_poll;
};

} // namespace testsupport
