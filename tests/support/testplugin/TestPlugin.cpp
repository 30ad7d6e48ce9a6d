/*
 * Implements the test plug-in's components. The factory turns a prog ID into a new component, and
 * each component's Init attaches a Recorder to the hub object it is given. The Recorder receives
 * every hub broadcast but keeps only those sent to its own ID or to all. It logs each kept message
 * to one list that the whole library shares, and to a file if one is named. It stores the
 * message's fields and then calls answer. TestPluginObject answers four kinds of request by
 * broadcasting an add message to a fixed address.
 */
#include "tests/support/testplugin/TestPlugin.h"

#include "platform/hub/HubProtocol.h"

#include <QFile>

namespace testplugin {

using namespace platform::hub;

namespace {
// A function-local static, so every Recorder in the library, whichever component owns it, reads
// and writes the same list. eventLog on any instance returns every party's lines, and clearLog
// empties them for all.
QStringList& sharedLog() {
    static QStringList log;
    return log;
}
bool initFails() {
    return !qEnvironmentVariableIsEmpty("ARDOVAN_TESTPLUGIN_FAIL_INIT");
}

// Also appended to the file named by ARDOVAN_TESTPLUGIN_LOG, for tests that run the host as a
// process of its own.
void log(const QString& line) {
    sharedLog() << line;
    const QString path = qEnvironmentVariable("ARDOVAN_TESTPLUGIN_LOG");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}
} // namespace

QStringList Recorder::eventLog() const {
    return sharedLog();
}
void Recorder::clearLog() {
    sharedLog().clear();
}

// The failure switch is checked before anything is stored or connected. If db is not a Hub, the id
// and party are still kept, but nothing is connected and send does nothing.
bool Recorder::attach(QObject* db, qint32 id, const QString& party) {
    if (initFails())
        return false;
    m_hub = qobject_cast<platform::Hub*>(db);
    m_id = id;
    m_party = party;
    if (!m_hub)
        return false;
    connect(m_hub, &platform::Hub::MessageBroadcasted, this, [this](platform::HubMessage& m) {
        if (m.DstID != m_id && m.DstID != HubAddressAll)
            return;
        log(QStringLiteral("%1:%2:%3:%4").arg(m_party).arg(m.MsgID).arg(m.SrcID).arg(m.DstID));
        // Fields are stored in the order MsgID, SrcID, DstID, SrcDesc, Parameters, so tests read
        // received() by these positions.
        m_received << QVariant(QVariantList{m.MsgID, m.SrcID, m.DstID, m.SrcDesc, m.Parameters});
        // Called only after logging and storing, so a test sees the request even when the answer
        // fails.
        answer(m);
    });
    log(QStringLiteral("%1:init:%2").arg(party).arg(id));
    return true;
}

void Recorder::send(qint32 msgId, qint32 dstId, const QVariant& parameters) {
    if (m_hub)
        m_hub->broadcast(msgId, m_id, dstId, QStringLiteral("Test"), parameters);
}

// This line goes only to the file, never to the shared list, so only a test reading the file sees
// the release.
TestPluginObject::~TestPluginObject() {
    const QString path = qEnvironmentVariable("ARDOVAN_TESTPLUGIN_LOG");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(QStringLiteral("plugin:released:%1\n").arg(m_id).toUtf8());
}

bool TestPluginObject::Init(QObject* DB, qint32 ID) {
    return attach(DB, ID, QStringLiteral("plugin"));
}

void TestPluginObject::answer(platform::HubMessage& m) {
    // Every answer carries this component's ID as its source. Any other MsgID is recorded but gets
    // no answer.
    switch (m.MsgID) {
    case HubMenuRequest:
        send(HubMenuAdd, HubAddressCore, QVariantList{QStringLiteral("Test item"), 7});
        break;
    case HubSettingsRequest:
        send(HubSettingsPageAdd, HubAddressSettings,
             QVariantList{QStringLiteral("Ardovan.TestPage"), QStringLiteral("Test page"),
                          QVariant()});
        break;
    case HubPanelRequest:
        send(HubPanelAdd, HubAddressPanel,
             QVariantList{QStringLiteral("Ardovan.TestPanel"), QStringLiteral("Test panel"),
                          QVariant()});
        break;
    case HubCreditsRequest:
        send(HubCreditsAdd, HubAddressCore,
             QVariantList{QStringLiteral("Test plug-in"), QStringLiteral("The test author"),
                          QStringLiteral("(c) nobody"), QStringLiteral("Only for tests.")});
        break;
    default:
        break;
    }
}

bool TestPage::Init(QObject* DB, qint32 ID) {
    return m_rec.attach(DB, ID, QStringLiteral("page"));
}

void TestPage::SaveAll() {
    log(QStringLiteral("page:saveall"));
}

bool TestPanel::Init(QObject* DB, qint32 ID) {
    return m_rec.attach(DB, ID, QStringLiteral("panel"));
}

bool TestPanelNoTitle::Init(QObject* DB, qint32 ID) {
    return m_rec.attach(DB, ID, QStringLiteral("untitled"));
}

// Matching ignores case, so "ardovan.testpage" also yields a TestPage. An unknown ID returns
// nullptr.
QObject* Factory::create(const QString& progId) {
    if (progId.compare(QLatin1String("Ardovan.TestPlugin"), Qt::CaseInsensitive) == 0)
        return new TestPluginObject;
    if (progId.compare(QLatin1String("Ardovan.TestPage"), Qt::CaseInsensitive) == 0)
        return new TestPage;
    if (progId.compare(QLatin1String("Ardovan.TestPageFailingInit"), Qt::CaseInsensitive) == 0)
        return new TestPageFailingInit;
    if (progId.compare(QLatin1String("Ardovan.TestPanel"), Qt::CaseInsensitive) == 0)
        return new TestPanel;
    if (progId.compare(QLatin1String("Ardovan.TestPanelNoTitle"), Qt::CaseInsensitive) == 0)
        return new TestPanelNoTitle;
    return nullptr;
}

} // namespace testplugin
