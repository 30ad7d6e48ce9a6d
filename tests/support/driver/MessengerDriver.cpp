/*
 * Runs one messenger inside a test process the way the host would, and drives it with text
 * commands. start builds the context and its settings, creates the host's hub and the entry
 * object, sends the menu request and waits for login; after that, command queues lines that next
 * hands one at a time to run, which dispatches on the first word. Every handler ends through done,
 * either directly or from the callback of waitFor, which polls a condition on the shared timer
 * m_poll until it holds or the bound runs out. Windows are looked up afresh through the context on
 * each use rather than kept.
 */
#include "tests/support/driver/MessengerDriver.h"
#include "tests/support/driver/MailWindowCommands.h"
#include "tests/support/HeapInUse.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTest>

#include "messenger/main/MessengerWindows.h"
#include "messenger/chat/Container.h"
#include "messenger/chat/IRCWin.h"
#include "messenger/chat/frmPM.h"
#include "messenger/core/modWinManager.h"
#include "messenger/chat/plg_Encrypt.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modMailManager.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/frmAnnounce.h"
#include "messenger/mail/frmAnnouncements.h"
#include "messenger/main/Connect.h"
#include "messenger/mail/FileTransferProtocol.h"
#include "messenger/mail/frmReceiveFile.h"
#include "messenger/mail/frmSendFile.h"
#include "messenger/mail/frmTransferStatus.h"
#include "messenger/main/PeerAddressLookup.h"
#include "messenger/main/TrafficRouter.h"
#include "messenger/main/Form1.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/SettingsStore.h"
#include "messenger/core/modMailManager.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubMessage.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/RichTextBox.h"

namespace testsupport {

namespace hub = platform::hub;
using namespace telvora;

namespace {

// Address given to the entry object's own hub, and the recipient of click-popup broadcasts, so the
// host's answers reach the messenger.
constexpr qint32 PluginId = 0;

} // namespace

MessengerDriver::MessengerDriver(const Options& options, std::function<void(const QString&)> say,
                                 QObject* parent)
    : QObject(parent), m_options(options), m_say(std::move(say)) {
    // Every wait polls at this pace, so a bound of 20000 ms means at most about 2000 checks of the
    // condition.
    m_poll.setInterval(10);
}

MessengerDriver::~MessengerDriver() {
    // Stopped first so a pending wait cannot call back into a half-destroyed driver.
    m_poll.stop();
    // Private windows are unloaded while the context they need still exists.
    if (m_context)
        frmPM::unloadAll(*m_context);
    // The entry object is released here in the body, before the driver's remaining members and its
    // QObject children are torn down.
    m_entry.reset();
}

void MessengerDriver::start() {
    m_context = std::make_shared<MessengerContext>();
    // Set before anything starts so that every messenger timer created afterwards runs at the
    // scaled length.
    m_context->setTimerScale(m_options.timerScale);
    // The member's settings, as the settings page keeps them.
    ServerList list;
    // A single server entry whose host and port come from the options; the list is saved so the
    // messenger reads it back as if the settings page had written it.
    ServerEntry entry;
    entry.Host = m_options.host;
    entry.Port = m_options.port;
    entry.SysChannel = QStringLiteral("#corvane");
    list.entries = {entry};
    list.save(m_context->settings());
    m_context->settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Nickname"),
                                       m_options.nick);
    // Without a port of its own the receiver takes a free one on loopback: several messengers
    // run on one test machine, and the transfer's own port may be taken there.
    m_context->settings().WriteSetting(QStringLiteral("Settings"), FileTransferProtocol::portKey(),
                                       m_options.transferPort.isEmpty() ? QStringLiteral("0")
                                                                        : m_options.transferPort);
    // Transfers bind to loopback unless an address is given, which keeps several test messengers
    // on one machine apart.
    m_context->settings().WriteSetting(
        QStringLiteral("Settings"), FileTransferProtocol::bindAddressKey(),
        m_options.bindAddress.isEmpty() ? QStringLiteral("127.0.0.1") : m_options.bindAddress);

