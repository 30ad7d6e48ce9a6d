#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace platform {

// The envelope every party of the bus exchanges. Receivers get it by reference and may fill
// Result (or, as the original contract allows, any other field) for the sender to read back.
struct HubMessage {
    qint32 MsgID = 0;
    qint32 SrcID = 0;
    qint32 DstID = 0;
    QString SrcDesc;
    QVariant Parameters;
    QVariant Result;
};

// Element i of a zero-based Parameters array, or the single value itself when i is 0.
QVariant hubParam(const QVariant& parameters, int i);

} // namespace platform

Q_DECLARE_METATYPE(platform::HubMessage)
