/*
 * Turns a flat list of items, numbered from 1 and each naming its parent by index, into a fresh
 * QMenu tree every time it is shown or measured. build() makes the top SideStripMenu and fill()
 * walks the list once per level, recursing into a new submenu for each item that has children.
 * Each action, separator and header stores its item's index in a dynamic property, so popup() and
 * levelHeight() can map an action back to its item. remove() renumbers parent indexes so the list
 * stays consistent after an erasure.
 */
#include "platform/ui/PopupMenu.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QWidgetAction>

namespace platform::ui {

namespace {

// Dynamic property that holds an action's item index from 1; indexOf() reads it back and gets 0
// from actions that lack it.
const char* const IndexProperty = "popupIndex";

bool isSeparator(const QString& caption) {
    return caption == QLatin1String("-");
}
// Any caption that starts with "-" other than "-" alone, so "-Tools" shows as a header reading
// "Tools".
bool isHeader(const QString& caption) {
    return caption.startsWith(QLatin1Char('-')) && !isSeparator(caption);
}

// A header band: style 1 white on a dark blue band, style 0 dark text on a light band. Drawn
// here rather than through a style sheet, which would bring Qt's style sheet engine (its rules
// and caches) into every menu.
class HeaderLabel : public QLabel {
public:
    HeaderLabel(const QString& text, int style) : QLabel(text), m_style(style) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText,
                         style == 1 ? QColor(Qt::white) : QColor(0x20, 0x20, 0x20));
        setPalette(palette);
    }

protected:
    // The band is painted in its own scope so this QPainter is ended before QLabel::paintEvent
    // opens its own painter on the same widget to draw the text over the band.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            if (m_style == 1) {
                QLinearGradient band(rect().topLeft(), rect().topRight());
                band.setColorAt(0, QColor(0x00, 0x00, 0x80));
                band.setColorAt(1, QColor(0x60, 0x80, 0xc0));
                p.fillRect(rect(), band);
            } else {
                p.fillRect(rect(), QColor(0xd8, 0xd8, 0xd8));
            }
        }
        QLabel::paintEvent(event);
    }

private:
    int m_style;
};

// The header is a disabled widget action, so it cannot be chosen; plain text format shows a
// caption containing markup exactly as typed.
QWidgetAction* headerAction(QMenu* menu, const QString& text, int style) {
    auto* action = new QWidgetAction(menu);
    auto* label = new HeaderLabel(text, style);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(6, 2, 6, 2);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    action->setDefaultWidget(label);
    action->setEnabled(false);
    return action;
}

} // namespace

SideStripMenu::SideStripMenu(QWidget* parent) : QMenu(parent) {}

void SideStripMenu::setStrip(const QPixmap& strip) {
    m_strip = strip;
    // The left margin is the strip's width plus one pixel, so the items start just right of the
    // strip; a null pixmap sets the margin back to 0.
    setContentsMargins(m_strip.isNull() ? 0 : m_strip.width() + 1, 0, 0, 0);
}

void SideStripMenu::paintEvent(QPaintEvent* event) {
    QMenu::paintEvent(event);
    if (m_strip.isNull())
        return;
    // The strip is drawn for the menu's full height, bottom-aligned like the picture it is cut
    // from.
    QPainter p(this);
    const int h = height();
    const QRect target(0, 0, m_strip.width(), h);
    // A strip at least as tall as the menu gives its bottom h rows: a 300-pixel strip on a
    // 200-pixel menu draws source rows 100 to 299. A shorter strip is stretched over the whole
    // height.
    if (m_strip.height() >= h)
        p.drawPixmap(target, m_strip, QRect(0, m_strip.height() - h, m_strip.width(), h));
    else
        p.drawPixmap(target, m_strip);
}

PopupMenu::PopupMenu(QObject* parent) : QObject(parent) {}

PopupMenu::~PopupMenu() = default;

int PopupMenu::addItem(const QString& caption, const QString& helpText, qint32 itemData,
                       int parentIndex, int iconIndex, bool checked, bool enabled,
                       const QString& key) {
    // A nonzero parent must already exist, so a parent always has a lower index than its children;
    // fill() relies on this. The new index is the new count: the third item added gets 3.
    if (parentIndex != 0 && !isValid(parentIndex))
        return 0;
    PopupMenuItem item;
    item.caption = caption;
    item.helpText = helpText;
    item.itemData = itemData;
    item.parentIndex = parentIndex;
    item.iconIndex = iconIndex;
    item.checked = checked;
    item.enabled = enabled;
    item.key = key;
    item.headerStyle = m_headerStyle;
    m_items.push_back(item);
    return count();
}

