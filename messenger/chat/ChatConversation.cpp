/*
 * Holds what every chat window shares: sending typed or pasted text through the add-on chain,
 * echoing one's own lines, showing received lines and keeping the unread state. Outgoing text goes
 * from SendText to Broadcast and then SendData. Received text goes from DisplayIRCCommand to the
 * subclass's showReceived. The add-on chain is wired to addonLine and SendData in the constructor,
 * and subclasses supply the links, the target and the received-line handling.
 */
#include "messenger/chat/ChatConversation.h"

#include <QRegularExpression>

#include "messenger/chat/AddonMessage.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/SettingsStore.h"

namespace telvora {

namespace {

// An add-on's "MSG" or "IRC" message without "|" and text.
constexpr qint32 ErrMalformedAddonMessage = 5;
constexpr qint32 ErrOptionNotStored = 75;

// Strips only space characters, not tabs; an all-space line becomes empty.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

const QString ChatConversation::ActionPrefix = QStringLiteral("$ACTION ");

// Lines the add-ons hand back reach addonLine and lines they send as typed reach SendData. A
// malformed add-on message raises error 5 in whatever step is running.
ChatConversation::ChatConversation(ErrorTrap& trap, SettingsStore& settings, Window& window,
                                   QString addonProcedure)
    : m_trap(trap), m_settings(settings), m_chatWindow(window),
      m_addonProcedure(std::move(addonProcedure)) {
    m_chain.showAddonLine = [this](const QString& text) { addonLine(text); };
    m_chain.sendAsTyped = [this](const QString& text) { SendData(text); };
    m_chain.malformed = [](const QString&) {
        throw MessengerError(ErrMalformedAddonMessage,
                             QStringLiteral("Invalid procedure call or argument"));
    };
}

// CR LF is the first alternative, so it counts as one break. "hi\r\n b " gives "hi" and "b"; a
// trailing break adds an empty last line, which SendText then skips.
QStringList ChatConversation::pastedLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    QStringList lines = text.split(breaks);
    for (QString& line : lines)
        line = trimBlanks(line);
    return lines;
}

// Checks the same characters pastedLines splits at, so a true result always means more than one
// line.
bool ChatConversation::holdsLineBreak(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

QString ChatConversation::GetPayload(const QString& data) {
    return AddonMessage::text(data);
}

QString ChatConversation::myNick() const {
    return links().MyNick ? links().MyNick() : QString();
}

ChatConversation::Colours ChatConversation::colours() const {
    return links().colours ? links().colours() : Colours{};
}

void ChatConversation::print(const QString& text, quint8 fore, quint8 back) {
    m_chatWindow.AddIRCLine(text, fore, back);
}

// "$ACTION waves" gives "waves"; any other payload is returned as it is.
QString ChatConversation::receivedText(const QString& payload) {
    return payload.startsWith(ActionPrefix) ? payload.mid(ActionPrefix.size()) : payload;
}

void ChatConversation::printReceived(const QString& nick, const QString& payload) {
    const Colours c = colours();
    if (payload.startsWith(ActionPrefix)) {
        print(QStringLiteral("* ") + nick + QLatin1Char(' ') + receivedText(payload),
              c.ActionTextColor, c.ActionBackColor);
    } else {
        print(QLatin1Char('<') + nick + QStringLiteral("> ") + payload, c.PMTextColor,
              c.PMBackColor);
    }
}

void ChatConversation::refreshWindows() {
    if (links().RefreshWindows)
        links().RefreshWindows();
}

void ChatConversation::markUnread() {
    m_changed = true;
    refreshWindows();
}

void ChatConversation::markUnreadBehind() {
    if (!m_inFront)
        markUnread();
}

// Does nothing while the window is in front; otherwise it marks the window unread and shows a
// popup only when asked and a host popup is linked.
void ChatConversation::unreadNotice(bool popup, const QString& popupText) {
    if (m_inFront)
        return;
    markUnread();
    if (popup && links().ShowPopup)
        links().ShowPopup(QStringLiteral("Chat"), popupText);
}

// registered stays false when the enter step fails, so a failure is treated like a refusal and the
// window is unloaded.
bool ChatConversation::registerAndShow(TrapScope& trap, const std::function<bool()>& enter) {
    bool registered = false;
    trap.step([&] { registered = enter(); });
    if (!registered) {
        // Refused by a full table (or left on an error before it got a slot): never shown.
        m_chatWindow.unloadWindow();
        return false;
    }
    trap.step([&] { m_chatWindow.showInBackground(); });
    return true;
}

// With target "#x" and an empty server text this prints "*** #x: " followed by the fallback, in
// the quit colours.
void ChatConversation::refusedLine(const char* procedure, const QString& ServerText,
                                   const QString& fallback) {
    TrapScope trap(m_trap, QLatin1String(procedure));
    trap.step([&] {
        const QString text = ServerText.isEmpty() ? fallback : ServerText;
        print(QStringLiteral("*** ") + target() + QStringLiteral(": ") + text, QuitFore, QuitBack);
    });
    trap.step([&] { markUnreadBehind(); });
}

// The CTCP "WIP" goes out before the dialog opens with its resolve switch on.
void ChatConversation::sendFileAskingAddress(const QString& nick) {
    TrapScope trap(m_trap, QStringLiteral("mnuSendFile_Click"));
    trap.step([&] {
        if (links().SendPM)
            links().SendPM(nick, QStringLiteral("WIP"), true);
    });
    trap.step([&] {
        if (links().SendFile)
            links().SendFile(nick, QString(), false, true);
    });
}

void ChatConversation::storeSwitch(const QString& section, const QString& key, bool on) {
    if (!m_settings.WriteSetting(section, key, SettingsStore::switchText(on)))
        throw MessengerError(ErrOptionNotStored, QStringLiteral("The option could not be stored"));
}

// data is passed by reference, so the add-ons' changes are what callers read afterwards.
void ChatConversation::Broadcast(QString& data) {
    TrapScope trap(m_trap, QStringLiteral("Broadcast"));
    trap.step([&] { m_chain.broadcast(data); });
}

// payload stays empty when extraction fails or an add-on swallowed the line; showReceived still
// runs so its alerts fire.
void ChatConversation::DisplayIRCCommand(const QString& data, const QString& nick) {
    TrapScope trap(m_trap, QStringLiteral("DisplayIRCCommand"));
    QString payload;
    trap.step([&] { payload = GetPayload(data); });
    showReceived(trap, nick, payload);
}

void ChatConversation::plugins_DataBroadcast(int index, const QString& Data) {
    TrapScope trap(m_trap, m_addonProcedure);
    trap.step([&] { m_chain.fromAddon(index, Data); });
}

// An empty plain text becomes "MSG|" and its payload is empty, so nothing is sent. An empty action
// becomes "MSG|$ACTION ", so "$ACTION " goes on to SendData.
void ChatConversation::SendText(const QString& text, bool action) {
    TrapScope trap(m_trap, QStringLiteral("SendText"));
    QString data = QStringLiteral("MSG|") + (action ? ActionPrefix : QString()) + text;
    trap.step([&] { Broadcast(data); });
    QString payload;
    trap.step([&] { payload = GetPayload(data); });
    // An empty plain line sends nothing; an empty action still goes out.
    if (!payload.isEmpty())
        trap.step([&] { SendData(payload); });
}

bool ChatConversation::runTypedCommand(const QString&, TrapScope&) {
    return false;
}

// A subclass may take the line as its own command first; the base version never does. A line
// starting with "$" goes out CTCP-quoted without the "$". Only "$ACTION waves" is echoed, as "* me
// waves", and SendPM receives "ACTION waves".
void ChatConversation::SendData(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("SendData"));
    if (runTypedCommand(text, trap))
        return;
    const Colours c = colours();
    if (text.startsWith(QLatin1Char('$'))) {
        if (text.startsWith(ActionPrefix)) {
            trap.step([&] {
                print(QStringLiteral("* ") + myNick() + QLatin1Char(' ') +
                          text.mid(ActionPrefix.size()),
                      c.OwnTextColor, c.OwnBackColor);
            });
        }
        trap.step([&] {
            if (links().SendPM)
                links().SendPM(target(), text.mid(1), true);
        });
        return;
    }
    // The echo comes before the send.
    trap.step([&] {
        print(QLatin1Char('<') + myNick() + QStringLiteral("> ") + text, c.OwnTextColor,
              c.OwnBackColor);
    });
    trap.step([&] {
        if (links().SendPM)
            links().SendPM(target(), text, false);
    });
}

void ChatConversation::Text1_KeyPress(const QString& text, bool action) {
    TrapScope trap(m_trap, QStringLiteral("Text1_KeyPress"));
    trap.step([&] { SendText(text, action); });
}

// Image2 sends the box as text and Image3 as an action.
void ChatConversation::Image2_Click(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("Image2_Click"));
    trap.step([&] { SendText(text, false); });
}

void ChatConversation::Image3_Click(const QString& text) {
    TrapScope trap(m_trap, QStringLiteral("Image3_Click"));
    trap.step([&] { SendText(text, true); });
}

// Without line breaks it returns false and sends nothing. Otherwise it sends each line in order,
// stops at the first failed send and still returns true so the window empties the box.
bool ChatConversation::Text1_Change(const QString& text) {
    if (!holdsLineBreak(text))
        return false;
    TrapScope trap(m_trap, QStringLiteral("Text1_Change"));
    QStringList lines;
    trap.step([&] { lines = pastedLines(text); });
    for (const QString& line : lines) {
        if (!trap.step([&] { SendText(line, false); }))
            break;
    }
    return true;
}

} // namespace telvora
