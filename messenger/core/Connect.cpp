/*
 * Init stores the plugin id and, when DB is a platform::Hub, subscribes to its broadcasts; for any
 * other object m_hub stays null, and the handler ignores every message.
 */
#include "messenger/core/Connect.h"

namespace telvora {

Connect::Connect(QObject* parent) : QObject(parent) {}

Connect::~Connect() = default;

void Connect::Init(QObject* DB, qint32 ID)
{
    m_pluginId = ID;
    m_hub = qobject_cast<platform::Hub*>(DB);
    if (m_hub)
        connect(m_hub, &platform::Hub::MessageBroadcasted, this,
                &Connect::dMsgDB_MessageBroadcasted);
}

void Connect::dMsgDB_MessageBroadcasted(platform::HubMessage&) {}

} // namespace telvora
