#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ardovan {

// One access point as servers.xml lists it. A child the item does not carry leaves its field
// empty; an item without an IP child is listed but never pinged.
struct AccessPoint {
    QString name;
    QString owner;
    QString ip;
    QString location;
    bool hasIp = false;
};

// Reads the community's node list (servers.xml): the first top-level element is the root, its
// first child the list, and every child of the list named exactly "item" one access point.
class NodeList {
public:
    // The file's bytes as text: UTF-8 (a byte-order mark is dropped), else Windows-1253, the
    // code page the community's own machines write.
    static QString decode(const QByteArray& bytes);
    // The text without its first document-type declaration ("<!DOCTYPE " in any letter case
    // up to the next ">"), which the parser would otherwise take for the root.
    static QString removeDoctype(const QString& text);
    // The access points in document order. `shapeOk` is false when there is no root or no list;
    // what was found before that point is returned.
    static QList<AccessPoint> read(const QString& text, bool* shapeOk = nullptr);
    // The checker's quick test of a dotted address: not empty, exactly three "." and every other
    // character no higher than "9". It lets blanks and hyphens through on purpose; the echo
    // refuses those itself.
    static bool isDottedAddress(const QString& address);
};

} // namespace ardovan
