#pragma once

#include <functional>
#include <vector>

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

namespace platform::ui {

// One item of a PopupMenu. A caption that begins with "-" is a header, "-" alone a separator.
struct PopupMenuItem {
    QString caption;
    QString helpText;
    qint32 itemData = 0;
    int parentIndex = 0; // 0: top level
    int iconIndex = -1;  // into the image list, -1: none
    bool checked = false;
    bool enabled = true;
    QString key;
    bool ownerDrawn = false;
    bool isDefault = false;
    int headerStyle = 0; // the menu's header style when the item was added
};

// A QMenu that keeps a strip at its left edge and paints a picture there.
class SideStripMenu : public QMenu {
    Q_OBJECT
public:
    explicit SideStripMenu(QWidget* parent = nullptr);
    void setStrip(const QPixmap& strip);
    QPixmap strip() const { return m_strip; }
    int stripWidth() const { return m_strip.isNull() ? 0 : m_strip.width(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_strip;
};

// The tray's popup menu: a flat list of items (indexes from 1, in order of adding) with parent
// indexes, turned into a QMenu tree when shown. Top-level items marked owner-drawn get the side
// strip beside them.
class PopupMenu : public QObject {
    Q_OBJECT
public:
    using ImageList = std::function<QIcon(int index)>;

    explicit PopupMenu(QObject* parent = nullptr);
    ~PopupMenu() override;

    // Index of the new item, or 0 when refused (a parent that does not exist).
    int addItem(const QString& caption, const QString& helpText, qint32 itemData, int parentIndex,
                int iconIndex, bool checked, bool enabled, const QString& key);
    int count() const { return int(m_items.size()); }
    bool isValid(int index) const { return index >= 1 && index <= count(); }
    // Index must be valid.
    const PopupMenuItem& item(int index) const { return m_items.at(std::size_t(index - 1)); }
    PopupMenuItem& item(int index) { return m_items.at(std::size_t(index - 1)); }
    // Removes an item with its sub-items.
    void remove(int index);
    void clear();

    void setImageList(ImageList images) { m_images = std::move(images); }
    void setBackground(const QPixmap& picture) { m_background = picture; }
    QPixmap background() const { return m_background; }
    void setHeaderStyle(int style) { m_headerStyle = style; }
    int headerStyle() const { return m_headerStyle; }
    void setGradientHiLite(bool on) { m_gradient = on; }
    bool gradientHiLite() const { return m_gradient; }
    void setSideStrip(const QPixmap& strip) { m_strip = strip; }
    QPixmap sideStrip() const { return m_strip; }

    // A fresh menu tree of the current items; every action carries its item's index as data.
    SideStripMenu* build(QWidget* parent = nullptr);
    static int indexOf(const QAction* action);
    // Height in pixels of the level of `index`'s parent, as it is drawn (0 when empty).
    int levelHeight(int index);
    // Shows the menu at a screen point and returns the chosen item's index, 0 when none.
    int popup(const QPoint& at);
    // The menu while it is open (null otherwise).
    QMenu* openMenu() const { return m_open.data(); }

Q_SIGNALS:
    // The menu is about to run its own event loop (tests close it from here).
    void aboutToPopup(QMenu* menu);

private:
    void fill(QMenu* menu, int parentIndex);

    std::vector<PopupMenuItem> m_items;
    ImageList m_images;
    QPixmap m_background;
    QPixmap m_strip;
    int m_headerStyle = 0;
    bool m_gradient = false;
    QPointer<QMenu> m_open;
};

} // namespace platform::ui
