#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "platform/hub/Hub.h"

namespace telvora {

class MessengerContext;
struct ServerEntry;

// The messenger's shared state (the start routine that fills it is the composition root's). One
// instance per messenger, kept by the messenger's context.
class modDeclerations {
public:
    explicit modDeclerations(MessengerContext& context);

    // The hub object the host handed over (every part of the messenger broadcasts through it)
    // and the messenger's hub address.
    QPointer<platform::Hub> HubDB;
    qint32 PluginID = 0;

    // Set by the last step of the first start; never cleared.
    bool MessengerStarted = false;
    // The next Reconnect disconnects and connects again.
    bool ReconnectNeeded = false;

    // Taken from the selected server entry at every start.
    QString ServerHost;
    qint32 ServerPort = 0;
    QString SysChannel;
    QString SysChannelKey;
    // The own current nick, the nick without a state tag, and the location sent after "UL:".
    QString MyNick;
    QString BaseNick;
    QString UserLocation;

    // Ignored nicks, each without its state tag and followed by "@".
    QString IgnoreList;
    // A private window the member closes is hidden instead.
    bool HideInactive = false;

    // Chat line colours: an IRC colour number plus 2 (1 means no colour).
    quint8 PMTextColor = 0, PMBackColor = 0;
    quint8 AddonTextColor = 0, AddonBackColor = 0;
    quint8 ActionTextColor = 0, ActionBackColor = 0;
    quint8 OwnTextColor = 0, OwnBackColor = 0;
    // The chat colours the messenger starts with (black on white, add-on lines and actions in
    // their own colours, the member's own lines in grey).
    void setStartColours();

    // Mail and announcement state loaded at every start: the mail check period in minutes, the
    // outgoing mail counter, the queue of outgoing mail files ("name|" each) and the number of
    // the last announcement seen.
    qint16 MailInterval = 0;
    qint32 SendMailID = 0;
    QString SendQueue;
    qint32 AnnID = 0;

    // A file is being sent (one transfer at a time); the send dialog refuses another meanwhile.
    bool TransferInProgress = false;

    // Takes the server, channel, nick and location from a server entry and the member's
    // nickname and location path settings.
    void takeServerEntry(const ServerEntry& entry, const QString& nickname,
                         const QString& locationPath);

    // A messenger-family or host-family message from the messenger: SrcID PluginID, Result a
    // 16-bit 0. Nothing is sent before the host handed over its hub object.
    void broadcast(qint32 msgId, qint32 dstId, const QVariant& parameters,
                   const QString& srcDesc = QStringLiteral("IRC")) const;

    // Asks the host for a popup (HubPopupShow to every party, described "IRC Plugin"). Kind 1 (a
    // private message) and Kind 2 (a channel message) are left out while the member switched
    // those popups off (Settings\PopupPM, Settings\PopupChan). Ends silently on any failure.
    void ShowPopup(const QString& Caption, const QString& Text, const QPixmap& Icon, quint8 WavID,
                   bool Sticky, const QString& Key, bool Clickable, quint8 Kind,
                   qint16 BackgroundID) const;

    // The community's service bot.
    static QString ServiceNick() { return QStringLiteral("ArdovanServ"); }
    static bool isServiceNick(const QString& nick) {
        return nick.toUpper() == QLatin1String("ARDOVANSERV");
    }

private:
    MessengerContext& m_context;
};

// A whole number read from a setting's text: its leading number, rounded half to even and held
// within the type's range.
qint16 settingToInt16(double number);
qint32 settingToInt32(double number);

} // namespace telvora