    // The host's part: a hub of its own, the entry object with a new hub and its index, then
    // the menu request that starts the messenger.
    m_core = new platform::Hub(this);
    m_core->setAddress(hub::HubAddressCore);
    // Only popup requests are picked out of the host hub's broadcasts; every other message is
    // ignored here.
    connect(m_core, &platform::Hub::MessageBroadcasted, this, [this](platform::HubMessage& m) {
        if (m.MsgID == hub::HubPopupShow)
            popupShown(m.Parameters);
    });
    // The entry object shares the context, and its hub is parented to it, so the hub goes away
    // together with the entry.
    m_entry = std::make_unique<Connect>(m_context);
    auto* own = new platform::Hub(m_entry.get());
    own->setAddress(PluginId);
    m_entry->Init(own, PluginId);
    // This request is what starts the messenger; the main window may exist right after it returns.
    m_core->broadcast(hub::HubMenuRequest, hub::HubAddressCore, hub::HubAddressAll,
                      QStringLiteral("Core"));
    // Applied only if the main window already exists at this point; otherwise the link check keeps
    // its default scale.
    if (Form1* main = telvora::mainWindow(*m_context))
        main->IRCServ1().setLinkCheckScale(m_options.linkCheckScale);

    waitFor(
        [this] {
            // Login counts as the main window's IRC control reporting LogedIn; until then, or when
            // the window is missing, the wait keeps polling.
            Form1* main = telvora::mainWindow(*m_context);
            return main && main->IRCServ1().LogedIn;
        },
        [this](bool loggedIn) {
            // A failed login ends the driver with exit code 1 and leaves m_busy true, so queued
            // commands never run.
            if (!loggedIn) {
                m_say(QStringLiteral("fail login"));
                Q_EMIT finished(1);
                return;
            }
            // Zero keeps the messenger's default lookup port.
            if (m_options.lookupPort != 0)
                telvora::mainWindow(*m_context)->traffic().lookup().setLookupPort(
                    m_options.lookupPort);
            m_say(QStringLiteral("ready"));
            // m_busy starts out true, so commands queued during start-up only begin here, once
            // logged in.
            m_busy = false;
            next();
        });
}

void MessengerDriver::command(const QString& line) {
    // Lines are run strictly in arrival order; next does nothing while a command is still running.
    m_queue << line;
    next();
}

void MessengerDriver::next() {
    // Nothing more runs once quit has begun, even if lines are still queued.
    if (m_busy || m_quitting || m_queue.isEmpty())
        return;
    m_busy = true;
    run(m_queue.takeFirst());
}

void MessengerDriver::done(const QString& verb, const QString& failure) {
    // An empty failure means success, e.g. "ok show"; otherwise the reason follows the verb, as in
    // "fail open needs a nick and a key".
    m_say(failure.isEmpty() ? QStringLiteral("ok ") + verb
                            : QStringLiteral("fail ") + verb + QLatin1Char(' ') + failure);
    // Cleared before the next command is scheduled so that next will accept it.
    m_busy = false;
    // Not nested in the command that just ended.
    QTimer::singleShot(0, this, [this] { next(); });
}

