/*
 * Wires the messenger's traffic router to journaling replacements for its windows, user list, mail
 * and announcement managers, and the host's hub. Every delivery therefore lands, in order, in one
 * QStringList. The window classes call their Fake base first and then log the base's newest
 * recorded call. HubJournal logs each broadcast on its own hub with parameters flattened to text.
 * RoutingRig builds the context, creates private windows on demand through a factory, and
 * unregisters every window before the vectors free them.
 */
#include "tests/support/RoutingRig.h"

#include <QRegularExpression>

#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"

namespace testsupport {

namespace {

QString param(const QVariant& v) {
    // String lists are joined with commas so they stay one "|"-separated parameter: ["b","c"]
    // becomes "b,c". Other types go through toString, which is empty for types that cannot
    // convert.
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

} // namespace

void JournalPMWindow::log() {
    *m_journal << QStringLiteral("pm %1: %2").arg(nick, calls.last());
}

void JournalPMWindow::PMArrived(const QString& Text, const QString& Cmd) {
    FakePMWindow::PMArrived(Text, Cmd);
    log();
}

void JournalPMWindow::Rename(const QString& NewNick) {
    FakePMWindow::Rename(NewNick);
    log();
}

void JournalPMWindow::UserQuit() {
    FakePMWindow::UserQuit();
    log();
}

void JournalPMWindow::UserEnter() {
    FakePMWindow::UserEnter();
    log();
}

void JournalPMWindow::noSuchNick(const QString& ServerText) {
    FakePMWindow::noSuchNick(ServerText);
    log();
}

JournalChanWindow::JournalChanWindow(const QString& channel_, telvora::modChanWinManager* table_,
                                     Journal* journal)
    : FakeChanWindow(channel_, false, QString(), table_), m_journal(journal) {}

void JournalChanWindow::log() {
    *m_journal << QStringLiteral("chan %1: %2").arg(channel, calls.last());
}

void JournalChanWindow::PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) {
    FakeChanWindow::PMArrived(Nick, Text, Cmd);
    log();
}

void JournalChanWindow::UserJoin(const QString& Nick) {
    FakeChanWindow::UserJoin(Nick);
    log();
}

void JournalChanWindow::UserLeft(const QString& Nick) {
    FakeChanWindow::UserLeft(Nick);
    log();
}

void JournalChanWindow::UserQuit(const QString& Nick) {
    FakeChanWindow::UserQuit(Nick);
    log();
}

void JournalChanWindow::UserRename(const QString& OldNick, const QString& NewNick) {
    FakeChanWindow::UserRename(OldNick, NewNick);
    log();
}

void JournalChanWindow::NamesRespond(const QStringList& Names) {
    FakeChanWindow::NamesRespond(Names);
    log();
}

void JournalChanWindow::lineRefused(const QString& ServerText) {
    FakeChanWindow::lineRefused(ServerText);
    log();
}

// The base is never called, so the real user list stays untouched and only the journal changes.
void JournalUserList::Add(const QString& Nickname, const QString& Channel) {
    *m_journal << QStringLiteral("users: Add|%1|%2").arg(Nickname, Channel);
}

void JournalUserList::Rename(const QString& OldNick, const QString& NewNick) {
    *m_journal << QStringLiteral("users: Rename|%1|%2").arg(OldNick, NewNick);
}

void JournalUserList::Part(const QString& Nickname, const QString& Channel) {
    *m_journal << QStringLiteral("users: Part|%1|%2").arg(Nickname, Channel);
}

void JournalUserList::Remove(const QString& Nickname) {
    *m_journal << QStringLiteral("users: Remove|%1").arg(Nickname);
}

void JournalMailManager::HandleMailCmd(const QString& Text) {
    *m_journal << QStringLiteral("mail: ") + Text;
}

void JournalMailManager::CheckRCVMail() {
    *m_journal << QStringLiteral("mail: check");
}

void JournalAnnounceManager::HandleAnnData(const QString& Text) {
    *m_journal << QStringLiteral("ann: ") + Text;
}

HubJournal::HubJournal(Journal* journal) : m_journal(journal) {
    m_hub.setAddress(-2);
    connect(&m_hub, &platform::Hub::MessageBroadcasted, this,
            [this](platform::HubMessage& message) {
                // Full message copies are kept alongside the text. MsgID 5 from "x" with
                // parameters "a" and ["b","c"] is logged as "hub 5 x: a|b,c".
                messages << message;
                QStringList params;
                const QVariantList list = message.Parameters.toList();
                for (const QVariant& p : list)
                    params << param(p);
                *m_journal << QStringLiteral("hub %1 %2: %3")
                                  .arg(message.MsgID)
                                  .arg(message.SrcDesc, params.join(QLatin1Char('|')));
            });
}

QStringList HubJournal::notices() const {
    // Every journal entry beginning with "hub ", in journal order.
    return m_journal->filter(QRegularExpression(QStringLiteral("^hub ")));
}

RoutingRig::RoutingRig() {
    messengerHub.setAddress(PluginId);
    auto& g = ctx.globals();
    g.HubDB = &messengerHub;
    g.PluginID = PluginId;
    g.SysChannel = QStringLiteral("#system");
    ctx.setMailManager(std::make_unique<JournalMailManager>(&journal));
    ctx.setAnnounceManager(std::make_unique<JournalAnnounceManager>(&journal));
    // The lambda reads busy on each call, so a test can toggle it between steps.
    router.setBusy([this] { return busy; });
    router.setUserList(&users);
    ctx.winManager().setBeep([] {});
    // Each window the manager asks for is owned by pmWindows and journals into the shared log.
    ctx.winManager().setWindowFactory([this]() -> telvora::PMWindow* {
        pmWindows.push_back(std::make_unique<JournalPMWindow>(&ctx.winManager(), &journal));
        return pmWindows.back().get();
    });
}

RoutingRig::~RoutingRig() {
    // Unregisters the windows first, so the managers hold no pointers to them once the vectors
    // destroy them.
    for (auto& w : pmWindows)
        ctx.winManager().UnregisterPM(w.get());
    for (auto& w : chanWindows)
        ctx.chanWinManager().UnregisterChan(w.get());
}

JournalChanWindow& RoutingRig::openChannel(const QString& channel) {
    chanWindows.push_back(
        std::make_unique<JournalChanWindow>(channel, &ctx.chanWinManager(), &journal));
    chanWindows.back()->Start(channel);
    // The reference stays valid when more windows are opened, because unique_ptr keeps each window
    // in place while the vector grows.
    return *chanWindows.back();
}

QStringList RoutingRig::queued() const {
    // Splits on CRLF and drops empty pieces: "NICK a\r\nJOIN #b\r\n" gives ["NICK a", "JOIN #b"].
    return irc.outQueue().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace testsupport
