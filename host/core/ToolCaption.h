#pragma once

#include <QString>

namespace ardovan {

// "Ardovan 3.0.0 - caption": the tool windows put the product and version before their own.
inline QString toolCaption(const QString& caption) {
    return QStringLiteral("Ardovan %1.%2.%3 - ")
               .arg(ARDOVAN_VERSION_MAJOR)
               .arg(ARDOVAN_VERSION_MINOR)
               .arg(ARDOVAN_VERSION_PATCH) +
           caption;
}

} // namespace ardovan
