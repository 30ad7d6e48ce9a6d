#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace ardovan {

// Values.xml: the root "Values" with one child element per field, holding the field's text.
class ValuesFile {
public:
    using Fields = QList<QPair<QString, QString>>; // element name, text; in file order

    static QString fileName() { return QStringLiteral("Values.xml"); }

    struct Document {
        bool hasRoot = false; // false for a missing file or one that is not well-formed XML
        Fields children;      // the root's child elements
        // The text of the root's first child of that name; null when it has none.
        QString child(const QString& name) const;
    };

    static Document load(const QString& path);
    // Replaces the file atomically with a root "Values" holding the fields in order.
    static bool save(const QString& path, const Fields& fields);
};

} // namespace ardovan
