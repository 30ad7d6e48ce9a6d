/*
 * Holds the messenger's shared state along with the helpers that fill it and send through the
 * host's hub. takeServerEntry copies one server entry in, broadcast and ShowPopup send hub
 * messages, and setStartColours sets the chat colours. The free settingTo functions turn a number
 * read from a setting into a bounded whole number.
 */
#include "messenger/core/modDeclerations.h"

#include <cmath>
#include <limits>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/modBasicIO.h"
#include "platform/hub/HubProtocol.h"

namespace telvora {

namespace {

template <typename T> T roundedWithin(double number) {
    // NaN gives 0, and infinities fall to the clamps below. Examples for qint16: 2.5 gives 2, 3.5
    // gives 4, 40000.0 gives 32767, and -1e9 gives -32768.
    if (std::isnan(number))
        return 0;
    const double r = std::nearbyint(number); // half to even
    if (r <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(r);
}

} // namespace

qint16 settingToInt16(double number) {
    return roundedWithin<qint16>(number);
}

qint32 settingToInt32(double number) {
    return roundedWithin<qint32>(number);
}

modDeclerations::modDeclerations(MessengerContext& context) : m_context(context) {}

void modDeclerations::takeServerEntry(const ServerEntry& entry, const QString& nickname,
                                      const QString& locationPath) {
    ServerHost = entry.Host;
    ServerPort = entry.Port;
    SysChannel = entry.SysChannel;
    SysChannelKey = entry.SysChannelKey;
    MyNick = entry.ownNick(nickname);
    // BaseNick starts equal to the current nick.
    BaseNick = MyNick;
    UserLocation = entry.userLocation(locationPath);
}

void modDeclerations::broadcast(qint32 msgId, qint32 dstId, const QVariant& parameters,
                                const QString& srcDesc) const {
    // A QPointer becomes null once its hub object is destroyed, so messages sent after that are
    // dropped as well.
    if (HubDB)
        HubDB->broadcast(msgId, PluginID, dstId, srcDesc, parameters,
                         QVariant::fromValue(qint16(0)));
}

void modDeclerations::ShowPopup(const QString& Caption, const QString& Text, const QPixmap& Icon,
                                quint8 WavID, bool Sticky, const QString& Key, bool Clickable,
                                quint8 Kind, qint16 BackgroundID) const {
    runSilently(QStringLiteral("ShowPopup"), [&] {
        const SettingsStore& settings = m_context.settings();
        const auto off = [&settings](const char* key) {
            // Only the exact text "F" switches a popup kind off; an unset key reads "T".
            return settings.ReadSetting(QStringLiteral("Settings"), QLatin1String(key),
                                        QStringLiteral("T")) == QLatin1String("F");
        };
        // Any Kind other than 1 and 2 is always shown.
        if ((Kind == 1 && off("PopupPM")) || (Kind == 2 && off("PopupChan")))
            return;
        broadcast(platform::hub::HubPopupShow, platform::hub::HubAddressAll,
                  QVariantList{Text, Caption, int(WavID), QVariant::fromValue(Icon), Key,
                               int(BackgroundID), Clickable, Sticky},
                  QStringLiteral("IRC Plugin"));
    });
}

void modDeclerations::setStartColours() {
    // Each value is an IRC colour number plus 2. So 3 and 2 give IRC colours 1 and 0, and 16 gives
    // colour 14.
    PMTextColor = 3;
    PMBackColor = 2;
    AddonTextColor = 6;
    AddonBackColor = 2;
    ActionTextColor = 8;
    ActionBackColor = 2;
    OwnTextColor = 16;
    OwnBackColor = 2;
}

} // namespace telvora
