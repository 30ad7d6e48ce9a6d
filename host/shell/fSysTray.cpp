/*
 * Combines a tray icon and its popup menu into one component. Items are added with AddMenuItem and
 * found later by 1-based index or by key through resolve. ShowMenu pops the menu at the tray's
 * anchor and emits MenuClick with the chosen item's index, key and item data. The icon's mouse
 * signals are connected to this object's slots. Setting an unchanged icon or tooltip does nothing.
 */
#include "host/shell/fSysTray.h"

namespace ardovan {

fSysTray::fSysTray(QObject* parent)
    : QObject(parent), m_tray(new platform::ui::TrayIcon(this)),
      m_menu(new platform::ui::PopupMenu(this)) {
    connect(m_tray, &platform::ui::TrayIcon::mouseDown, this, &fSysTray::SysTrayMouseDown);
    connect(m_tray, &platform::ui::TrayIcon::mouseUp, this, &fSysTray::SysTrayMouseUp);
    connect(m_tray, &platform::ui::TrayIcon::mouseMove, this, &fSysTray::SysTrayMouseMove);
    connect(m_tray, &platform::ui::TrayIcon::doubleClick, this, &fSysTray::SysTrayDoubleClick);
}

fSysTray::~fSysTray() {
    // Hides the icon so it does not linger in the tray after this component is destroyed.
    m_tray->hide();
}

void fSysTray::Initialise(const QIcon& icon) {
    m_icon = icon;
    m_tray->setIcon(icon);
    setToolTip(QStringLiteral("Ardovan System Tray Component"));
    m_tray->show();
}

void fSysTray::setToolTip(const QString& tip) {
    // The tip is cut to MaxTipLength before comparing, so two tips that differ only past the limit
    // count as equal.
    const QString cut = tip.left(MaxTipLength);
    if (cut == m_tip)
        return;
    m_tip = cut;
    m_tray->setToolTip(m_tip);
}

void fSysTray::setIconHandle(const QIcon& icon) {
    // Icons are compared by cache key, so a separate QIcon holding the same picture is still set
    // again.
    if (icon.cacheKey() == m_icon.cacheKey())
        return;
    m_icon = icon;
    m_tray->setIcon(icon);
}

void fSysTray::setImageList(platform::ui::PopupMenu::ImageList images) {
    m_menu->setImageList(std::move(images));
}

int fSysTray::AddMenuItem(const QString& caption, bool isDefault, qint32 itemData, int parentIndex,
                          int iconIndex, bool checked, bool enabled, const QString& key) {
    const int index = m_menu->addItem(caption, QString(), itemData, parentIndex, iconIndex, checked,
                                      enabled, key);
    // The default mark is set only when addItem returned a valid index above 0.
    if (index > 0 && isDefault)
        m_menu->item(index).isDefault = true;
    return index;
}

bool fSysTray::EnableMenuItem(int index, bool state) {
    if (!m_menu->isValid(index))
        return false;
    m_menu->item(index).enabled = state;
    return true;
}

bool fSysTray::RemoveMenuItem(int index) {
    if (!m_menu->isValid(index))
        return false;
    m_menu->remove(index);
    return true;
}

// A non-string number is taken as an index. A string that trims to a number, such as " 3 ", is
// also an index and is never looked up as a key. Any other value is matched by key, first match
// from index 1. Returns 0 when nothing matches, including an index out of range.
int fSysTray::resolve(const QVariant& vKey) const {
    bool numeric = false;
    const int index = vKey.toInt(&numeric);
    if (numeric && vKey.metaType().id() != QMetaType::QString)
        return m_menu->isValid(index) ? index : 0;
    if (vKey.metaType().id() == QMetaType::QString) {
        const int asNumber = vKey.toString().trimmed().toInt(&numeric);
        if (numeric)
            return m_menu->isValid(asNumber) ? asNumber : 0;
    }
    const QString key = vKey.toString();
    for (int i = 1; i <= m_menu->count(); ++i)
        if (m_menu->item(i).key == key)
            return i;
    return 0;
}

bool fSysTray::Default(const QVariant& vKey) const {
    const int i = resolve(vKey);
    return i > 0 && m_menu->item(i).isDefault;
}

bool fSysTray::setDefault(const QVariant& vKey, bool state) {
    const int i = resolve(vKey);
    if (i <= 0)
        return false;
    m_menu->item(i).isDefault = state;
    return true;
}

bool fSysTray::Checked(const QVariant& vKey) const {
    const int i = resolve(vKey);
    return i > 0 && m_menu->item(i).checked;
}

bool fSysTray::setChecked(const QVariant& vKey, bool state) {
    const int i = resolve(vKey);
    if (i <= 0)
        return false;
    m_menu->item(i).checked = state;
    return true;
}

QString fSysTray::MenuCaption(const QVariant& vKey) const {
    const int i = resolve(vKey);
    return i > 0 ? m_menu->item(i).caption : QString();
}

QString fSysTray::MenuKey(const QVariant& vKey) const {
    const int i = resolve(vKey);
    return i > 0 ? m_menu->item(i).key : QString();
}

bool fSysTray::MenuGradientHiLite() const {
    return m_menu->gradientHiLite();
}
void fSysTray::setMenuGradientHiLite(bool flag) {
    m_menu->setGradientHiLite(flag);
}
int fSysTray::MenuHeaderStyle() const {
    return m_menu->headerStyle();
}
void fSysTray::setMenuHeaderStyle(int style) {
    m_menu->setHeaderStyle(style);
}

bool fSysTray::MenuOwnerDraw(int index) const {
    return m_menu->isValid(index) && m_menu->item(index).ownerDrawn;
}

bool fSysTray::setMenuOwnerDraw(int index, bool flag) {
    if (!m_menu->isValid(index))
        return false;
    m_menu->item(index).ownerDrawn = flag;
    return true;
}

int fSysTray::MenuHeight(int pIndex, int& items) {
    if (!m_menu->isValid(pIndex))
        return 0;
    // Counts the siblings of pIndex (the items sharing its parent, itself included) and adds them
    // to `items` without resetting it, so the caller must start it at zero.
    const int parent = m_menu->item(pIndex).parentIndex;
    for (int i = 1; i <= m_menu->count(); ++i)
        if (m_menu->item(i).parentIndex == parent)
            ++items;
    return m_menu->levelHeight(pIndex);
}

void fSysTray::ShowMenu(int xOff, int yOff) {
    const QPoint at = m_tray->menuAnchor() + QPoint(xOff, yOff);
    const int chosen = m_menu->popup(at);
    // A cancelled menu gives 0 and emits nothing.
    if (chosen > 0 && m_menu->isValid(chosen))
        Q_EMIT MenuClick(chosen, m_menu->item(chosen).key, m_menu->item(chosen).itemData);
}

void fSysTray::Clear() {
    m_menu->clear();
}

} // namespace ardovan