void MessengerDriver::run(const QString& line) {
    // The verb is the first blank-separated word and args the remainder with its blanks kept, e.g.
    // "say hi there" gives "say" and "hi there".
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString args = line.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("open")) {
        open(args);
    } else if (verb == QLatin1String("say") || verb == QLatin1String("act")) {
        // say and act need the private window opened by an earlier open command.
        if (!window())
            return done(verb, QStringLiteral("no window"));
        type(args, verb == QLatin1String("act"));
        done(verb);
    } else if (verb == QLatin1String("await")) {
        waitFor(
            [this, args] {
                // The window may not exist yet; the wait then keeps polling until it appears and
                // shows the text.
                const frmPM* w = window();
                return w && w->IRCWin1()->view()->toPlainText().contains(args);
            },
            [this](bool seen) {
                done(QStringLiteral("await"), seen ? QString() : QStringLiteral("not shown"));
            });
    } else if (verb == QLatin1String("show")) {
        show();
    } else if (verb == QLatin1String("mail")) {
        // mail <to> <subject>|<body, "\n" for a line break>
        mail(args);
    } else if (verb == QLatin1String("announce")) {
        // announce <category> <hours> <text, "\n" for a line break>
        announce(args);
    } else if (verb == QLatin1String("announcements")) {
        // announcements [<hours from now>]: lists them, after "Clear Expired" at that time
        announcements(args);
    } else if (verb == QLatin1String("mailcheck")) {
        // Checks the received mail at once, without waiting for the mail timer.
        m_context->mailManager().CheckRCVMail();
        done(verb);
    } else if (verb == QLatin1String("mailfolder")) {
        // Prints the absolute path of the messenger's Mail folder for the test to inspect.
        m_say(QStringLiteral("mailfolder: ") + m_context->path(QStringLiteral("Mail")));
        done(verb);
    } else if (verb == QLatin1String("quit")) {
        // quit ends the driver itself and never calls done, so nothing after it runs.
        quit();
    } else if (verb == QLatin1String("ctcp")) {
        ctcp(args);
    } else if (verb == QLatin1String("set") || verb == QLatin1String("get") ||
               verb == QLatin1String("await-setting")) {
        setting(verb, args);
    } else if (verb == QLatin1String("mailtick")) {
        mailTick(args);
    } else if (verb == QLatin1String("sendmail")) {
        // Only a bare name is accepted, so the file must lie directly in Mail/; "x/o1.tqm" or an
        // empty name fails.
        if (args.isEmpty() || args.contains(QLatin1Char('/')) || args.contains(QLatin1Char('\\')))
            return done(verb, QStringLiteral("needs a file name of Mail/"));
        // The name is handed on unchanged; the mail manager reads the file from Mail/.
        m_context->mailManager().SendMail(args);
        done(verb);
    } else if (verb == QLatin1String("files")) {
        files(args);
    } else if (verb == QLatin1String("await-file") || verb == QLatin1String("await-nofile")) {
        awaitFile(verb, args);
    } else if (verb == QLatin1String("await-popup")) {
        waitFor(
            [this, args] {
                // Matches popups recorded at any time since start-up, including ones raised before
                // this command; an empty text never matches, so it fails once the bound runs out.
                return !args.isEmpty() &&
                       std::any_of(m_popups.cbegin(), m_popups.cend(),
                                   [&args](const QString& p) { return p.contains(args); });
            },
            [this](bool seen) {
                done(QStringLiteral("await-popup"), seen ? QString() : QStringLiteral("no popup"));
            });
    } else if (verb == QLatin1String("sendfile")) {
        // sendfile waits for the peer's address before adding files, so it may finish long after
        // it began.
        sendFile(args);
    } else if (verb == QLatin1String("await-sent") || verb == QLatin1String("await-cancelled") ||
               verb == QLatin1String("retry") || verb == QLatin1String("await-offer") ||
               verb == QLatin1String("accept") || verb == QLatin1String("decline") ||
               verb == QLatin1String("await-listening")) {
        // All these verbs concern the send and receive windows and are told apart inside
        // transferCommand.
        transferCommand(verb);
    } else if (verb == QLatin1String("await-login") || verb == QLatin1String("await-logout")) {
        // The connection as the main window's IRC control sees it (a server that went and came).
        const bool wanted = verb == QLatin1String("await-login");
        // Either state is awaited as the main window sees it, so a link that dropped and came back
        // can be followed step by step.
        waitFor(
            [this, wanted] {
                const Form1* main = telvora::mainWindow(*m_context);
                return main && main->IRCServ1().LogedIn == wanted;
            },
            [this, verb](bool seen) { done(verb, seen ? QString() : QStringLiteral("not yet")); });
    } else if (verb == QLatin1String("heap")) {
        // Bytes allocated and not freed (the sanitizer's own count in a sanitized build).
        m_say(QStringLiteral("value: ") + QString::number(testsupport::heapInUse()));
        // The count is printed as a bare number, leaving any comparison to the test.
        done(verb);
    } else if (verb == QLatin1String("click-popup")) {
        // The host hands the key the plug-in gave back to it.
        m_core->broadcast(hub::HubPopupClick, hub::HubAddressCore, PluginId, QStringLiteral("Core"),
                          QVariant(args));
        // Ends at once; whatever the click causes has to be awaited by a later command.
        done(verb);
    } else if (MailWindowCommands::handles(verb)) {
        // run returns an empty string on success, which done reports as "ok".
        done(verb, MailWindowCommands::run(*m_context, verb, args, m_say));
    } else {
        done(verb, QStringLiteral("unknown command"));
    }
}