void PopupMenu::remove(int index) {
    if (!isValid(index))
        return;
    // Sub-items first, last to first so indexes stay right.
    for (int i = count(); i >= 1; --i)
        if (item(i).parentIndex == index)
            remove(i);
    m_items.erase(m_items.begin() + (index - 1));
    for (PopupMenuItem& it : m_items)
        if (it.parentIndex > index)
            --it.parentIndex;
}

void PopupMenu::clear() {
    m_items.clear();
}

int PopupMenu::indexOf(const QAction* action) {
    return action ? action->property(IndexProperty).toInt() : 0;
}

void PopupMenu::fill(QMenu* menu, int parentIndex) {
    // The whole list is scanned once per level, and children are looked for only after i, since a
    // child always comes after its parent.
    for (int i = 1; i <= count(); ++i) {
        const PopupMenuItem& it = item(i);
        if (it.parentIndex != parentIndex)
            continue;
        if (isSeparator(it.caption)) {
            menu->addSeparator()->setProperty(IndexProperty, i);
            continue;
        }
        if (isHeader(it.caption)) {
            QWidgetAction* header = headerAction(menu, it.caption.mid(1), it.headerStyle);
            header->setProperty(IndexProperty, i);
            menu->addAction(header);
            continue;
        }
        bool hasChildren = false;
        for (int j = i + 1; j <= count() && !hasChildren; ++j)
            hasChildren = item(j).parentIndex == i;
        QAction* action = nullptr;
        if (hasChildren) {
            auto* sub = new SideStripMenu(menu);
            sub->setTitle(it.caption);
            fill(sub, i);
            action = menu->addMenu(sub);
        } else {
            action = menu->addAction(it.caption);
        }
        action->setProperty(IndexProperty, i);
        action->setStatusTip(it.helpText);
        action->setEnabled(it.enabled);
        if (it.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Icons are set only when an image-list callback is present and the item names an image
        // index.
        if (m_images && it.iconIndex >= 0)
            action->setIcon(m_images(it.iconIndex));
        // addItem() leaves isDefault and ownerDrawn false; they take effect only when set through
        // item().
        if (it.isDefault) {
            QFont f = action->font();
            f.setBold(true);
            action->setFont(f);
            menu->setDefaultAction(action);
        }
    }
}

SideStripMenu* PopupMenu::build(QWidget* parent) {
    auto* menu = new SideStripMenu(parent);
    bool ownerDrawnTop = false;
    // Only the top menu gets the strip, and only when at least one top-level item is owner-drawn;
    // submenus made in fill() get none.
    for (const PopupMenuItem& it : m_items)
        ownerDrawnTop = ownerDrawnTop || (it.parentIndex == 0 && it.ownerDrawn);
    if (ownerDrawnTop)
        menu->setStrip(m_strip);
    fill(menu, 0);
    return menu;
}

int PopupMenu::levelHeight(int index) {
    if (!isValid(index))
        return 0;
    const int parent = item(index).parentIndex;
    // A throwaway tree is built and measured by its size hint; the unique_ptr deletes it, and the
    // submenus go with it because each was created with its menu as parent.
    std::unique_ptr<SideStripMenu> menu(build());
    if (parent == 0)
        return menu->sizeHint().height();
    // A submenu: find it by its parent's index.
    for (QAction* a : menu->findChildren<QAction*>())
        if (indexOf(a) == parent && a->menu())
            return a->menu()->sizeHint().height();
    return 0;
}

int PopupMenu::popup(const QPoint& at) {
    std::unique_ptr<SideStripMenu> menu(build());
    // m_open is a QPointer, so openMenu() becomes null once the menu is destroyed. aboutToPopup is
    // emitted before exec() starts its own event loop.
    m_open = menu.get();
    Q_EMIT aboutToPopup(menu.get());
    QPointer<PopupMenu> self(this);
    QAction* chosen = menu->exec(at);
    // Whoever owns us may have gone while the menu was open (the program shutting down).
    if (!self)
        return 0;
    m_open.clear();
    return indexOf(chosen);
}

} // namespace platform::ui
