/*
 * Reads, writes, deletes and lists registry values as plain text, and replaces numeric resource
 * tags on a form's widgets with strings from a table. The registry routines go through
 * HostRegistry's get, set, remove, keyExists and subkeys. ApplyResourceCaptions walks every
 * descendant widget of the form and passes each tag or text to lookUp, which gives a string only
 * when that text is a number present in the table.
 */
#include "host/devforms/Module4.h"

#include "platform/registry/HostRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>

namespace ardovan {

namespace {

QString cutAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

// The table's string for a numeric text, or nothing.
bool lookUp(const QVariant& tag, const Module4::StringTable& table, QString* out) {
    bool numeric = false;
    // The text is trimmed before it is read as a number: " 12 " finds entry 12, while "12a" or ""
    // is not numeric and leaves out untouched.
    const int id = tag.toString().trimmed().toInt(&numeric);
    if (!numeric || !table.contains(id))
        return false;
    *out = table.value(id);
    return true;
}

void setCaption(QWidget* w, const QString& text) {
    // A button, label or group box gets its caption and a top-level window gets its title; any
    // other widget is left as it is.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (w->isWindow())
        w->setWindowTitle(text);
}

void applyToMenu(QMenu* menu, const Module4::StringTable& table) {
    QString text;
    if (lookUp(menu->title(), table, &text))
        menu->setTitle(text);
    for (QAction* a : menu->actions()) {
        if (lookUp(a->text(), table, &text))
            a->setText(text);
    }
}

} // namespace

QString Module4::ReadRegistryValue(platform::HostRegistry& root, const QString& path,
                                   const QString& name) {
    const QVariant value = root.get(path, name, platform::HostRegistry::Text);
    if (!value.isValid())
        return {};
    const QString text = value.toString();
    // A text of 1024 characters or more gives "", so the longest value read is 1023 characters.
    if (text.size() >= ValueBufferChars)
        return {};
    return cutAtNul(text);
}

bool Module4::WriteRegistryValue(platform::HostRegistry& root, const QString& path,
                                 const QString& name, const QString& value) {
    return root.set(path, name, value.isEmpty() ? QStringLiteral(" ") : value,
                    platform::HostRegistry::Text);
}

bool Module4::DeleteRegistryValue(platform::HostRegistry& root, const QString& path,
                                  const QString& name) {
    // A missing value gives false without calling remove.
    if (!root.get(path, name, platform::HostRegistry::Text).isValid())
        return false;
    return root.remove(path, name);
}

QString Module4::EnumRegistryKeys(platform::HostRegistry& root, const QString& path) {
    if (!root.keyExists(path))
        return {};
    QString list;
    for (const QString& key : root.subkeys(path)) {
        const QString name = cutAtNul(key.trimmed());
        // An empty name ends the list, so subkeys after it are not listed.
        if (name.isEmpty())
            break;
        // Each name is followed by a CR, the last one too: subkeys "A" and "B" give "A\rB\r".
        list += name + QLatin1Char('\r');
    }
    return list;
}

void Module4::ApplyResourceCaptions(QWidget* form, const StringTable& table) {
    if (!form)
        return;
    // One buffer serves every lookup; it is written only when a lookup succeeds, and each use
    // follows such a success, so no earlier string reaches another widget.
    QString text;
    if (lookUp(form->property("Tag"), table, &text))
        form->setWindowTitle(text);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Menus are the form's children each, so every one comes by once.
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            // Only actions without a menu are renamed here; a menu's title is set when its QMenu
            // comes by.
            for (QAction* a : bar->actions())
                if (!a->menu() && lookUp(a->text(), table, &text))
                    a->setText(text);
        } else if (auto* menu = qobject_cast<QMenu*>(w)) {
            applyToMenu(menu, table);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (lookUp(tabs->tabData(i), table, &text))
                    tabs->setTabText(i, text);
                if (lookUp(tabs->tabToolTip(i), table, &text))
                    tabs->setTabToolTip(i, text);
            }
        } else if (auto* tools = qobject_cast<QToolBar*>(w)) {
            for (QAction* a : tools->actions())
                if (lookUp(a->property("Tag"), table, &text))
                    a->setToolTip(text);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            QTreeWidgetItem* header = tree->headerItem();
            for (int c = 0; header && c < header->columnCount(); ++c)
                if (lookUp(header->data(c, Qt::UserRole), table, &text))
                    header->setText(c, text);
        } else {
            if (lookUp(w->property("Tag"), table, &text))
                setCaption(w, text);
            if (lookUp(w->toolTip(), table, &text))
                w->setToolTip(text);
        }
    }
}

} // namespace ardovan
