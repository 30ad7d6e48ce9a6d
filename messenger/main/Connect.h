#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

#include "platform/hub/Hub.h"

namespace telvora {

class MessengerContext;

// The messenger's entry object, the one object the host creates ("Vantrel.Connect"). Init hands
// it the host's hub object and the plug-in's address; from then on it answers the host's menu,
// settings, popup, credits and shutdown messages, carries out the send requests of the
// messenger's own message family, starts the messenger and closes it at shutdown.
class Connect : public QObject {
    Q_OBJECT
public:
    // Every part of one messenger shares `context`; a default context is made when none is given.
    explicit Connect(std::shared_ptr<MessengerContext> context = nullptr,
                     QObject* parent = nullptr);
    // Runs the shutdown work unless HubShutdown ran it already.
    ~Connect() override;

    Q_INVOKABLE void Init(QObject* DB, qint32 ID);

    MessengerContext& context() const { return *m_context; }
    platform::Hub* hub() const { return m_dMsgDB; }

    // The shutdown work: QUIT with the member's quit message, then the windows unloaded. Runs
    // once per object.
    void Class_Terminate();
    bool terminated() const { return m_terminated; }

private:
    void dMsgDB_MessageBroadcasted(platform::HubMessage& message);
    void LoadSettings();
    void StartMessenger();

    std::shared_ptr<MessengerContext> m_context;
    QPointer<platform::Hub> m_dMsgDB;
    bool m_terminated = false;
};

} // namespace telvora
