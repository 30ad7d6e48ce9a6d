#pragma once

#include "platform/hub/HubMessage.h"

#include <limits>

#include <QObject>
#include <QPointer>

namespace platform {

// One party's end of the process-wide message bus. Every live Hub object of the process receives
// what any other one broadcasts, synchronously, before BroadcastMessage returns.
class Hub : public QObject {
    Q_OBJECT
public:
    static constexpr qint32 NoAddress = std::numeric_limits<qint32>::min();

    explicit Hub(QObject* parent = nullptr);
    ~Hub() override;

    // The address of the party holding this object, as the host stated it when handing it
    // over. It orders delivery (settings pages first) and names the party in Erroreus.
    qint32 address() const { return m_address; }
    void setAddress(qint32 address) { m_address = address; }
    QString description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }

    void BroadcastMessage(HubMessage& message);
    void BroadcastMessage(qint32& MsgID, qint32& SrcID, qint32& DstID, QString& SrcDesc,
                          QVariant& Parameters, QVariant& Result);
    // Convenience for senders that do not read anything back: returns the filled Result.
    QVariant broadcast(qint32 msgId, qint32 srcId, qint32 dstId, const QString& srcDesc,
                       const QVariant& parameters = QVariant::fromValue(qint16(0)),
                       const QVariant& result = QVariant::fromValue(qint16(0)));

    // Number of live hub objects in the process (for tests and diagnostics).
    static int liveCount();

Q_SIGNALS:
    void MessageBroadcasted(platform::HubMessage& message);
    void ClientTerminated(qint32 SrcID, const QString& SrcDesc);
    void Erroreus(qint32 SrcID, const QString& SrcDesc);

private:
    void reportFailure(Hub* failed);

    qint32 m_address = NoAddress;
    QString m_description;
};

} // namespace platform
