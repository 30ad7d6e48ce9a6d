#pragma once

#include <functional>
#include <vector>

#include <QString>

namespace telvora {

// A chat window's side of the add-on protocol, apart from any widget: the window's messages go
// to every panel in index order through one shared Data, and an add-on's messages become an
// add-on line, a line sent as typed, or a relay to the other panels.
class AddonChain {
public:
    // Hands Data to one panel's add-on, which may overwrite it.
    using Broadcaster = std::function<void(QString& data)>;

    // What the window does with an add-on's "MSG|" (show the text as an add-on line, treated as
    // received) and "IRC|" (send the text as if typed).
    std::function<void(const QString& text)> showAddonLine;
    std::function<void(const QString& text)> sendAsTyped;
    // An add-on's "MSG" or "IRC" without "|" and text: neither shown nor sent, only reported.
    std::function<void(const QString& message)> malformed;

    // Deeper nesting than this (add-ons answering one another, or an add-on answering its own
    // sent line) is dropped, so two add-ons cannot recurse without end.
    static constexpr int MaxDepth = 8;

    // The new panel's index.
    int addPanel(Broadcaster broadcaster);
    int panelCount() const { return int(m_panels.size()); }
    void clear() { m_panels.clear(); }

    // Window to add-ons: every panel sees what the panels before it left in `data`.
    void broadcast(QString& data);
    // A window message whose Data is not read back ("CON|", "QIT", "USR|").
    void notify(const QString& message);

    // A message the add-on of panel `sender` raised.
    void fromAddon(int sender, const QString& message);

    // Messages dropped for depth since the chain was made (diagnostics, tests).
    int droppedForDepth() const { return m_dropped; }

private:
    bool enter();

    std::vector<Broadcaster> m_panels;
    int m_depth = 0;
    int m_dropped = 0;
};

} // namespace telvora
