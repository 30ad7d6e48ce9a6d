/*
 * Adds or strips one trailing separator, treating '/' and '\' alike. AddBackslash("") gives "/",
 * and RemoveBackslash("a//") gives "a/".
 */
#include "host/core/FolderPath.h"

namespace ardovan {

namespace {
bool endsInSeparator(const QString& path) {
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}
} // namespace

QString AddBackslash(const QString& path) {
    return endsInSeparator(path) ? path : path + QLatin1Char('/');
}

QString RemoveBackslash(const QString& path) {
    return endsInSeparator(path) ? path.left(path.size() - 1) : path;
}

} // namespace ardovan
