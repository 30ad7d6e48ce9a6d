#pragma once

#include "platform/com/ComponentFactory.h"
#include "platform/hub/Hub.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QWidget>

// A plug-in library for the host's tests. Its classes answer the host's requests the way a
// well-behaved plug-in does and record, in one log shared by the whole library, what they heard:
// "<party>:<MsgID>:<SrcID>:<DstID>". Setting ARDOVAN_TESTPLUGIN_FAIL_INIT makes every Init fail.
namespace testplugin {

class Recorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QStringList eventLog() const;
    Q_INVOKABLE void clearLog();
    Q_INVOKABLE QVariantList received() const { return m_received; }
    Q_INVOKABLE qint32 hubId() const { return m_id; }
    Q_INVOKABLE void send(qint32 msgId, qint32 dstId, const QVariant& parameters);

    bool attach(QObject* db, qint32 id, const QString& party);

protected:
    virtual void answer(platform::HubMessage&) {}

    QPointer<platform::Hub> m_hub;
    qint32 m_id = -1;
    QString m_party;
    QVariantList m_received;
};

class TestPluginObject : public Recorder {
    Q_OBJECT
public:
    using Recorder::Recorder;
    ~TestPluginObject() override;
    Q_INVOKABLE bool Init(QObject* DB, qint32 ID);

protected:
    void answer(platform::HubMessage& m) override;
};

class TestPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE bool Init(QObject* DB, qint32 ID);
    Q_INVOKABLE void SaveAll();
    Q_INVOKABLE void RefreshList() {}

private:
    Recorder m_rec;
};

class TestPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Title READ title)
public:
    using QWidget::QWidget;
    Q_INVOKABLE bool Init(QObject* DB, qint32 ID);
    QString title() const { return QStringLiteral("Test panel title"); }

private:
    Recorder m_rec;
};

// A panel component without a Title property.
class TestPanelNoTitle : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE bool Init(QObject* DB, qint32 ID);

private:
    Recorder m_rec;
};

// A settings page whose Init always fails.
class TestPageFailingInit : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE bool Init(QObject*, qint32) { return false; }
};

class Factory : public QObject, public platform::com::ComponentFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ArdovanComponentFactory_iid FILE "TestPlugin.json")
    Q_INTERFACES(platform::com::ComponentFactory)
public:
    QObject* create(const QString& progId) override;
};

} // namespace testplugin
