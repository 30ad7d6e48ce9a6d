#pragma once

#include "platform/ui/PopupMenu.h"
#include "platform/ui/TrayIcon.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QVariant>

namespace ardovan {

// The tray form: the notification icon with its tooltip, and the popup menu it opens.
class fSysTray : public QObject {
    Q_OBJECT
public:
    // The tip field holds 64 characters with its terminating NUL.
    static constexpr int MaxTipLength = 63;

    explicit fSysTray(QObject* parent = nullptr);
    ~fSysTray() override;

    // Shows the icon, with the program's description as its first tip.
    void Initialise(const QIcon& icon);

    QString ToolTip() const { return m_tip; }
    void setToolTip(const QString& tip);
    QIcon IconHandle() const { return m_icon; }
    void setIconHandle(const QIcon& icon);

    void setImageList(platform::ui::PopupMenu::ImageList images);
    platform::ui::PopupMenu* PopupMenuObject() const { return m_menu; }
    platform::ui::TrayIcon* trayIcon() const { return m_tray; }

    // The new item's index, 0 when refused.
    int AddMenuItem(const QString& caption, bool isDefault, qint32 itemData, int parentIndex,
                    int iconIndex, bool checked, bool enabled, const QString& key);
    // False (error 9) for an index outside 1 to the item count.
    bool EnableMenuItem(int index, bool state);
    bool RemoveMenuItem(int index);
    // vKey: an index when numeric, else the key of the first item bearing it.
    int resolve(const QVariant& vKey) const;
    bool Default(const QVariant& vKey) const;
    bool setDefault(const QVariant& vKey, bool state);
    bool Checked(const QVariant& vKey) const;
    bool setChecked(const QVariant& vKey, bool state);
    QString MenuCaption(const QVariant& vKey) const;
    QString MenuKey(const QVariant& vKey) const;

    bool MenuGradientHiLite() const;
    void setMenuGradientHiLite(bool flag);
    int MenuHeaderStyle() const;
    void setMenuHeaderStyle(int style);
    bool MenuOwnerDraw(int index) const;
    bool setMenuOwnerDraw(int index, bool flag);

    // Height in pixels of the level that holds item pIndex; `items` grows by its item count.
    int MenuHeight(int pIndex, int& items);

    // Opens the menu at the pointer (or the stand-in window) plus the offsets; raises MenuClick
    // for a chosen item.
    void ShowMenu(int xOff, int yOff);
    void Clear();

Q_SIGNALS:
    void SysTrayMouseDown(int button);
    void SysTrayMouseUp(int button);
    void SysTrayMouseMove();
    void SysTrayDoubleClick(int button);
    void MenuClick(int index, const QString& key, qint32 id);

private:
    platform::ui::TrayIcon* m_tray;
    platform::ui::PopupMenu* m_menu;
    QString m_tip;
    QIcon m_icon;
};

} // namespace ardovan
