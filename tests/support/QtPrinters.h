#pragma once

#include <ostream>

#include <QString>

// Lets GoogleTest print Qt texts readably in failure messages (include in a test file).
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
