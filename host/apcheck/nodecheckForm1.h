#pragma once

#include "host/apcheck/AccessPointCheck.h"
#include "host/apcheck/nodecheckForm2.h"

#include <functional>

#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardovan {

class HostContext;

// "Wireless Access Point Status": makes sure the community's node list (servers.xml in the
// program folder) is there, downloading it when missing or when asked, lists every access
// point and pings each three times.
//
// The check runs from the event loop (see AccessPointCheck), so the window answers while it
// runs. Closing the window during a check stops the check and hides the window; the window is
// deleted once the check has ended.
class nodecheckForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShowEveryMs = 40;
    static constexpr int ColumnIcon = 0;
    static constexpr int ColumnName = 1;
    static constexpr int ColumnStatus = 2;
    static constexpr int ColumnOwner = 3;
    static constexpr int ColumnIp = 4;
    static constexpr int ColumnLocation = 5;
    static constexpr int ColumnPing = 6;

    explicit nodecheckForm1(HostContext& host, QWidget* parent = nullptr);
    ~nodecheckForm1() override;

    // Caption, note, show, then Download.
    void Form_Load();
    // Fetches the list when it is missing, then checks.
    void Download();
    // Lists the access points of servers.xml and pings each.
    void ParseAndCheck();

    QString listPath() const;
    bool checking() const { return m_check.isChecking(); }
    bool stopRequested() const { return m_check.stopRequested(); }
    // Closed by the user while a check still ran: gone once the check ends.
    bool isClosing() const { return m_closing; }
    nodecheckForm2* downloadWindow() const { return m_download; }
    AccessPointCheck& check() { return m_check; }
    // The row icons, 1 to 4 as the list numbers them.
    QIcon rowIcon(int number) const { return ImageList1.value(number - 1); }
    int rowIconNumber(const QTreeWidgetItem* row) const;

    QLabel* Label1; // status line
    QLabel* Image1;
    QPushButton* Command2; // Redownload Nodes
    QPushButton* Command1; // Refresh
    QTreeWidget* ListView1;
    QLabel* Label2; // note
    QList<QIcon> ImageList1;

Q_SIGNALS:
    // A check came to its end (the last node, or a stop).
    void checkFinished();

public Q_SLOTS:
    void Command1_Click();
    void Command2_Click();
    void ListView1_ColumnClick(int column);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Starts the download window on the list; `then` runs with true when it failed.
    void downloadList(std::function<void(bool failed)> then);
    void showNow();
    void onNodeListed(int index, const AccessPoint& point);
    void onPinging(int index, const QString& address, int attempt);
    void onNodeChecked(int index, const AccessPointCheck::Result& result);
    void onFinished(int serving, int offline);
    // What the check reports reaches the widgets at most every ShowEveryMs: on loopback a node
    // is done in microseconds, and painting the window for each would take longer than the
    // check itself. After a quiet spell the next report shows at once.
    void showSoon();
    void showPending();

    HostContext& m_host;
    AccessPointCheck m_check;
    QPointer<nodecheckForm2> m_download;
    std::function<void(bool failed)> m_afterDownload;
    QList<QTreeWidgetItem*> m_rows; // the rows of the running check, by node
    QList<QPair<int, AccessPoint>> m_listed;
    QList<QPair<int, AccessPointCheck::Result>> m_checked;
    QString m_status;
    QTimer m_showTimer;
    QElapsedTimer m_lastShown;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_closing = false;
};

} // namespace ardovan
