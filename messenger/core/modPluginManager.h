#pragma once

#include <QString>
#include <QStringList>

namespace telvora {

class MessengerContext;

// The messenger's add-on list: which add-on panels private and channel windows carry, read
// from System/plugin.lst beneath the messenger's folder. A window takes its list when it opens.
class modPluginManager {
public:
    explicit modPluginManager(MessengerContext& context);

    // Rebuilds both lists from the file. A missing or unreadable file is reported through the
    // error trap and keeps both lists as they were; lines that cannot be read are skipped and
    // reported once, and the good lines still count.
    void ReloadPlugins();
    // Puts the delivered list (the encryption add-on in both kinds of window) into a messenger
    // folder that has none; an existing list is left alone. False when it cannot be written.
    bool seedDefaultList() const;

    // Entries "ProgID@display name", in file order ("<SYS>" already replaced).
    const QStringList& PMPluginList() const { return m_pmPlugins; }
    const QStringList& ChanPluginList() const { return m_chanPlugins; }

    // Splits an entry at its first "@": the ProgID and the display name.
    static QString progIdOf(const QString& entry);
    static QString nameOf(const QString& entry);
    // A list line's fields: split at single blanks, at most six, the sixth taking the rest of
    // the line; fewer when the line has fewer than five blanks.
    static QStringList fieldsOf(const QString& line);

    // The project name that "<SYS>" in a ProgID stands for.
    static QString projectName() { return QStringLiteral("Vantrel"); }
    static QString listFile() { return QStringLiteral("System/plugin.lst"); }

private:
    MessengerContext& m_context;
    QStringList m_pmPlugins;
    QStringList m_chanPlugins;
};

} // namespace telvora
