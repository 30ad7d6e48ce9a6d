#pragma once

#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "messenger/core/ChanWindow.h"
#include "messenger/core/PMWindow.h"

namespace telvora {
class modChanWinManager;
class modWinManager;
} // namespace telvora

namespace testsupport {

// A private chat window without widgets: registers in its table on Start like the real window
// and records every call it gets ("Start:nick", "PMArrived:text|cmd", "Rename:nick",
// "UserQuit", "UserEnter", "NoSuchNick:text", "show", "focus", "hide", "restore", "unNotice").
class FakePMWindow : public telvora::PMWindow {
public:
    explicit FakePMWindow(telvora::modWinManager* table = nullptr, QString nick = {});

    QString Nickname() const override { return nick; }
    bool InQuit() const override { return inQuit; }
    bool Changed() const override { return changed; }
    QString LastRCV() const override { return lastRcv; }
    void Start(const QString& Nick) override;
    void PMArrived(const QString& Text, const QString& Cmd) override;
    void Rename(const QString& NewNick) override;
    void UserQuit() override;
    void UserEnter() override;
    void noSuchNick(const QString& ServerText) override;
    void showWindow() override;
    void focusWindow() override;
    void hideWindow() override;
    void restoreWindow() override;
    // Clears the unread mark and asks its table for a rebuild, like the real window.
    void unNotice() override;

    telvora::modWinManager* table;
    QString nick;
    bool inQuit = false;
    bool changed = false;
    QString lastRcv;
    bool visible = false;
    int slot = -2; // what RegisterPM answered; -2 before Start
    bool throwOnArrival = false;
    QStringList calls;
};

// Creates fake private windows for a table's window factory and keeps them alive.
class FakePMWindowMaker {
public:
    explicit FakePMWindowMaker(telvora::modWinManager& table);
    std::vector<std::unique_ptr<FakePMWindow>> made;
};

// A channel window without widgets, registered by the test (or by Start when it has a table).
// Records the routing calls it gets ("Start:#chan", "PMArrived:nick|text|cmd", "UserJoin:nick",
// "UserLeft:nick", "UserQuit:nick", "UserRename:old|new", "NamesRespond:a,b", "Refused:text",
// "Remove", "Install:progid|name|expand", "Emotion:code", "show", "hide", "focus", "restore").
class FakeChanWindow : public telvora::ChanWindow {
public:
    explicit FakeChanWindow(QString channel = {}, bool changed = false, QString lastRcv = {},
                            telvora::modChanWinManager* table = nullptr);

    QString ChannelName() const override { return channel; }
    bool Changed() const override { return changed; }
    QString LastRCV() const override { return lastRcv; }
    void Start(const QString& ChannelName) override;
    void PMArrived(const QString& Nick, const QString& Text, const QString& Cmd) override;
    void UserJoin(const QString& Nick) override { calls << QStringLiteral("UserJoin:") + Nick; }
    void UserLeft(const QString& Nick) override { calls << QStringLiteral("UserLeft:") + Nick; }
    void UserQuit(const QString& Nick) override { calls << QStringLiteral("UserQuit:") + Nick; }
    void UserRename(const QString& OldNick, const QString& NewNick) override {
        calls << QStringLiteral("UserRename:") + OldNick + QLatin1Char('|') + NewNick;
    }
    void NamesRespond(const QStringList& Names) override {
        calls << QStringLiteral("NamesRespond:") + Names.join(QLatin1Char(','));
    }
    void lineRefused(const QString& ServerText) override {
        calls << QStringLiteral("Refused:") + ServerText;
    }
    // Leaves its table like the real window.
    void Remove() override;
    void Install(const QString& ProgID, const QString& Name, bool Expand) override {
        calls << QStringLiteral("Install:%1|%2|%3").arg(ProgID, Name).arg(int(Expand));
    }
    void Emotion(const QString& Code) override { calls << QStringLiteral("Emotion:") + Code; }
    void showWindow() override {
        calls << QStringLiteral("show");
        visible = true;
    }
    void hideWindow() override {
        calls << QStringLiteral("hide");
        visible = false;
    }
    void focusWindow() override { calls << QStringLiteral("focus"); }
    void restoreWindow() override {
        calls << QStringLiteral("restore");
        visible = true;
    }

    QString channel;
    bool visible = false;
    bool changed = false;
    QString lastRcv;
    telvora::modChanWinManager* table;
    int slot = -2; // what RegisterChan answered; -2 before Start
    QStringList calls;
};

// Creates fake channel windows for a table's window factory and keeps them alive.
class FakeChanWindowMaker {
public:
    explicit FakeChanWindowMaker(telvora::modChanWinManager& table);
    std::vector<std::unique_ptr<FakeChanWindow>> made;
};

} // namespace testsupport
