#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace telvora {
class IRCServ;
}

namespace testsupport {

// Records every signal of an IRCServ, in order, with its arguments as texts. Lists (names, WHO
// and channel records, WHOIS fields, parameters) are kept as their elements. ServerRespond and
// ServerStrRespond are recorded too; filter them with `without`.
class IRCServRecorder : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString name;
        QStringList args;
        // A list argument (names, records, fields, parameters), when the signal has one.
        QStringList list;
    };

    explicit IRCServRecorder(telvora::IRCServ& control, QObject* parent = nullptr);

    const QList<Event>& events() const { return m_events; }
    // Names of the events so far, in order, without those in `skip`.
    QStringList names(const QStringList& skip = {"ServerRespond", "ServerStrRespond"}) const;
    int count(const QString& name) const;
    // The newest event of that name (empty name when none).
    Event last(const QString& name) const;
    // Waits until `count` events of that name have been recorded in all.
    bool waitFor(const QString& name, int count = 1, int timeoutMs = 5000);
    void clear() { m_events.clear(); }

    // Answers for the signals whose by-reference argument the control reads back.
    QString alternateNick;          // NicknameInUse
    bool cancelRetry = false;       // AutoRetryConnection
    qint32 channelModeToReturn = 0; // RetriveChannelMode
    qint32 userModeToReturn = 0;    // RetriveUserMode

private:
    void add(const QString& name, const QStringList& args, const QStringList& list = {});

    QList<Event> m_events;
};

} // namespace testsupport
