#pragma once

#include <QString>

// Path helpers every file path in the program folder is built with. Our separator is "/";
// a trailing "\" from an older stored path counts as a separator too.
namespace ardovan {

// Path with a final separator added when it has none.
QString AddBackslash(const QString& path);
// Path without its final separator.
QString RemoveBackslash(const QString& path);

} // namespace ardovan
