/*
 * Carries messages between a chat window and its add-on panels. broadcast and fromAddon both pass
 * through enter, which counts nesting depth and refuses entry beyond MaxDepth, tallying the drop.
 * A DepthGuard made only after a successful enter then gives back that level on every exit.
 */
#include "messenger/chat/AddonChain.h"

#include "messenger/chat/AddonMessage.h"

#include <cstdio>

namespace telvora {

namespace {

// Leaves one level of nesting however the scope ends.
struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
};

} // namespace

// The index is the panel's position, and after clear() numbering starts again at 0.
int AddonChain::addPanel(Broadcaster broadcaster) {
    m_panels.push_back(std::move(broadcaster));
    return int(m_panels.size()) - 1;
}

bool AddonChain::enter() {
    if (m_depth >= MaxDepth) {
        ++m_dropped;
        std::fputs("Telvora: add-on message dropped, add-ons nested too deep\n", stderr);
        return false;
    }
    ++m_depth;
    return true;
}

void AddonChain::broadcast(QString& data) {
    if (!enter())
        return;
    DepthGuard guard{m_depth};
    // By index, so a panel added while the message travels is not skipped or visited twice.
    const size_t count = m_panels.size();
    // The saved count limits the pass to the panels present on entry; the size bound ends it early
    // if clear() empties the list during a call.
    for (size_t i = 0; i < count && i < m_panels.size(); ++i) {
        if (m_panels[i])
            m_panels[i](data);
    }
}

void AddonChain::notify(const QString& message) {
    QString data = message;
    broadcast(data);
}

void AddonChain::fromAddon(int sender, const QString& message) {
    if (!enter())
        return;
    DepthGuard guard{m_depth};
    const QString kind = AddonMessage::kind(message);
    const bool toWindow = kind == QLatin1String("MSG") || kind == QLatin1String("IRC");
    // "MSG" alone is reported as malformed, while "MSG|" passes with empty text.
    if (toWindow && !message.contains(QLatin1Char('|'))) {
        if (malformed)
            malformed(message);
        return;
    }
    if (kind == QLatin1String("MSG")) {
        if (showAddonLine)
            showAddonLine(AddonMessage::rest(message));
        return;
    }
    if (kind == QLatin1String("IRC")) {
        if (sendAsTyped)
            sendAsTyped(AddonMessage::rest(message));
        return;
    }
    // Every other kind is relayed through one shared copy to each panel but the sender, so later
    // panels see earlier overwrites. A sender outside the range excludes no panel.
    QString data = message;
    const size_t count = m_panels.size();
    for (size_t i = 0; i < count && i < m_panels.size(); ++i) {
        if (int(i) != sender && m_panels[i])
            m_panels[i](data);
    }
}

} // namespace telvora
