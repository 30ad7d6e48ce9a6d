/*
 * Fake private and channel windows with no widgets. Each records every call it gets as a string in
 * `calls` and keeps just enough state for the managers to read back. Like the real windows, they
 * register with their table in Start and, for channels, leave it in Remove. Each maker installs a
 * factory in a table that creates fakes, keeps ownership in `made`, and gives the table a raw
 * pointer, so the maker must outlive the table's use of those windows.
 */
#include "tests/support/FakeChatWindows.h"

#include <stdexcept>

#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"

namespace testsupport {

FakePMWindow::FakePMWindow(telvora::modWinManager* table_, QString nick_)
    : table(table_), nick(std::move(nick_)) {}

void FakePMWindow::Start(const QString& Nick) {
    calls << QStringLiteral("Start:") + Nick;
    nick = Nick;
    // Without a table, slot stays -2, so the window does not become visible.
    if (table)
        slot = table->RegisterPM(this);
    // Visible only when RegisterPM answered a slot of zero or more.
    visible = slot >= 0;
}

void FakePMWindow::PMArrived(const QString& Text, const QString& Cmd) {
    calls << QStringLiteral("PMArrived:") + Text + QLatin1Char('|') + Cmd;
    // Lets tests see how the manager handles a window that fails. lastRcv is then left unchanged.
    if (throwOnArrival)
        throw std::runtime_error("the window failed");
    lastRcv = Text;
}

void FakePMWindow::Rename(const QString& NewNick) {
    calls << QStringLiteral("Rename:") + NewNick;
    nick = NewNick;
}

void FakePMWindow::UserQuit() {
    calls << QStringLiteral("UserQuit");
    inQuit = true;
}

void FakePMWindow::noSuchNick(const QString& ServerText) {
    calls << QStringLiteral("NoSuchNick:") + ServerText;
}

void FakePMWindow::UserEnter() {
    calls << QStringLiteral("UserEnter");
    inQuit = false;
}

void FakePMWindow::showWindow() {
    calls << QStringLiteral("show");
    visible = true;
}

void FakePMWindow::focusWindow() {
    calls << QStringLiteral("focus");
}

void FakePMWindow::hideWindow() {
    calls << QStringLiteral("hide");
    visible = false;
}

void FakePMWindow::restoreWindow() {
    calls << QStringLiteral("restore");
    visible = true;
}

void FakePMWindow::unNotice() {
    calls << QStringLiteral("unNotice");
    // Only a window that was marked changed asks for a refresh, so a repeated unNotice requests
    // none.
    if (!changed)
        return;
    changed = false;
    if (table)
        table->requestRefresh();
}

FakePMWindowMaker::FakePMWindowMaker(telvora::modWinManager& table) {
    table.setWindowFactory([this, &table]() -> telvora::PMWindow* {
        // The table gets a raw pointer, and `made` keeps the window alive.
        made.push_back(std::make_unique<FakePMWindow>(&table));
        return made.back().get();
    });
}

FakeChanWindow::FakeChanWindow(QString channel_, bool changed_, QString lastRcv_,
                               telvora::modChanWinManager* table_)
    : channel(std::move(channel_)), changed(changed_), lastRcv(std::move(lastRcv_)), table(table_) {
}

void FakeChanWindow::Start(const QString& ChannelName) {
    calls << QStringLiteral("Start:") + ChannelName;
    channel = ChannelName;
    if (table)
        slot = table->RegisterChan(this);
}

void FakeChanWindow::PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) {
    calls << QStringLiteral("PMArrived:") + Nick + QLatin1Char('|') + Text + QLatin1Char('|') + Cmd;
    lastRcv = Text;
}

void FakeChanWindow::Remove() {
    calls << QStringLiteral("Remove");
    // Without a table, Remove is only recorded.
    if (table)
        table->UnregisterChan(this);
}

FakeChanWindowMaker::FakeChanWindowMaker(telvora::modChanWinManager& table) {
    table.setWindowFactory([this, &table]() -> telvora::ChanWindow* {
        made.push_back(std::make_unique<FakeChanWindow>(QString(), false, QString(), &table));
        return made.back().get();
    });
}

} // namespace testsupport
