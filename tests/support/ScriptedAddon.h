#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// A chat-window add-on that a test scripts: it records every message its window hands it,
// rewrites it as the test says, and raises messages of its own when told. Registered under a
// ProgID in this process, so the windows' add-on panels create it like any add-on.
class ScriptedAddon : public QWidget {
    Q_OBJECT
public:
    explicit ScriptedAddon(QWidget* parent = nullptr);

    // What the window hands the add-on; it may overwrite Data.
    Q_INVOKABLE void Broadcast(QString& Data);
    // Sends a message to the window ("MSG|...", "IRC|...", anything else for the other add-ons).
    void raise(const QString& message) { Q_EMIT DataBroadcast(message); }

    std::function<void(QString& data)> rewrite;
    QStringList seen;

    // Makes `progId` create a ScriptedAddon, set up by `setup`; `made` lists the instances in
    // the order they were created (entries go null when an instance is deleted).
    static void registerClass(const QString& progId,
                              std::function<void(ScriptedAddon&)> setup = {});
    static void unregisterClass(const QString& progId);
    static QList<QPointer<ScriptedAddon>>& made();

Q_SIGNALS:
    void DataBroadcast(const QString& Data);
};

} // namespace testsupport
