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
        const bool keyed = !key.isEmpty() && indexOf(key) < 0;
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
    void clear() {
        m_items.clear();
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
            if (!k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0)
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
};

} // namespace ardovan