void MessengerDriver::open(const QString& args) {
    const QString verb = QStringLiteral("open");
    // The partner is stored even if the command fails, so later commands look up the window for
    // that nick.
    m_partner = args.section(QLatin1Char(' '), 0, 0);
    // The key is everything after the nick, so it may contain blanks.
    const QString key = args.section(QLatin1Char(' '), 1);
    if (m_partner.isEmpty() || key.isEmpty())
        return done(verb, QStringLiteral("needs a nick and a key"));
    // The users panel's way into a private window.
    m_context->winManager().StartPM(m_partner);
    // The add-on is searched for in the window that StartPM has just opened or found.
    plg_Encrypt* encrypt = addon();
    if (!encrypt)
        return done(verb, QStringLiteral("no encryption add-on"));
    auto* keyBox = encrypt->findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* toggle = encrypt->findChild<QLabel*>(QStringLiteral("Label1"));
    if (!keyBox || !toggle)
        return done(verb, QStringLiteral("add-on without its controls"));
    // Selecting everything first makes the insert replace any key already in the box.
    keyBox->setFocus();
    keyBox->selectAll();
    keyBox->insert(key);
    // The toggle is clicked only when encryption is off, so opening the same window again never
    // turns it off; the result is checked afterwards.
    if (!encrypt->isOn())
        QTest::mouseClick(toggle, Qt::LeftButton);
    done(verb, encrypt->isOn() ? QString() : QStringLiteral("encryption stayed off"));
}

void MessengerDriver::type(const QString& text, bool action) {
    // Callers check window() first; the text goes in at the box's cursor.
    QLineEdit* box = window()->Text1();
    box->setFocus();
    box->insert(text);
    // Return sends the line; with Ctrl held the line goes out as an action.
    QTest::keyClick(box, Qt::Key_Return, action ? Qt::ControlModifier : Qt::NoModifier);
}

void MessengerDriver::mail(const QString& args) {
    // "mail bob Hi there|a\nb" gives to "bob", subject "Hi there" and body "a\nb"; the body is
    // everything after the first '|', any further '|' included.
    const QString to = args.section(QLatin1Char(' '), 0, 0);
    const QString subject = args.section(QLatin1Char(' '), 1).section(QLatin1Char('|'), 0, 0);
    QString body = args.section(QLatin1Char('|'), 1);
    // The literal two characters backslash and n in the command become a CRLF line break in the
    // mail.
    body.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    modDeclerations& g = m_context->globals();
    // The counter is raised and saved before the file is written, so two mails in a row get
    // different names even if a write fails.
    g.SendMailID += 1;
    m_context->settings().WriteSetting(QStringLiteral("Information"), QStringLiteral("SendMailID"),
                                       QString::number(g.SendMailID));
    const QStringList chunks = MailFiles::encodeBody(body);
    const QString name = MailFiles::outgoingName(g.SendMailID);
    // The header carries the number of encoded body chunks, followed by the chunks themselves and
    // a closing empty line.
    QStringList lines{MailFiles::outgoingHeader(to, int(chunks.size()), false, subject, 0)};
    lines << chunks << QString();
    if (!TextCodec::writeLines(m_context->path(QStringLiteral("Mail/") + name), lines))
        return done(QStringLiteral("mail"), QStringLiteral("cannot write"));
    // Queued by file name, as the compose window does after saving.
    m_context->mailManager().SendMail(name);
    done(QStringLiteral("mail"));
}

void MessengerDriver::show() {
    if (const frmPM* w = window()) {
        // The view's text may use Unicode paragraph and line separators; both become '\n' so each
        // shown line is printed on its own, with empty lines left out.
        QString text = w->IRCWin1()->view()->toPlainText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            m_say(QStringLiteral("line: ") + line);
    }
    // With no open window nothing is printed, and show still succeeds.
    done(QStringLiteral("show"));
}

