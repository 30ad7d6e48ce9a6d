#pragma once

#include <QString>

namespace ardovan {

class HostContext;

// The tray menu's commands: the dispatch of a chosen item by its command id, and the command
// procedures of each group.
class TrayCommands {
public:
    static QString internetPage() { return QStringLiteral("http://www.corvane.net/ardovan/"); }
    static QString wirelessPage() { return QStringLiteral("http://ardovan.corvane.wlan/"); }
    static QString feedbackLink() {
        return QStringLiteral(
            "mailto:feedback@corvane.net?subject=Ardovan%20beta%20user%20feedback");
    }

    explicit TrayCommands(HostContext& host) : m_host(host) {}

    // A chosen menu item: its index (from 1), key and command id.
    void dispatch(int index, const QString& key, qint32 id);

    void EmailCommand(qint32 id);
    void BookmarkCommand(const QString& key);
    void HelpCommand(qint32 id);
    void CloseGroupCommand(qint32 id);
    void NetToolsCommand(qint32 id);
    void CityCommand(qint32 id);

private:
    // Opens a web page or mail link with the desktop; a link that does not open is said in a box.
    void openLink(const QString& target);

    HostContext& m_host;
};

} // namespace ardovan
