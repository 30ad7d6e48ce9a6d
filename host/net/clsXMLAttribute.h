#pragma once

#include <QString>

namespace ardovan {

// One attribute of an element: its name and its value with entities resolved.
struct clsXMLAttribute {
    QString Name;
    QString Value;
};

} // namespace ardovan