void MessengerDriver::announce(const QString& args) {
    const QString verb = QStringLiteral("announce");
    bool ok = false;
    // The category is the combo box index; non-numeric text fails. Hours stay as text, since they
    // are typed into the box as they are.
    const int category = args.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    const QString hours = args.section(QLatin1Char(' '), 1, 1);
    QString text = args.section(QLatin1Char(' '), 2);
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    Form1* main = telvora::mainWindow(*m_context);
    if (!ok || hours.isEmpty() || !main)
        return done(verb, QStringLiteral("needs a category, hours and a main window"));
    // The mail panel's link opens the editor; the member fills it and presses Post.
    MessengerServices::run(m_context->services().showAnnouncementEditor);
    // A guarded pointer, because pressing Post can delete the editor.
    QPointer<frmAnnounce> editor = main->findChild<frmAnnounce*>();
    if (!editor)
        return done(verb, QStringLiteral("no editor"));
    editor->Combo1()->setCurrentIndex(category);
    editor->Text2()->setText(hours);
    editor->Text1()->setPlainText(text);
    editor->Command1()->click();
    // Shortened to the category's limit: the dialog stays; Post again sends the shorter one.
    if (editor && editor->isVisible()) {
        m_say(QStringLiteral("shortened: ") + editor->Text2()->text());
        editor->Command1()->click();
    }
    // Runs pending deferred deletions so a closed editor is really gone and the guard reads null;
    // an editor still alive after that counts as failure.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    done(verb, editor ? QStringLiteral("the editor stayed open") : QString());
}

void MessengerDriver::announcements(const QString& args) {
    const QString verb = QStringLiteral("announcements");
    Form1* main = telvora::mainWindow(*m_context);
    frmAnnouncements* list = main ? main->findChild<frmAnnouncements*>() : nullptr;
    if (!list)
        return done(verb, QStringLiteral("no announcements window"));
    // Without hours the rows are listed as they stand, and Clear Expired is not pressed.
    if (!args.isEmpty()) {
        bool ok = false;
        const int hours = args.toInt(&ok);
        if (!ok)
            return done(verb, QStringLiteral("needs a number of hours"));
        // The clock is fixed at now plus the given hours; 48 moves it 172800 seconds ahead. The
        // multiplication is done in 64 bits so large counts do not overflow.
        const QDateTime later = QDateTime::currentDateTime().addSecs(qint64(hours) * 3600);
        list->clock = [later] { return later; };
        // Button 3 is the window's Clear Expired, which then judges expiry against the shifted
        // clock.
        list->Command(3)->click();
    }
    // Each row: poster|expires in|message; then the main window's view.
    for (int i = 0; i < list->ListView1()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->ListView1()->topLevelItem(i);
        QString message = item->text(3);
        // CRLF becomes a literal \n so that every announcement fits on one output line.
        message.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
        // Columns 0, 2 and 3 are printed: poster, expiry and message.
        m_say(QStringLiteral("ann: %1|%2|%3").arg(item->text(0), item->text(2), message));
    }
    const auto& view = m_context->services().announcementView;
    // The view is reached through the services hook; a missing hook or a missing label fails after
    // the rows have already been printed.
    QWidget* picAnn = view ? view() : nullptr;
    const QLabel* poster = picAnn ? picAnn->findChild<QLabel*>(QStringLiteral("Label17")) : nullptr;
    const QLabel* message = picAnn ? picAnn->findChild<QLabel*>(QStringLiteral("Label16")) : nullptr;
    if (!poster || !message)
        return done(verb, QStringLiteral("no announcement view"));
    QString shown = message->text();
    shown.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    m_say(QStringLiteral("annview: %1|%2").arg(poster->text(), shown));
    done(verb);
}

void MessengerDriver::ctcp(const QString& args) {
    const QString verb = QStringLiteral("ctcp");
    const QString nick = args.section(QLatin1Char(' '), 0, 0);
    const QString text = args.section(QLatin1Char(' '), 1);
    Form1* main = telvora::mainWindow(*m_context);
    if (!main)
        return done(verb, QStringLiteral("no main window"));
    // Both the nick and the text are needed; the text is everything after the nick, blanks
    // included.
    if (nick.isEmpty() || text.isEmpty())
        return done(verb, QStringLiteral("needs a nick and a text"));
    // Goes through the main window's live connection, so it needs to be logged in to reach the
    // peer.
    main->IRCServ1().SendText(nick, text, true);
    done(verb);
}

