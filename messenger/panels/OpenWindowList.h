#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace telvora {

class ChanWindow;
class PMWindow;
class modChanWinManager;
class modWinManager;

// What the "Windows" panel lists: one row per open private window in the order of its table,
// then one per channel window in the order of theirs. A row's position is its only link to its
// window, so the list is rebuilt whenever a table changes.
class OpenWindowList {
public:
    struct Row {
        int icon = 0;
        QString state; // "Chat", "Chat - Disconnected", "Channel - <last text>", ...
        QString name;  // the partner's nick or the channel's name
        bool operator==(const Row&) const = default;
    };

    // The window a row stands for: a slot of the private table or of the channel table.
    struct Target {
        bool isPrivate = false;
        int slot = -1;
        bool operator==(const Target&) const = default;
    };

    static Row privateRow(const PMWindow& window);
    static Row channelRow(const ChanWindow& window);
    static QList<Row> rows(const modWinManager& privates, const modChanWinManager& channels);
    // Row `row` (counted from 1) with `privateCount` private rows before `channelCount` channel
    // rows; nothing for a row outside the list.
    static std::optional<Target> target(int row, int privateCount, int channelCount);
};

} // namespace telvora
