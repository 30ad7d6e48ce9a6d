#pragma once

#include <memory>
#include <vector>

#include <QHash>
#include <QString>

namespace ardovan {

// An ordered collection in which an element may carry a key; only the first element added under
// a key is found by it. Keys compare without regard to case, as the keyed collections of the
// XML classes always have. Lookup by key is constant time, so building stays linear.
template <typename T> class XMLCollection {
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // Elements in the order they were added, from 0.
    T& at(int index) { return *m_items.at(size_t(index)).item; }
    const T& at(int index) const { return *m_items.at(size_t(index)).item; }
    // The element added first under `key`; nullptr when no element carries it.
    T* item(const QString& key) const {
        const int found = indexOf(key);
        return found < 0 ? nullptr : m_items[size_t(found)].item.get();
    }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    // The key element `index` was added under; empty when it carries none.
    QString keyAt(int index) const { return m_items.at(size_t(index)).key; }

    // Adds `element` under `key`; when that key is taken (or empty) it is added without one
    // and false is returned.
    bool add(std::unique_ptr<T> element, const QString& key) {
        // A list of like elements adds one key over and over: once taken it stays taken.
        bool keyed = false;
        if (!key.isEmpty() && !(m_lastTaken >= 0 && m_items[size_t(m_lastTaken)].key == key)) {
            const int holder = indexOf(key);
            keyed = holder < 0;
            m_lastTaken = keyed ? int(m_items.size()) : holder;
        }
        m_items.push_back({std::move(element), keyed ? key : QString()});
        const int index = int(m_items.size() - 1);
        if (m_indexed) {
            if (keyed)
                m_index.insert(key.toLower(), index);
        } else if (m_items.size() >= IndexFrom) {
            m_indexed = true;
            for (int i = 0; i <= index; ++i) {
                if (!m_items[size_t(i)].key.isEmpty())
                    m_index.insert(m_items[size_t(i)].key.toLower(), i);
            }
        }
        return keyed;
    }
    // Room for `n` elements without growing.
    void reserve(size_t n) { m_items.reserve(n); }
    void clear() {
        m_items.clear();
        m_lastTaken = -1;
        m_index.clear();
        m_indexed = false;
    }

private:
    // Few elements are looked up by a plain scan; a hash pays off only for longer collections.
    static constexpr size_t IndexFrom = 16;

    int indexOf(const QString& key) const {
        if (key.isEmpty())
            return -1;
        if (m_indexed) {
            const auto found = m_index.constFind(key.toLower());
            return found == m_index.cend() ? -1 : *found;
        }
        for (size_t i = 0; i < m_items.size(); ++i) {
            const QString& k = m_items[i].key;
            // Letter case aside, keys of different lengths differ.
            if (k.size() == key.size() && !k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }

    struct Entry {
        std::unique_ptr<T> item;
        QString key;
    };
    std::vector<Entry> m_items;
    QHash<QString, int> m_index; // lower-cased key -> index, once there are IndexFrom elements
    bool m_indexed = false;
    int m_lastTaken = -1; // the element holding the key last added or found taken
};

} // namespace ardovan