void MessengerDriver::setting(const QString& verb, const QString& args) {
    const QString section = args.section(QLatin1Char(' '), 0, 0);
    const QString key = args.section(QLatin1Char(' '), 1, 1);
    // The value is everything after the key, so "set Settings Nickname a b" writes "a b", and an
    // empty remainder writes an empty value.
    const QString value = args.section(QLatin1Char(' '), 2);
    if (section.isEmpty() || key.isEmpty())
        return done(verb, QStringLiteral("needs a section and a key"));
    SettingsStore& settings = m_context->settings();
    if (verb == QLatin1String("set")) {
        // The driver reports failure whenever the store's write reports failure.
        return done(verb, settings.WriteSetting(section, key, value) ? QString()
                                                                     : QStringLiteral("not saved"));
    }
    if (verb == QLatin1String("get")) {
        m_say(QStringLiteral("value: ") + settings.ReadSetting(section, key, QString()));
        return done(verb);
    }
    // Reads with an empty default, so awaiting an empty value also succeeds for a key that is
    // missing.
    waitFor([&settings, section, key,
             value] { return settings.ReadSetting(section, key, QString()) == value; },
            [this, verb, &settings, section, key](bool seen) {
                // On timeout, the reason carries the value read at that moment, e.g. "still 0".
                done(verb, seen ? QString()
                                : QStringLiteral("still ") +
                                      settings.ReadSetting(section, key, QString()));
            });
}

void MessengerDriver::mailTick(const QString& args) {
    const QString verb = QStringLiteral("mailtick");
    bool ok = true;
    // An empty count means one tick; "0", negative numbers and non-numbers fail.
    const int ticks = args.isEmpty() ? 1 : args.toInt(&ok);
    if (!ok || ticks < 1)
        return done(verb, QStringLiteral("needs a count of at least 1"));
    Form1* main = telvora::mainWindow(*m_context);
    if (!main)
        return done(verb, QStringLiteral("no main window"));
    // The timer's own signal, so the tick runs whatever the main window connected to it.
    for (int i = 0; i < ticks; ++i) {
        // Emits timeout synchronously N times, so each tick's handlers have finished before the
        // next begins and before done.
        if (!QMetaObject::invokeMethod(&main->tmMailRefresh(), "timeout", Qt::DirectConnection))
            return done(verb, QStringLiteral("the mail timer did not tick"));
    }
    done(verb);
}

QString MessengerDriver::messengerPath(const QString& relative) const {
    // The root comes from TELVORA_HOME and is cleaned; if it is unset, every path is refused.
    const QString root = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("TELVORA_HOME")));
    // Absolute paths are refused outright; relative ones are joined to the root and checked after
    // cleaning.
    if (root.isEmpty() || relative.isEmpty() || QDir::isAbsolutePath(relative))
        return {};
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
    // With the root /h/tv, "Mail" gives /h/tv/Mail and "." gives /h/tv, while "../x" cleans to
    // /h/x and is refused; the added '/' also keeps a sibling such as /h/tv2 out.
    return path == root || path.startsWith(root + QLatin1Char('/')) ? path : QString();
}

void MessengerDriver::files(const QString& args) {
    const QString verb = QStringLiteral("files");
    const QString folder = messengerPath(args);
    if (folder.isEmpty())
        return done(verb, QStringLiteral("not a folder of the messenger"));
    // Only plain files, sorted by name, so the listing is stable between runs; subfolders are not
    // entered.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        QFile f(entry.filePath());
        // A file that cannot be opened is listed with "-" in place of its hash.
        QByteArray sum = "-";
        if (f.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&f);
            sum = hash.result().toHex();
        }
        m_say(QStringLiteral("file: %1 %2 %3")
                  .arg(entry.fileName())
                  .arg(entry.size())
                  .arg(QString::fromLatin1(sum)));
    }
    done(verb);
}

