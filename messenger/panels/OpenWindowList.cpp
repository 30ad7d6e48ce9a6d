/*
 * Builds the Windows panel's rows from the private and channel window tables and maps a clicked
 * row back to a table slot. rows lists private windows before channel windows, and a null table
 * entry gets no row. target reverses that order from the two counts.
 */
#include "messenger/panels/OpenWindowList.h"

#include "messenger/core/ChanWindow.h"
#include "messenger/core/PMWindow.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/panels/PanelIcons.h"

namespace telvora {

OpenWindowList::Row OpenWindowList::privateRow(const PMWindow& window) {
    // A partner who quit is the news, even over unread text.
    if (window.InQuit())
        return {PanelIcons::ChatQuitIcon, QStringLiteral("Chat - Disconnected"), window.Nickname()};
    // An unread window shows its last received text after the prefix.
    if (window.Changed())
        return {PanelIcons::ChatUnreadIcon, QStringLiteral("Chat - ") + window.LastRCV(),
                window.Nickname()};
    return {PanelIcons::ChatIcon, QStringLiteral("Chat"), window.Nickname()};
}

OpenWindowList::Row OpenWindowList::channelRow(const ChanWindow& window) {
    // A channel window has no quit state, only unread or plain.
    if (window.Changed())
        return {PanelIcons::ChannelUnreadIcon, QStringLiteral("Channel - ") + window.LastRCV(),
                window.ChannelName()};
    return {PanelIcons::ChannelWindowIcon, QStringLiteral("Channel"), window.ChannelName()};
}

QList<OpenWindowList::Row> OpenWindowList::rows(const modWinManager& privates,
                                                const modChanWinManager& channels) {
    QList<Row> result;
    for (int i = 0; i < privates.PMWindowCount(); ++i) {
        if (const PMWindow* w = privates.PMWindows(i))
            result << privateRow(*w);
    }
    for (int i = 0; i < channels.ChanWindowCount(); ++i) {
        if (const ChanWindow* w = channels.ChanWindows(i))
            result << channelRow(*w);
    }
    return result;
}

std::optional<OpenWindowList::Target> OpenWindowList::target(int row, int privateCount,
                                                             int channelCount) {
    // Example: with 2 private and 3 channel rows, row 2 gives private slot 1, row 3 gives channel
    // slot 0, and rows 0 and 6 give nothing.
    if (row < 1 || row > privateCount + channelCount)
        return std::nullopt;
    if (row <= privateCount)
        return Target{true, row - 1};
    return Target{false, row - privateCount - 1};
}

} // namespace telvora
