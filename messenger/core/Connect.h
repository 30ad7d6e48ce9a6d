#pragma once

#include <QObject>
#include <QPointer>

#include "platform/hub/Hub.h"

namespace telvora {

// The messenger's entry object: the one class the host creates.
class Connect : public QObject {
    Q_OBJECT
public:
    explicit Connect(QObject* parent = nullptr);
    ~Connect() override;

    Q_INVOKABLE void Init(QObject* DB, qint32 ID);

    qint32 pluginId() const { return m_pluginId; }
    platform::Hub* hub() const { return m_hub; }

private:
    void dMsgDB_MessageBroadcasted(platform::HubMessage& message);

    QPointer<platform::Hub> m_hub;
    qint32 m_pluginId = -1;
};

} // namespace telvora
