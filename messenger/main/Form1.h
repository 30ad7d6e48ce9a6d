#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAction;
class QColor;
class QLabel;
class QMenu;
class QTabWidget;
class QTreeWidget;

namespace telvora {

class IRCServ;
class MessengerContext;
class TrafficRouter;
class ChannelsPanel;
class UserList;
class UsersPanel;
class WindowsPanel;
class frmMOTD;

// The messenger's main window ("Telvora"). It owns the messenger's only IRC connection and shows
// its state: the status line with its connection image, the service bot's presence, the global
// user count and the member's own state. It stays hidden until the host's menu item shows it;
// its close box only hides it. The panels (channels, users, open windows, mail) are added to it
// by their own parts.
class Form1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int SysChanJoinInterval = 30000;
    static constexpr int WHOUpdateInterval = 60000;
    static constexpr int MailRefreshInterval = 60000;
    // The window's two heights in twips: compact, and extended to show every action link.
    static constexpr int CompactHeight = 5790;
    static constexpr int ExtendedHeight = 6675;
    // The panel pages under the tab strip, in tab order.
    enum Page { UsersPage = 0, WindowsPage = 1, ChannelsPage = 2, MessagesPage = 3 };

    explicit Form1(MessengerContext& context, QWidget* parent = nullptr);
    ~Form1() override;

    // Loading: reads the settings, connects, joins the member's channels, lays the window out at
    // the bottom right of the screen. The window stays hidden.
    void Form_Load();
    // Sets the IRC control's login data and, when the settings asked for it, disconnects and
    // connects again.
    void Reconnect();
    // Re-reads the retry switch, the state menu and the ignore list.
    void RefreshSettings();
    // The chat windows' way to send: a PRIVMSG to a nick or a channel, CTCP-quoted when `ctcp`.
    void SendPM(const QString& target, const QString& text, bool ctcp);
    // The chat windows' way to send a raw line (a channel window's PART), queued until the login.
    void SendIRC(const QString& line);
    // Joins the wanted channels ("#a|#b|") with their keys and keeps the list.
    void CreateChannelList(const QString& channels);
    // Rebuilds the open-windows list and the window bar after a window table or a window's
    // unread state changed.
    void RefreshWindows();

    IRCServ& IRCServ1() const { return *m_irc; }
    // The handlers of the control's traffic, with the peer address lookup and its socket.
    TrafficRouter& traffic() const { return *m_traffic; }

    // The member's own state is "do not disturb".
    bool Busy = false;

    // Unloading by code (shutdown): the window closes for good and is deleted later.
    void unload();
    bool unloading() const { return m_unloading; }

    // What the window shows, for its users and tests.
    QString statusText() const;
    int connectionImage() const { return m_connectionImage; }
    bool mailOkShown() const;
    bool mailErrShown() const;
    QString globalUsersText() const;
    // The mail status line (Label9): the counts of the last listing of the mail list.
    QString mailStatusText() const;
    QLabel* Label9() const { return m_label9; }
    void setMailStatus(const QString& text, const QColor& color, bool bold);
    QString ownStateText() const;
    int ownStateIcon() const { return m_ownStateIcon; }
    // False while not logged in: the state row is then shown greyed.
    bool ownStateLive() const;
    // The state menu: "Online", a separator and the known states; element 0 of popStat,
    // "(No custom states)", shows only while there is no state.
    QMenu& popState() const { return *m_popState; }
    QAction* popOnline() const { return m_popOnline; }
    const QList<QAction*>& popStat() const { return m_popStat; }
    // The state the member chose: its tag ("DND"), empty for "Online".
    const QString& ownTag() const { return m_ownTag; }
    // The nick the chosen state gives: the base nick, then the tag in square brackets.
    QString ownNick() const;
    void popOnline_Click();
    void popStat_Click(int Index);
    // Opens the state menu below the state row (Picture3), right-aligned; `procedure` names the
    // click for the error trap.
    void openStateMenu(const QString& procedure = QStringLiteral("Picture3_Click"));
    // The tab strip over the panel pages ("Users", "Windows", "Channels", "Messages"); the mail
    // panel adds the last page itself.
    QTabWidget& tabs() const { return *m_tabs; }
    // A panel page by its tab index, or null.
    QWidget* pic(int index) const;
    WindowsPanel& windowsPanel() const { return *m_windowsPanel; }
    ChannelsPanel& channelsPanel() const { return *m_channelsPanel; }
    QTreeWidget& ListView1() const;
    QTreeWidget& ListView2() const;
    // The "Users" panel with its "IRC Users" list (the users of every joined channel, kept by
    // the traffic handlers).
    UsersPanel& usersPanel() const { return *m_usersPanel; }
    UserList* UserList1() const;
    // The message-of-the-day window while it is loaded.
    frmMOTD* motd() const;

