#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "messenger/irc/IRCServ.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/main/TrafficRouter.h"
#include "messenger/core/modAnnounceManager.h"
#include "messenger/core/modMailManager.h"
#include "messenger/panels/IRCUserList.h"
#include "platform/hub/Hub.h"
#include "tests/support/FakeChatWindows.h"

namespace testsupport {

// One log for everything the main window's traffic reaches, so a test sees the order in which
// windows, user list, mail parts and hub notices got it. Entries:
//   "pm <nick>: <call>" (a private window's call, as FakePMWindow records it),
//   "chan <#chan>: <call>" (a channel window's call, as FakeChanWindow records it),
//   "users: Add|nick|#chan" (also Part, Remove, Rename), "mail: <text>", "mail: check",
//   "ann: <text>", "hub <MsgID> <SrcDesc>: p0|p1|..." (lists inside joined by ",").
using Journal = QStringList;

class JournalPMWindow : public FakePMWindow {
public:
    JournalPMWindow(telvora::modWinManager* table, Journal* journal)
        : FakePMWindow(table), m_journal(journal) {}
    void PMArrived(const QString& Text, const QString& Cmd) override;
    void Rename(const QString& NewNick) override;
    void UserQuit() override;
    void UserEnter() override;
    void noSuchNick(const QString& ServerText) override;

private:
    void log();
    Journal* m_journal;
};

class JournalChanWindow : public FakeChanWindow {
public:
    JournalChanWindow(const QString& channel, telvora::modChanWinManager* table, Journal* journal);
    void PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) override;
    void UserJoin(const QString& Nick) override;
    void UserLeft(const QString& Nick) override;
    void UserQuit(const QString& Nick) override;
    void UserRename(const QString& OldNick, const QString& NewNick) override;
    void NamesRespond(const QStringList& Names) override;
    void lineRefused(const QString& ServerText) override;

private:
    void log();
    Journal* m_journal;
};

class JournalUserList : public telvora::IRCUserList {
public:
    explicit JournalUserList(Journal* journal) : m_journal(journal) {}
    void Add(const QString& Nickname, const QString& Channel) override;
    void Rename(const QString& OldNick, const QString& NewNick) override;
    void Part(const QString& Nickname, const QString& Channel) override;
    void Remove(const QString& Nickname) override;

private:
    Journal* m_journal;
};

class JournalMailManager : public telvora::modMailManager {
public:
    explicit JournalMailManager(Journal* journal) : m_journal(journal) {}
    void HandleMailCmd(const QString& Text) override;
    void CheckRCVMail() override;

private:
    Journal* m_journal;
};

class JournalAnnounceManager : public telvora::modAnnounceManager {
public:
    explicit JournalAnnounceManager(Journal* journal) : m_journal(journal) {}
    void HandleAnnData(const QString& Text) override;

private:
    Journal* m_journal;
};

// Another party on the hub (the host) that writes every message it gets into the journal.
class HubJournal : public QObject {
    Q_OBJECT
public:
    explicit HubJournal(Journal* journal);
    platform::Hub& hub() { return m_hub; }
    // The entries of the messenger-family and popup messages, oldest first.
    QStringList notices() const;
    QList<platform::HubMessage> messages;

private:
    platform::Hub m_hub;
    Journal* m_journal;
};

// A messenger's traffic handling with everything it reaches recorded: context (hub address 3,
// system channel "#system"), IRC control, router, private and channel windows made on demand
// or opened by the test, the IRC user list, the mail and announcement parts, and the host's hub.
struct RoutingRig {
    static constexpr qint32 PluginId = 3;

    RoutingRig();
    ~RoutingRig();

    // Opens a channel window for `channel` in the channel table.
    JournalChanWindow& openChannel(const QString& channel);
    // The lines the control holds back while it is not logged in, oldest first.
    QStringList queued() const;

    Journal journal;
    telvora::MessengerContext ctx;
    platform::Hub messengerHub;
    HubJournal host{&journal};
    telvora::IRCServ irc{ctx};
    telvora::TrafficRouter router{ctx, irc};
    JournalUserList users{&journal};
    bool busy = false;
    std::vector<std::unique_ptr<JournalPMWindow>> pmWindows;
    std::vector<std::unique_ptr<JournalChanWindow>> chanWindows;
};

} // namespace testsupport
