/*
 * Shows the host's toast popups and sends clicks on them back through the hub. Display turns its
 * arguments into a ToastSpec: a gradient background chosen by number, a duration passed through
 * the host's scaled(), and the caller's key and flags. If sounds are on, it also plays a numbered
 * sound from the program folder, then hands the spec to the ToastManager. The constructor wires
 * the manager's clicked signal to mobjPopups_PopupMessageClicked. That handler splits the popup's
 * key and broadcasts HubPopupClick from the core address to the destination id the key carries.
 */
#include "host/popups/frmMsgHost.h"

#include "host/core/FolderPath.h"
#include "host/core/HostContext.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/SoundPlayer.h"

#include <QLinearGradient>
#include <QPainter>

namespace ardovan {

namespace hub = platform::hub;

frmMsgHost::frmMsgHost(HostContext& host, QObject* parent) : QObject(parent), m_host(host) {
    // The default player is the platform's SoundPlayer; Display skips sound whenever this function
    // is empty.
    playSound = [](const QString& path) { platform::ui::SoundPlayer::play(path); };
    connect(&m_popups, &platform::ui::ToastManager::clicked, this,
            &frmMsgHost::mobjPopups_PopupMessageClicked);
}

QString frmMsgHost::soundFile(int wavId) {
    // Only 1, 2 and 3 name a file; any other number, 0 included, gives an empty path and so no
    // sound.
    switch (wavId) {
    case 1:
        return QStringLiteral("Resources/Sounds/newemail.wav");
    case 2:
        return QStringLiteral("Resources/Sounds/type.wav");
    case 3:
        return QStringLiteral("Resources/Sounds/online.wav");
    default:
        return {};
    }
}

QPixmap frmMsgHost::imgBack(int index) {
    static const QColor tops[3] = {QColor(0x20, 0x40, 0x80), QColor(0x20, 0x60, 0x30),
                                   QColor(0x70, 0x20, 0x20)};
    // An index outside 0 to 2 falls back to the first colour, so imgBack(7) paints the same as
    // imgBack(0).
    const QColor top = tops[(index >= 0 && index < 3) ? index : 0];
    QPixmap pm(240, 80);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, top);
    // The gradient runs from the chosen colour at the top to the same colour at 40% brightness
    // (darker(250)) at the bottom.
    g.setColorAt(1, top.darker(250));
    p.fillRect(pm.rect(), g);
    return pm;
}

void frmMsgHost::Display(const QString& Text, const QString& Caption, int WavID,
                         const QPixmap& Icon, const QString& Key, int BackgroundID, bool Clickable,
                         bool Sticky) {
    platform::ui::ToastSpec spec;
    spec.text = Text;
    spec.caption = Caption;
    spec.icon = Icon;
    spec.background = imgBack(BackgroundID);
    spec.key = Key;
    spec.clickable = Clickable;
    spec.sticky = Sticky;
    spec.durationMs = m_host.scaled(DisplayMs);
    const QString sound = soundFile(WavID);
    // A sound plays only when the host has sounds on, the number maps to a file and a player is
    // set; the relative path is appended to the program folder.
    if (m_host.PlaySounds && !sound.isEmpty() && playSound)
        playSound(AddBackslash(m_host.programFolder()) + sound);
    m_popups.show(spec);
}

void frmMsgHost::mobjPopups_PopupMessageClicked(const QString& key) {
    platform::Hub* db = m_host.MsgDB();
    // With no hub, the click is dropped.
    if (!db)
        return;
    // The key carries both the plug-in to answer and that plug-in's own key, which it gets back as
    // the broadcast's parameter.
    const hub::PopupKeyParts parts = hub::PopupKeySplit(key);
    db->broadcast(hub::HubPopupClick, hub::HubAddressCore, parts.dstId, QStringLiteral("Core"),
                  QVariant(parts.ownKey));
}

} // namespace ardovan
