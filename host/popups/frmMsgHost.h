#pragma once

#include "platform/ui/ToastPopup.h"

#include <functional>

#include <QObject>
#include <QPixmap>
#include <QString>

namespace ardovan {

class HostContext;

// The host's popup messages: its own (the wireless state) and those plug-ins ask for. A click on
// a clickable popup goes back to its plug-in as HubPopupClick.
class frmMsgHost : public QObject {
    Q_OBJECT
public:
    static constexpr int DisplayMs = 5000;

    explicit frmMsgHost(HostContext& host, QObject* parent = nullptr);

    void Display(const QString& Text, const QString& Caption, int WavID, const QPixmap& Icon,
                 const QString& Key, int BackgroundID, bool Clickable, bool Sticky);

    // The sound file of a sound number, relative to the program folder; empty for none.
    static QString soundFile(int wavId);
    // Plays a sound file (the system's player by default; tests record).
    std::function<void(const QString& path)> playSound;

    platform::ui::ToastManager& popups() { return m_popups; }
    // Background pictures 0 to 2.
    static QPixmap imgBack(int index);

    void mobjPopups_PopupMessageClicked(const QString& key);

private:
    HostContext& m_host;
    platform::ui::ToastManager m_popups;
};

} // namespace ardovan
