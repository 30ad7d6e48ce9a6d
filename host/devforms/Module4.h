#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace platform {
class HostRegistry;
}

namespace ardovan {

// Registry and resource routines of the test forms. The root is an open registry hive, here the
// host's own store; a key path is a chain of names joined by "\".
class Module4 {
public:
    // Values longer than this do not fit the reading buffer and come back as "".
    static constexpr int ValueBufferChars = 1024;

    // The value as text (numbers as their decimal text), cut at its first NUL; "" when the key
    // or the value is missing.
    static QString ReadRegistryValue(platform::HostRegistry& root, const QString& path,
                                     const QString& name);
    // Stores Value as text, creating the key; an empty Value is stored as one blank.
    static bool WriteRegistryValue(platform::HostRegistry& root, const QString& path,
                                   const QString& name, const QString& value);
    // True when the value was there and is gone.
    static bool DeleteRegistryValue(platform::HostRegistry& root, const QString& path,
                                    const QString& name);
    // The key's subkeys in enumeration order, each trimmed, cut at its first NUL and followed by
    // a CR; "" when the key is missing or has none.
    static QString EnumRegistryKeys(platform::HostRegistry& root, const QString& path);

    // The program's string table: resource number -> text.
    using StringTable = QHash<int, QString>;
    // Replaces numeric texts of a form by strings of the table. A tag is the "Tag" property of
    // a widget or action, a tab's data, a column header's Qt::UserRole data. A numeric tag of
    // the form gives its caption; a menu action with a numeric text gets that string; each tab
    // its caption from a numeric tag and its tooltip from a numeric tooltip; each tool bar
    // button its tooltip from a numeric tag; each column header of a tree its text from a
    // numeric tag; any other control its caption from a numeric tag and its tooltip from a
    // numeric tooltip. A number missing from the table changes nothing; nothing fails.
    static void ApplyResourceCaptions(QWidget* form, const StringTable& table);
};

} // namespace ardovan
