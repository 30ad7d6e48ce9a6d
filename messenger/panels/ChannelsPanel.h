#pragma once

#include <functional>

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "messenger/panels/ChannelPanelState.h"

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace telvora {

class IRCServ;
class MessengerContext;
class frmChanKey;
class frmMsgBox;

// The main window's "Channels" page: one checkable row per channel, the check saying whether
// the member wants to be in it. Five seconds after the last change of the checks it parts the
// channels that lost their check, joins the checked ones with their stored keys and keeps the
// list for the next start. It shows the server's channel list with topics, answers the
// server's join confirmations and refusals (the key prompt for keyed channels, the queued
// message box for bans and invitation-only channels) and hands every answer about the system
// channel to the messenger core instead of showing it.
class ChannelsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshUsersInterval = 5000;
    static constexpr int DisplayKeyChansInterval = 5000;

    ChannelsPanel(MessengerContext& context, IRCServ& irc, QWidget* parent = nullptr);
    ~ChannelsPanel() override;

    // The system channel was joined (or refused only for want of an invitation) / was lost.
    std::function<void()> SysOK;
    std::function<void()> SysErr;
    // Empties the "IRC Users" list, which the NAMES replies that follow fill again.
    std::function<void()> clearUsers;

    // Parts what is no longer wanted, joins what is ("#a|#b|") and keeps the list as
    // Settings\ChanList.
    void CreateChannelList(const QString& NewList);
    // The connection was lost: the server has forgotten every join. The channels joined until
    // then are kept for rejoinLost.
    void connectionLost();
    // After a new login: joins again, with their stored keys, the channels joined when the
    // connection was lost that `savedList` (Settings\ChanList, joined anyway) does not hold:
    // those joined with "Create" or a double-click, whose windows stay open.
    void rejoinLost(const QString& savedList);
    // The member left `Channel` (a PART he sent, by a channel window or a plug-in): a rejoin
    // after the next login leaves it out, and Settings\ChanList no longer names it.
    void memberLeft(const QString& Channel);

    // Handlers of the IRC control's events.
    void IRCServ1_ChannelListReply(const QStringList& Channels);
    void IRCServ1_YouJoinChannel(const QString& Channel);
    void IRCServ1_AlreadyInChannel(const QString& Channel) { IRCServ1_YouJoinChannel(Channel); }
    void IRCServ1_YouPartChannel(const QString& Channel);
    void IRCServ1_YouAreNotInThisChannel(const QString& Chanel);
    void IRCServ1_ChannelBanned(const QString& Channel);
    void IRCServ1_ChannelInvitationOnly(const QString& Channel);
    void IRCServ1_ChannelKeyRequired(const QString& Channel);

    // Handlers of the list, its menu, the "Create" link and the two one-shot timers.
    void ListView2_ItemCheck();
    void ListView2_DblClick();
    // Sets the menu's entries for the selected row (the menu opens at the pointer).
    void preparePopChan();
    void popChanKey_Click();
    void popChanJoin_Click();
    void popChanPart_Click();
    void Label19_Click();
    void tmrRefreshUsers_Timer();
    void tmrDisplayKeyChans_Timer();

    QTreeWidget& ListView2() const { return *m_listView2; }
    QMenu& popChan() const { return *m_popChan; }
    QAction& popChanJoin() const { return *m_popChanJoin; }
    QAction& popChanPart() const { return *m_popChanPart; }
    QTimer& tmrRefreshUsers() { return m_tmrRefreshUsers; }
    QTimer& tmrDisplayKeyChans() { return m_tmrDisplayKeyChans; }
    // The shared key prompt and message box while they are loaded, else null.
    frmChanKey* keyPrompt() const;
    frmMsgBox* msgBox() const;
    // Every "Create" prompt still open.
    QList<frmChanKey*> createPrompts() const;

    QString CurrentList;
    QString PendingList;
    QStringList LastList;
    QString KeyChanList;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Rows added in one turn of the event loop; a longer list is drawn in slices of this many.
    static constexpr int RowsPerSlice = 1000;
    void draw();
    // Draws the next slice of rows; true when the drawing is done.
    bool drawSlice();
    // Draws what is left of a drawing in slices now.
    void finishDrawing();
    const QIcon& rowIcon(int index);
    void userCheckChange();
    // Notes a row the member ticked or unticked.
    void noteCheck(const QTreeWidgetItem& row);
    QTreeWidgetItem* selectedRow() const;
    bool isSystemChannel(const QString& channel) const;
    void queueMessage(const QString& text, qint32 icon);
    QString keyOf(const QString& channel);
    void send(const QString& line);

    MessengerContext& m_context;
    IRCServ& m_irc;
    QTreeWidget* m_listView2;
    QLabel* m_label19;
    QMenu* m_popChan;
    QAction* m_popChanKey;
    QAction* m_popChanJoin;
    QAction* m_popChanPart;
    QTimer m_tmrRefreshUsers;
    QTimer m_tmrDisplayKeyChans;
    QPointer<frmChanKey> m_keyPrompt;
    QPointer<frmMsgBox> m_msgBox;
    QList<QPointer<frmChanKey>> m_createPrompts;
    bool m_drawing = false;
    // The rows of the drawing under way and how many of them are drawn.
    QList<ChannelPanelState::Row> m_toDraw;
    qsizetype m_drawn = 0;
    QIcon m_channelIcon;
    QIcon m_keyedIcon;
    // The channels joined when the connection was lost, until the next login joins them again.
    QString m_lostList;
    // The channels whose ticked rows the member unticked since the list was last applied.
    QString m_untickedList;
};

} // namespace telvora
