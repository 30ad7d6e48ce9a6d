#include "messenger/mail/FileReceiver.h"

#include <cerrno>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/mail/TransferNotice.h"

namespace telvora {

namespace P = FileTransferProtocol;
using platform::ui::PromptIcon;

namespace {

// The longest name a file system takes, in bytes of UTF-8.
constexpr qsizetype MaxNameBytes = 255;
// A longer "extension" is part of the name: no program looks for a type that long.
constexpr qsizetype MaxExtensionLength = 16;
// The longest nick shown in an offer.
constexpr int MaxNickLength = 64;
// Partial files: the prefix, six letters or digits of the temporary file's template, the suffix.
const QLatin1String PartialPrefix(".receiving-");
const QLatin1String PartialSuffix(".part");
constexpr int PartialRandomLength = 6;

QString offerWords(const QString& nick, const QString& address, qint32 count) {
    return QStringLiteral("User ") + nick + QStringLiteral(" (") + address +
           QStringLiteral(") is sending you ") + QString::number(count) +
           QStringLiteral(" file(s). If you want to receive them, click on the accept button, or "
                          "else, click on the abort button to cancel the reception. You can "
                          "press any time the abort button, to stop the reception.");
}

// What a peer calls itself, as plain printable text of bounded length.
QString shownNick(const QString& nick) {
    QString shown;
    for (const QChar c : nick) {
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            shown += c;
    }
    return shown.left(MaxNickLength).trimmed();
}

// `name` with `insert` put before its extension, its stem cut between two characters so that
// the whole takes at most MaxNameBytes bytes of UTF-8.
QString fittedName(const QString& name, const QString& insert = {}) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension =
        dot > 0 && name.size() - dot <= MaxExtensionLength ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    const qsizetype room = MaxNameBytes - (insert + extension).toUtf8().size();
    qsizetype keep = stem.size();
    if (stem.toUtf8().size() > room) {
        // Whole characters only, a letter with its accents included.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, stem);
        qsizetype bytes = 0;
        keep = 0;
        for (qsizetype next = characters.toNextBoundary(); next > 0;
             next = characters.toNextBoundary()) {
            bytes += QStringView(stem).mid(keep, next - keep).toUtf8().size();
            if (bytes > room)
                break;
            keep = next;
        }
    }
    return stem.left(keep) + insert + extension;
}

// "name (2).ext", "name (3).ext", ...
QString numberedName(const QString& name, int number) {
    return fittedName(name, QStringLiteral(" (%1)").arg(number));
}

// Gives the file `from` the name `to` unless something has that name already: 0, or the system's
// error number (EEXIST when the name is taken).
int renameNoReplace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const int renamed =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (renamed == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that kind of rename: a new link never replaces anything either.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

// The listening socket: each accepted connection's descriptor goes to `take`, for a TcpStream.
class Listener : public QTcpServer {
public:
    Listener(QObject* parent, std::function<void(qintptr)> take)
        : QTcpServer(parent), m_take(std::move(take)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_take(descriptor); }

private:
    std::function<void(qintptr)> m_take;
};

bool taken(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Gives the file `from` the first free one of `name`, "name (2)", ... in `folder`: the name it
// took, or empty with the system's error number in `error`. Only a taken name makes the next one
// worth a try; any other failure would fail for them all.
QString takeFreeName(const QString& from, const QString& folder, const QString& name, int& error) {
    error = EEXIST;
    for (int number = 1; number < 10000; ++number) {
        const QString candidate = number == 1 ? name : numberedName(name, number);
        if (taken(folder + candidate))
            continue;
        error = renameNoReplace(from, folder + candidate);
        if (error == 0)
            return candidate;
        if (error != EEXIST)
            break;
    }
    return {};
}

// Removes the partial file `name` in the folder `dir` when it is a plain file of ours that no
// receiver holds (a receiver locks its partial file for as long as it writes it).
void removeIfStale(int dir, const QByteArray& name) {
    // Never through a link, and never waiting on a pipe that took the name.
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlinkat(dir, name.constData(), 0);
    ::close(fd);
}

} // namespace

FileReceiver::FileReceiver(MessengerContext& context, QObject* parent)
    : QObject(parent), m_context(context),
      m_server(new Listener(
          this, [this](qintptr descriptor) { Winsock1_ConnectionRequest(descriptor); })),
      m_link(context, *this) {
    const struct {
        QTimer* timer;
        int ms;
        bool single;
        void (FileReceiver::*handler)();
    } timers[] = {
        {&m_timer3, AbortCloseMs, true, &FileReceiver::Timer3_Timer},
        {&m_timer4, OfferWaitMs, true, &FileReceiver::Timer4_Timer},
        {&m_timer5, ListenCheckMs, false, &FileReceiver::Timer5_Timer},
        {&m_closeWait, PeerCloseWaitMs, true, &FileReceiver::relisten},
    };
    for (const auto& t : timers) {
        t.timer->setInterval(m_link.scaled(t.ms));
        t.timer->setSingleShot(t.single);
        connect(t.timer, &QTimer::timeout, this, t.handler);
    }
}

FileReceiver::~FileReceiver() {
    unload();
}

bool FileReceiver::isListening() const {
    return m_server->isListening();
}

quint16 FileReceiver::serverPort() const {
    return m_server->serverPort();
}

QString FileReceiver::partialPath() const {
    return m_file ? m_file->fileName() : QString();
}

void FileReceiver::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool FileReceiver::isPartialName(const QString& name) {
    if (name.size() != PartialPrefix.size() + PartialRandomLength + PartialSuffix.size() ||
        !name.startsWith(PartialPrefix) || !name.endsWith(PartialSuffix))
        return false;
    for (const QChar c : QStringView(name).mid(PartialPrefix.size(), PartialRandomLength)) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

QString FileReceiver::safeName(const QString& announced) {
    qsizetype cut = -1;
    for (const QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = qMax(cut, announced.lastIndexOf(separator));
    QString name = announced.mid(cut + 1);
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format)
            return fallbackName();
    }
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fallbackName();
    // Names of this kind are the partial files': the next load would remove a file stored so.
    if (name.startsWith(PartialPrefix, Qt::CaseInsensitive))
        name.remove(0, 1);
    return fittedName(name);
}

void FileReceiver::Form_Load() {
    removeStalePartials();
    m_timer5.start();
    relisten();
}

void FileReceiver::removeStalePartials() {
    const QString folder = m_context.path(QStringLiteral("Received"));
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    const QStringList names =
        QDir(folder).entryList({PartialPrefix + QStringLiteral("*") + PartialSuffix},
                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (isPartialName(name))
            removeIfStale(dir, QFile::encodeName(name));
    }
    ::close(dir);
}

void FileReceiver::unload() {
    m_link.stopWatchdog();
    m_timer3.stop();
    m_timer4.stop();
    m_timer5.stop();
    m_closeWait.stop();
    DeletePartialFile();
    m_link.close();
    m_server->close();
    m_receiving = false;
    setState(State::Stopped);
}

void FileReceiver::relisten() {
    // Nothing that was due for the connection before may end the next one.
    m_closeWait.stop();
    m_link.stopWatchdog();
    m_timer3.stop();
    m_timer4.stop();
    m_server->close();
    m_link.dropArrived();
    const QString local = P::bindAddress(m_context.settings());
    const QHostAddress address =
        local.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(local);
    const quint16 port = P::port(m_context.settings());
    // Listening before the connection goes: a sender that sees it go may connect again at once.
    const bool listening = m_server->listen(address, port);
    m_link.close();
    setState(listening ? State::Listening : State::Stopped);
    if (listening)
        m_listenFailTold = false;
    else
        listenFailed((local.isEmpty() ? QStringLiteral("every address of this machine")
                                      : QStringLiteral("the address ") + local) +
                     QStringLiteral(", port ") + QString::number(port));
    if (m_display.visible) {
        m_display.visible = false;
        m_display.topMost = false;
        changed();
    }
}

void FileReceiver::Winsock1_ConnectionRequest(qintptr descriptor) {
    if (!m_link.adopt(descriptor))
        return;
    // One connection at a time: while it lasts nobody else gets in. What was due for the one
    // before (its close after an abort or a cancel) is not for this one.
    m_server->close();
    m_timer3.stop();
    m_closeWait.stop();
    m_receiving = false;
    m_accepted = false;
    m_timer4.start();
    setState(State::AwaitingOffer);
}

void FileReceiver::garbageArrived() {
    failTransfer(QStringLiteral("The sender sent data that is not a transfer frame."));
}

void FileReceiver::handleFrame(const FileTransferFrame& frame) {
    switch (frame.letter) {
    case 'C':
        if (m_state == State::AwaitingOffer)
            offer(frame.argument);
        break;
    case 'S':
        // Nothing is written before the member said yes.
        if (m_state != State::Accepted)
            break;
        if (const auto file = P::parseFileStart(frame.argument)) {
            if (m_filesDone >= m_fileCount)
                failTransfer(QStringLiteral("The sender announced more files than it offered."));
            else
                StartRCV(*file);
        } else {
            failTransfer(QStringLiteral("The sender announced a file without a valid size "
                                        "(at most 2,147,483,646 bytes) and name."));
        }
        break;
    case 'D':
        if (m_state == State::Accepted && m_file)
            StackData(frame.argument);
        break;
    case 'X':
        if (m_state == State::AwaitingOffer || m_state == State::Offered ||
            m_state == State::Accepted) {
            // A sender already gone has been seen to go (the connection's end, listening again):
            // no close is waited for then, or it would end the next sender's connection.
            const bool answered = m_link.send(P::frame('O'));
            DeletePartialFile();
            m_link.stopWatchdog();
            m_timer3.stop();
            m_receiving = false;
            m_display.visible = false;
            m_display.topMost = false;
            changed();
            // The sender closes now; one that does not is closed on after a while.
            if (answered) {
                setState(State::Cancelled);
                m_closeWait.start();
            }
            report(QStringLiteral("File transfering canceled by remote user!"),
                   QStringLiteral("File transfer"), false);
        }
        break;
    default:
        break;
    }
}

void FileReceiver::offer(const QByteArray& argument) {
    const auto offered = P::parseOffer(argument);
    if (!offered) {
        failTransfer(QStringLiteral("The sender's offer is malformed."));
        return;
    }
    m_timer4.stop();
    QString nick = shownNick(offered->nick);
    if (nick.isEmpty())
        nick = QStringLiteral("?");
    m_fileCount = offered->count;
    m_filesDone = 0;
    m_receiving = true;
    m_display.offerShown = true;
    m_display.offerText = offerWords(nick, m_link.peerAddress().toString(), m_fileCount);
    m_display.visible = true;
    m_display.topMost = true;
    m_display.filesMax = m_fileCount;
    m_display.filesValue = 0;
    m_display.abortEnabled = true;
    m_display.acceptEnabled = true;
    m_display.fileName = QStringLiteral("-");
    m_display.action = QStringLiteral("-");
    m_display.bytesValue = 0;
    setState(State::Offered);
    changed();
}

void FileReceiver::Command2_Click() {
    if (m_state != State::Offered)
        return;
    m_display.offerShown = false;
    m_display.topMost = false;
    changed();
    m_accepted = true;
    setState(State::Accepted);
    m_link.send(P::frame('W'));
}

void FileReceiver::Command1_Click() {
    m_display.abortEnabled = false;
    m_display.acceptEnabled = false;
    m_link.stopWatchdog();
    if (!m_link.isOpen()) {
        // Nothing to close later: a close timer would only end the next connection.
        m_display.visible = false;
        m_display.topMost = false;
        changed();
        return;
    }
    changed();
    m_timer3.start();
    setState(State::Aborting);
    m_link.send(P::frame('X'));
}

void FileReceiver::StartRCV(const P::FileStart& announced) {
    DeletePartialFile();
    m_fileSize = announced.size;
    m_nextPosition = 1;
    m_fileName = safeName(announced.name);
    const QString folder = m_context.path(QStringLiteral("Received"));
    // A hidden partial file of our own making (created new, never through a link); it takes
    // its final name when complete.
    auto file = std::make_unique<QTemporaryFile>(modBasicIO::FixPath(folder) + PartialPrefix +
                                                 QString(PartialRandomLength, QLatin1Char('X')) +
                                                 PartialSuffix);
    file->setAutoRemove(false);
    if (!QFileInfo(folder).isDir() || !file->open()) {
        failTransfer(QStringLiteral("Cannot create the file in ") +
                     QDir::toNativeSeparators(folder) + QStringLiteral(": ") + file->errorString());
        return;
    }
    // Named now rather than when complete (Qt leaves a new temporary file without a name until
    // it is asked for one), so whenever the messenger dies, what it leaves is found by its name at
    // the next load; locked, so no other receiver takes it for left behind meanwhile.
    file->fileName();
    ::flock(file->handle(), LOCK_EX | LOCK_NB);
    m_file = std::move(file);
    m_display.filesValue = m_filesDone;
    m_display.bytesMax = int(qMin<qint64>(m_fileSize + 1, 0x7fffffff));
    m_display.bytesValue = 0;
    m_display.fileName = m_fileName;
    m_display.action = QStringLiteral("Initializing...");
    changed();
    m_link.send(P::request(1));
}

void FileReceiver::StackData(const QByteArray& data) {
    const qint64 remaining = m_fileSize - m_nextPosition + 1;
    if (data.isEmpty() && remaining > 0) {
        // Asking again for the same block would go round for ever.
        failTransfer(QStringLiteral("The sender sent an empty block while bytes remained."));
        return;
    }
    const qint64 take = qMin<qint64>(data.size(), qMax<qint64>(remaining, 0));
    if (take > 0 && m_file->write(data.constData(), take) != take) {
        failTransfer(QStringLiteral("Cannot write the received file: ") + m_file->errorString());
        return;
    }
    m_nextPosition += data.size();
    m_display.bytesValue = m_nextPosition <= m_fileSize ? int(m_nextPosition) : m_display.bytesMax;
    m_display.action = QStringLiteral("Receiving...");
    m_link.countBytes(data.size());
    changed();
    if (m_nextPosition <= m_fileSize) {
        m_link.send(P::request(m_nextPosition));
        return;
    }
    if (!m_link.send(P::frame('F')) || !Finalize())
        return;
    ++m_filesDone;
    m_display.filesValue = m_filesDone;
    changed();
    if (m_filesDone >= m_fileCount) {
        m_receiving = false;
        m_link.stopWatchdog();
        m_link.send(P::frame('A'));
        // The sender closes on A; one that does not is closed on after a while.
        if (m_link.isOpen()) {
            setState(State::Finishing);
            m_closeWait.start();
        }
    }
}

bool FileReceiver::Finalize() {
    m_display.action = QStringLiteral("Finished");
    changed();
    std::unique_ptr<QTemporaryFile> file = std::move(m_file);
    const QString partial = file->fileName();
    if (!file->flush()) {
        file->remove();
        failTransfer(QStringLiteral("Cannot write the received file: ") + file->errorString());
        return false;
    }
    file->close();
    // A free name: nothing that is there already (a file, a link) is replaced.
    const QString folder = modBasicIO::FixPath(QFileInfo(partial).path());
    const auto permit = [&](const QString& name) {
        QFile::setPermissions(folder + name, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadGroup | QFile::ReadOther);
    };
    int error = 0;
    const QString name = takeFreeName(partial, folder, m_fileName, error);
    if (!name.isEmpty()) {
        permit(name);
        m_stored << name;
        return true;
    }
    const QString why =
        error == EEXIST ? QStringLiteral("every free name is taken") : qt_error_string(error);
    // The complete file is kept under a plain name: under the partial file's name the next load
    // would take it for left behind.
    int keepError = 0;
    const QString kept = takeFreeName(partial, folder, fallbackName(), keepError);
    if (!kept.isEmpty())
        permit(kept);
    failTransfer(QStringLiteral("Cannot store the received file as %1: %2. It was kept as %3.")
                     .arg(m_fileName, why,
                          QDir::toNativeSeparators(kept.isEmpty() ? partial : folder + kept)));
    return false;
}

void FileReceiver::DeletePartialFile() {
    if (!m_file)
        return;
    std::unique_ptr<QTemporaryFile> file = std::move(m_file);
    file->close();
    file->remove();
}

void FileReceiver::failTransfer(const QString& description) {
    m_link.stopWatchdog();
    m_timer3.stop();
    m_link.sendIfConnected(P::frame('X'));
    DeletePartialFile();
    m_receiving = false;
    m_display.visible = false;
    m_display.topMost = false;
    m_display.offerShown = false;
    m_display.action = description;
    changed();
    relisten();
    report(QStringLiteral("Error transfering file!\r\n") + description, QStringLiteral("Error"),
           true);
}

void FileReceiver::Winsock1_Close() {
    if (!m_link.isOpen())
        return;
    m_link.stopWatchdog();
    const bool wasReceiving = m_receiving && m_state != State::Aborting;
    m_receiving = false;
    DeletePartialFile();
    if (wasReceiving) {
        m_display.visible = false;
        m_display.topMost = false;
        changed();
    }
    relisten();
    if (wasReceiving)
        report(QStringLiteral("Disconnected from remote machine!"), QStringLiteral("Error"), true);
}

void FileReceiver::Winsock1_Error() {
    if (!m_link.isOpen())
        return;
    const QString description = m_link.errorString();
    m_link.stopWatchdog();
    m_receiving = false;
    DeletePartialFile();
    relisten();
    report(QStringLiteral("Error transfering file!\r\n") + description, QStringLiteral("Error"),
           true);
}

void FileReceiver::Timer1_Timer() {
    // The partial file goes too: a transfer that stopped half-way leaves nothing behind.
    DeletePartialFile();
    m_receiving = false;
    m_display.action = QStringLiteral("Finished");
    m_display.bytesValue = 0;
    m_display.visible = false;
    m_display.topMost = false;
    changed();
    relisten();
    report(QStringLiteral("Remote computer did not respond on messages! It might be unavailable, "
                          "or your connection is too slow to send data!"),
           QStringLiteral("Error"), true);
}

void FileReceiver::speedMeasured(const QString& speed) {
    m_display.speed = speed;
    changed();
}

void FileReceiver::Timer3_Timer() {
    m_receiving = false;
    DeletePartialFile();
    m_display.visible = false;
    m_display.topMost = false;
    m_display.offerShown = false;
    changed();
    relisten();
}

void FileReceiver::Timer4_Timer() {
    m_receiving = false;
    m_link.sendIfConnected(P::frame('X'));
    relisten();
}

void FileReceiver::Timer5_Timer() {
    if (!m_link.isOpen() && !m_server->isListening())
        relisten();
}

void FileReceiver::report(const QString& text, const QString& title, bool critical) {
    if (!m_accepted) {
        m_display.action = QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "));
        changed();
        TransferNotice::note(m_display.action);
        return;
    }
    QTimer::singleShot(0, this, [text, title, critical] {
        TransferNotice::box(text, title, critical ? PromptIcon::Critical : PromptIcon::Warning);
    });
}

void FileReceiver::listenFailed(const QString& where) {
    if (m_listenFailTold)
        return;
    m_listenFailTold = true;
    const QString text =
        QStringLiteral("Files sent to you cannot arrive: the file transfer cannot listen on %1 "
                       "(%2). It tries again every %3 seconds.")
            .arg(where, m_server->errorString())
            .arg(ListenCheckMs / 1000);
    QTimer::singleShot(0, this, [self = QPointer<FileReceiver>(this), text] {
        // Told while another transfer box was open it went to standard error: the next check
        // tries again.
        if (!TransferNotice::box(text, QStringLiteral("File transfer"), PromptIcon::Warning) &&
            self)
            self->m_listenFailTold = false;
    });
}

} // namespace telvora
