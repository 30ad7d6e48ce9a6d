#pragma once

#include <cstdint>

#include <QString>

// Addresses and message numbers of the bus, shared by the host and every plug-in.
namespace platform::hub {

constexpr qint32 HubAddressAll = -1;
constexpr qint32 HubAddressCore = -2;
constexpr qint32 HubAddressSettings = -3;
constexpr qint32 HubAddressPanel = -4;
constexpr qint32 SettingsPageIdOffset = 1000;
constexpr qint32 PanelComponentIdOffset = 2000;

// Host family.
enum HostMessage : qint32 {
    HubMenuRequest = 1,
    HubMenuAdd = 2,
    HubMenuClick = 3,
    HubSettingsRequest = 4,
    HubSettingsPageAdd = 5,
    HubSettingsApply = 6,
    HubSettingsOK = 7,
    HubShutdown = 8,
    HubPopupShow = 9,
    HubPopupClick = 10,
    HubPanelRequest = 11,
    HubPanelAdd = 12,
    HubPanelNotify = 13,
    HubPanelUnNotify = 14,
    HubPing = 15,
    HubPanelSelect = 16,
    HubPanelShow = 17,
    HubCreditsRequest = 18,
    HubCreditsAdd = 19,
};

// Messenger family.
enum MessengerMessage : qint32 {
    HubIRCSysCommand = 1001,
    HubIRCSendSysCommand = 1002,
    HubIRCSendUserCommand = 1003,
    HubIRCUserCommand = 1004,
    HubIRCChannelText = 1005,
    HubIRCSendText = 1006,
    HubIRCPrivateText = 1007,
    HubIRCUserJoin = 1008,
    HubIRCUserPart = 1009,
    HubIRCUserQuit = 1010,
    HubIRCNickChange = 1011,
    HubIRCNumericReply = 1012,
    HubIRCServerCommand = 1013,
    HubIRCSendRaw = 1014,
};

// Tray-menu command id of item `item` of plug-in `srcId`: ((k + 1) * 256 + item) * 100.
qint32 MenuItemData(qint32 srcId, qint32 item);
// Decoding takes the command id as whole hundreds.
quint8 MenuItemNumber(qint32 commandId);
quint8 MenuItemPlugin(qint32 commandId);

// The popup key stored by the core: the sender's address, "|", the sender's own key.
QString PopupKeyBuild(qint32 srcId, const QString& ownKey);
struct PopupKeyParts {
    qint32 dstId = 0;
    QString ownKey;
};
// Split at the first "|" only, so the sender's own key may itself hold "|".
PopupKeyParts PopupKeySplit(const QString& storedKey);

} // namespace platform::hub
