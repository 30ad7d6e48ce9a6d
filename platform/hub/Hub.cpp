/*
 * Keeps a process-wide list of every live Hub and delivers each broadcast synchronously to all of
 * them except the sender, settings pages first. Construction adds an object to that list and
 * destruction removes it. A broadcast works on an ordered copy of the list, so receivers may
 * create or destroy hubs while it runs. An exception thrown out of a receiver's handler is caught
 * and logged, and it becomes an Erroreus signal on every other live hub; delivery then goes on to
 * the next receiver.
 */
#include "platform/hub/Hub.h"

#include <algorithm>
#include <exception>
#include <vector>

#include <QDebug>

namespace platform {

namespace {

// Function-local static, so the list exists before the first Hub is built, whatever the order of
// static initialisation. It holds plain pointers and owns nothing.
std::vector<Hub*>& registry()
{
    static std::vector<Hub*> hubs;
    return hubs;
}

// Settings pages (k + 1000) hear every message before anybody else, so that a page has saved
// its values before its plug-in reloads them on HubSettingsOK.
int deliveryRank(const Hub* hub)
{
    const qint32 a = hub->address();
    // For example, address 1003 ranks 0, while 3, 2000 and NoAddress rank 1.
    return (a >= 1000 && a < 2000) ? 0 : 1;
}

} // namespace

QVariant hubParam(const QVariant& parameters, int i)
{
    if (parameters.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = parameters.toList();
        return (i >= 0 && i < list.size()) ? list.at(i) : QVariant();
    }
    if (parameters.metaType().id() == QMetaType::QStringList) {
        const QStringList list = parameters.toStringList();
        return (i >= 0 && i < list.size()) ? QVariant(list.at(i)) : QVariant();
    }
    // Any other type counts as one single value: index 0 returns it and every other index returns
    // an invalid QVariant, as do out-of-range list indices.
    return i == 0 ? parameters : QVariant();
}

Hub::Hub(QObject* parent) : QObject(parent) { registry().push_back(this); }

Hub::~Hub()
{
    auto& hubs = registry();
    hubs.erase(std::remove(hubs.begin(), hubs.end(), this), hubs.end());
}

int Hub::liveCount() { return int(registry().size()); }

void Hub::BroadcastMessage(HubMessage& message)
{
    // Receivers may create or delete hub objects while we deliver: work over a snapshot of
    // guarded pointers and skip the ones that died on the way.
    std::vector<Hub*> ordered = registry();
    // stable_sort keeps construction order within each rank, so the pages hear the message in the
    // order they were created, and so do the rest.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Hub* a, const Hub* b) { return deliveryRank(a) < deliveryRank(b); });
    std::vector<QPointer<Hub>> snapshot(ordered.begin(), ordered.end());
    QPointer<Hub> self(this);

    for (const QPointer<Hub>& receiver : snapshot) {
        // The sender never receives its own message.
        if (!receiver || receiver.data() == self.data())
            continue;
        try {
            Q_EMIT receiver->MessageBroadcasted(message);
        } catch (const std::exception& e) {
            qWarning("hub: receiver %d failed on message %d: %s", receiver ? receiver->address() : -1,
                     message.MsgID, e.what());
            // The handler may have destroyed its own receiver before throwing, so the guard is
            // checked again.
            if (receiver)
                reportFailure(receiver.data());
        } catch (...) {
            qWarning("hub: receiver failed on message %d", message.MsgID);
            if (receiver)
                reportFailure(receiver.data());
        }
    }
}

void Hub::BroadcastMessage(qint32& MsgID, qint32& SrcID, qint32& DstID, QString& SrcDesc,
                           QVariant& Parameters, QVariant& Result)
{
    // Copies the arguments into one envelope and writes every field back afterwards, so a
    // receiver's change to any field reaches the caller's variables.
    HubMessage m{MsgID, SrcID, DstID, SrcDesc, Parameters, Result};
    BroadcastMessage(m);
    MsgID = m.MsgID;
    SrcID = m.SrcID;
    DstID = m.DstID;
    SrcDesc = m.SrcDesc;
    Parameters = m.Parameters;
    Result = m.Result;
}

QVariant Hub::broadcast(qint32 msgId, qint32 srcId, qint32 dstId, const QString& srcDesc,
                        const QVariant& parameters, const QVariant& result)
{
    HubMessage m{msgId, srcId, dstId, srcDesc, parameters, result};
    BroadcastMessage(m);
    return m.Result;
}

void Hub::reportFailure(Hub* failed)
{
    const qint32 address = failed->address();
    const QString description = failed->description();
    // A fresh snapshot, because an Erroreus handler may destroy hubs. Only the failed hub is left
    // out; the sender of the broadcast is told too.
    std::vector<QPointer<Hub>> snapshot(registry().begin(), registry().end());
    for (const QPointer<Hub>& other : snapshot) {
        if (!other || other.data() == failed)
            continue;
        try {
            Q_EMIT other->Erroreus(address, description);
        } catch (...) {
            qWarning("hub: an Erroreus handler failed");
        }
    }
}

} // namespace platform
