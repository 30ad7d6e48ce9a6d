#pragma once

#include <QString>
#include <QStringList>

class QObject;

namespace telvora {

// Typed commands of the private chat windows: a line that starts with a backslash is looked up
// here by its first word instead of being sent. No command script exists, so the table stays
// empty and a command line has no effect at all.
class modCommands {
public:
    // `CommandText` is the typed line without its backslash, `Nick` the chat partner and
    // `Window` the chat window it was typed into. Nothing is shown or reported, not even for a
    // line that holds no command word.
    void RunCommand(const QString& CommandText, const QString& Nick, QObject* Window);

    // The table entry of a command word (compared upper-cased), -1 when there is none.
    int findCommand(const QString& CommandText) const;

    // Each entry: the command name, Chr(1), the script.
    const QStringList& CommandTable() const { return m_table; }

private:
    QStringList m_table;
};

} // namespace telvora