void MessengerDriver::awaitFile(const QString& verb, const QString& args) {
    const QString path = messengerPath(args);
    if (path.isEmpty())
        return done(verb, QStringLiteral("not a file of the messenger"));
    // One routine serves both verbs: await-file waits for the path to exist, await-nofile for it
    // to be gone.
    const bool present = verb == QLatin1String("await-file");
    waitFor([path, present] { return QFileInfo::exists(path) == present; },
            [this, verb, present](bool seen) {
                // The reason names the opposite of what was awaited.
                done(verb, seen      ? QString()
                           : present ? QStringLiteral("not there")
                                     : QStringLiteral("still there"));
            });
}

void MessengerDriver::popupShown(const QVariant& parameters) {
    // Text, caption, sound, icon, key, background, clickable, sticky.
    QString line = platform::hubParam(parameters, 1).toString() + QStringLiteral(": ") +
                   platform::hubParam(parameters, 0).toString();
    // Only clickable popups show their key, which click-popup can then pass back.
    if (platform::hubParam(parameters, 6).toBool())
        line += QStringLiteral(" [key ") + platform::hubParam(parameters, 4).toString() +
                QLatin1Char(']');
    // Kept for the whole run so await-popup can match any earlier popup.
    m_popups << line;
    m_say(QStringLiteral("popup: ") + line);
}

void MessengerDriver::sendFile(const QString& args) {
    const QString verb = QStringLiteral("sendfile");
    const QString nick = args.section(QLatin1Char(' '), 0, 0);
    // Full paths are separated by '|', and empty pieces are dropped, so a trailing '|' is
    // harmless.
    const QStringList paths = args.section(QLatin1Char(' '), 1).split(QLatin1Char('|'),
                                                                      Qt::SkipEmptyParts);
    if (nick.isEmpty() || paths.isEmpty())
        return done(verb, QStringLiteral("needs a nick and files"));
    // As the users menu does it: the peer is asked for his address, the dialog waits for it.
    MessengerServices::run(m_context->services().SendPM, nick, QStringLiteral("WIP"), true);
    MessengerServices::run(m_context->services().SendFile, nick, QString(), false, true);
    // The dialog is taken from the context's slot and must be a frmSendFile.
    auto* dialog = qobject_cast<frmSendFile*>(m_context->sendFileSlot().data());
    if (!dialog)
        return done(verb, QStringLiteral("no send dialog"));
    QPointer<frmSendFile> guard(dialog);
    // The address box is enabled only once an address has come; the guard makes a closed dialog
    // read as not ready.
    waitFor([guard] { return guard && guard->Text1()->isEnabled(); },
            [this, verb, guard, paths](bool resolved) {
                if (!guard || !resolved || guard->Text1()->currentText().isEmpty())
                    return done(verb, QStringLiteral("no address came"));
                m_say(QStringLiteral("target: ") + guard->Text1()->currentText());
                QStringList pending = paths;
                // Each Add press takes the next path in order, and an empty string once all are
                // used.
                guard->chooseFile = [&pending] {
                    return pending.isEmpty() ? QString() : pending.takeFirst();
                };
                // One Add press per path, then Send; success means a transfer status window exists
                // afterwards.
                for (int i = 0; i < paths.size(); ++i)
                    guard->Command1_Click();
                guard->Command4_Click();
                done(verb, m_context->transferStatusSlot() ? QString()
                                                            : QStringLiteral("no transfer"));
            });
}

