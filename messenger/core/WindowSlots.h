#pragma once

#include "platform/ui/Prompts.h"

#include <array>

#include <QScopeGuard>
#include <QString>

namespace telvora {

// The fixed table behind both window tables: at most 50 windows, filled from slot 0 without
// gaps in the order they registered. Removing one moves every later window down a slot, so the
// open-windows list and the window bar can address windows by slot until their next rebuild.
template <typename Window> class WindowSlots {
public:
    static constexpr int Capacity = 50;

    int count() const { return m_count; }
    bool full() const { return m_count == Capacity; }

    // The window in a slot, or null for an empty slot or a number outside the table.
    Window* at(int slot) const {
        return slot >= 0 && slot < Capacity ? m_slots[static_cast<size_t>(slot)] : nullptr;
    }

    // The slot that holds this very window, or -1.
    int indexOf(const Window* window) const {
        for (int i = 0; i < m_count; ++i) {
            if (m_slots[static_cast<size_t>(i)] == window)
                return i;
        }
        return -1;
    }

    // The first slot of a window whose name (read with `nameOf`) has the same key as `name`
    // (`keyOf` says which differences of case count), or -1.
    template <typename NameOf, typename KeyOf>
    int find(const QString& name, NameOf nameOf, KeyOf keyOf) const {
        const QString wanted = keyOf(name);
        for (int i = 0; i < m_count; ++i) {
            if (keyOf((m_slots[static_cast<size_t>(i)]->*nameOf)()) == wanted)
                return i;
        }
        return -1;
    }

    // Adds the window, or, when the table is full, says so in a box. The box is modal while
    // traffic keeps arriving, so more new windows can be refused before it is closed: they get
    // no box of their own (`boxOpen` tracks that). The slot, or -1.
    int addOrRefuse(Window* window, bool& boxOpen, const QString& fullText) {
        if (!full())
            return add(window);
        if (boxOpen)
            return -1;
        boxOpen = true;
        const auto reopen = qScopeGuard([&boxOpen] { boxOpen = false; });
        platform::ui::Prompts::message(fullText, QStringLiteral("Error"),
                                       platform::ui::PromptIcon::Critical);
        return -1;
    }

    // Puts the window into the first free slot; -1 when the table is full.
    int add(Window* window) {
        if (full())
            return -1;
        m_slots[static_cast<size_t>(m_count)] = window;
        return m_count++;
    }

    // Takes this very window out and closes the gap; false when it was not in the table.
    bool remove(const Window* window) {
        const int slot = indexOf(window);
        if (slot < 0)
            return false;
        for (int i = slot; i + 1 < m_count; ++i)
            m_slots[static_cast<size_t>(i)] = m_slots[static_cast<size_t>(i + 1)];
        m_slots[static_cast<size_t>(--m_count)] = nullptr;
        return true;
    }

private:
    std::array<Window*, Capacity> m_slots{};
    int m_count = 0;
};

} // namespace telvora