    QTimer& tmrSysChanJoin() { return m_tmrSysChanJoin; }
    QTimer& tmrWHOUpdate() { return m_tmrWHOUpdate; }
    QTimer& tmMailRefresh() { return m_tmMailRefresh; }
    // The mail exchange sets the check period (60 s idle, 10 s while a send slot is asked for,
    // 5 s right after queueing); timer scaling applies to it.
    void setMailCheckPeriod(int milliseconds);
    // Test hook: multiplies the intervals of the window's timers.
    void setTimerScale(double scale);

    // Handlers of the IRC control's events.
    void IRCServ1_Logining();
    void IRCServ1_SocketConnect();
    void IRCServ1_LoginOK();
    void IRCServ1_SocketDisconnect();
    void IRCServ1_YouChangeNick(const QString& NewNick);
    void IRCServ1_NicknameInUse(QString& Alternate);
    void IRCServ1_NicknameError(const QString& Text);
    void IRCServ1_GlobalUsers(const QString& Text);
    void IRCServ1_MOTDReceived(const QString& Text);
    // Hands the message of the day to its window (loaded on first use).
    void DisplayMOTD(const QString& Text);
    void IRCServ1_UserNotExist(const QString& Nickname);
    void tmrSysChanJoin_Timer();
    void tmrWHOUpdate_Timer();
    void Label9_Click();
    // A tab of the strip was clicked (also when it is selected already).
    void lblBtn_Click(int Index);
    // "More..." / "...Less": grows or shrinks the window, keeping its bottom edge.
    void Label13_Click();
    // "Send one or more files to a user on the network".
    void Label12_Click();
    QString label13Text() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    // Shows the chosen state (icon, name) and sets Busy from its tag; a tag the state list no
    // longer offers falls back to "Online".
    void applyOwnState();
    void refreshWindowBar();
    void setConnectionImage(int index);
    void paintOwnState();
    void setMailImages(bool botThere);
    // The server refused our nick at the login: the status line says why, and the member is
    // told once for each run of refusals of one nick.
    void nickRefused(const QString& reason);
    void layOutLists();
    void placeAtBottomRight();
    void applyTimerIntervals();
    void buildActionArea(QWidget* area);
    int twipsToPixelsY(int twips) const;

    MessengerContext& m_context;
    IRCServ* m_irc;
    TrafficRouter* m_traffic;

    QLabel* m_imgStat = nullptr;
    QLabel* m_label8 = nullptr;
    QLabel* m_imgMailOK = nullptr;
    QLabel* m_imgMailErr = nullptr;
    QLabel* m_label20 = nullptr;
    QLabel* m_label9 = nullptr;
    QWidget* m_picture3 = nullptr;
    QLabel* m_imgState = nullptr;
    QLabel* m_label18 = nullptr;
    QMenu* m_popState = nullptr;
    QAction* m_popOnline = nullptr;
    QList<QAction*> m_popStat;
    QString m_ownTag;
    // The chosen entry's tag text ("icon|TAG"); empty for "Online".
    QString m_ownEntry;
    QPointer<frmMOTD> m_motd;
    QTabWidget* m_tabs = nullptr;
    UsersPanel* m_usersPanel = nullptr;
    WindowsPanel* m_windowsPanel = nullptr;
    ChannelsPanel* m_channelsPanel = nullptr;
    // The joins of the last channel list wait in the IRC control's queue for the next login.
    bool m_joinsQueued = false;
    // A run of refusals of the nick m_refusedNick lasts until the login or another nick.
    bool m_nickRefused = false;
    QString m_refusedNick;
    QLabel* m_label13 = nullptr;
    QLabel* m_label12 = nullptr;

    QTimer m_tmrSysChanJoin;
    QTimer m_tmrWHOUpdate;
    QTimer m_tmMailRefresh;
    int m_mailCheckPeriod = MailRefreshInterval;
    double m_timerScale = 1.0;

    int m_connectionImage = 0;
    int m_ownStateIcon = 0;
    QString m_typed;
    bool m_unloading = false;
};

} // namespace telvora