void MessengerDriver::transferCommand(const QString& verb) {
    // Both lookups read the context's slots afresh on every call, because the windows open and
    // close while transfers run.
    const auto status = [this] {
        return qobject_cast<frmTransferStatus*>(m_context->transferStatusSlot().data());
    };
    const auto receiver = [this] {
        return qobject_cast<frmReceiveFile*>(m_context->fileReceiverSlot().data());
    };
    if (verb == QLatin1String("retry") || verb == QLatin1String("accept") ||
        verb == QLatin1String("decline")) {
        if (verb == QLatin1String("retry")) {
            // Retry is pressed only while the status window offers it.
            if (!status() || !status()->Command2()->isEnabled())
                return done(verb, QStringLiteral("no retry offered"));
            status()->Command2()->click();
        } else {
            // Accept and decline need a receiver in the Offered state; accept presses Command2 and
            // decline presses Command1.
            if (!receiver() || receiver()->receiver().state() != FileReceiver::State::Offered)
                return done(verb, QStringLiteral("no offer shown"));
            (verb == QLatin1String("accept") ? receiver()->Command2() : receiver()->Command1())
                ->click();
        }
        return done(verb);
    }
    if (verb == QLatin1String("await-offer")) {
        return waitFor(
            [receiver] {
                // A receiver window that is absent keeps the wait going until it appears and shows
                // an offer.
                return receiver() && receiver()->receiver().state() == FileReceiver::State::Offered;
            },
            [this, verb, receiver](bool seen) {
                if (seen)
                    m_say(QStringLiteral("offer: ") + receiver()->receiver().display().offerText);
                done(verb, seen ? QString() : QStringLiteral("no offer"));
            });
    }
    if (verb == QLatin1String("await-listening")) {
        return waitFor([receiver] { return receiver() && receiver()->receiver().isListening(); },
                       [this, verb](bool seen) {
                           done(verb, seen ? QString() : QStringLiteral("not listening"));
                       });
    }
    if (verb == QLatin1String("await-cancelled")) {
        return waitFor(
            // As the member sees it: the window shows it and offers Retry.
            [status] {
                // Counted as cancelled only when the action reads "Canceled" and Retry is enabled,
                // both at once.
                return status() && status()->sender().display().action == "Canceled" &&
                       status()->Command2()->isEnabled();
            },
            [this, verb](bool seen) {
                done(verb, seen ? QString() : QStringLiteral("not cancelled"));
            });
    }
    // await-sent: the window closes itself once every file arrived; an attempt that ended
    // otherwise offers Retry.
    waitFor(
        [status] { return !status() || status()->sender().display().retryEnabled; },
        [this, verb, status](bool ended) {
            if (!ended)
                return done(verb, QStringLiteral("still sending"));
            // A closed window means every file went through; one still open reports its last
            // action as the reason.
            done(verb, status() ? QStringLiteral("ended: ") + status()->sender().display().action
                                : QString());
        });
}

void MessengerDriver::quit() {
    // Set first so that next ignores anything queued after quit.
    m_quitting = true;
    // Any wait still pending is dropped without its callback being called.
    m_poll.stop();
    // The host's shutdown: the messenger leaves the server and unloads its windows.
    m_core->broadcast(hub::HubShutdown, hub::HubAddressCore, hub::HubAddressAll,
                      QStringLiteral("Core"));
    frmPM::unloadAll(*m_context);
    m_say(QStringLiteral("ok quit"));
    Q_EMIT finished(0);
}

// A condition that already holds completes at once, in the caller's own stack; otherwise the timer
// polls it.
void MessengerDriver::waitFor(std::function<bool()> ready, std::function<void(bool)> then) {
    if (ready())
        return then(true);
    const QDeadlineTimer deadline(m_options.waitMs);
    // Drops any earlier wait's handler, so only one wait is live; this works because commands run
    // one at a time.
    m_poll.disconnect();
    connect(&m_poll, &QTimer::timeout, this, [this, ready, then, deadline] {
        const bool seen = ready();
        // The condition is checked once more when the bound runs out, so it still counts if it
        // became true at the last moment.
        if (!seen && !deadline.hasExpired())
            return;
        // Stopped and disconnected before then runs, so then may start a new wait of its own.
        m_poll.stop();
        m_poll.disconnect();
        then(seen);
    });
    m_poll.start();
}

frmPM* MessengerDriver::window() const {
    if (!m_context || m_partner.isEmpty())
        return nullptr;
    modWinManager& table = m_context->winManager();
    // The slot is looked up by the partner's nick each time; a negative slot, or a window of
    // another type, yields null.
    const int slot = table.findPM(m_partner);
    return slot < 0 ? nullptr : dynamic_cast<frmPM*>(table.PMWindows(slot));
}

plg_Encrypt* MessengerDriver::addon() const {
    const frmPM* w = window();
    if (!w)
        return nullptr;
    // The first plugin panel whose client is the encryption add-on is used; without one the result
    // is null.
    for (const Container* panel : w->plugins())
        if (auto* encrypt = qobject_cast<plg_Encrypt*>(panel->client()))
            return encrypt;
    return nullptr;
}

} // namespace testsupport
