#pragma once

#include <QString>

class QWidget;

namespace ardovan {

// An error as the host reports it: a number and a text.
struct HostError {
    qint32 number = 0;
    QString description;
};

// Error numbers the host raises itself.
constexpr qint32 ErrFileNotFound = 53;
constexpr qint32 ErrPathFileAccess = 75;
constexpr qint32 ErrObjectDefined = -2147221504; // &H80040000, base of the host's own errors
constexpr qint32 ErrRegisterMessages = ErrObjectDefined + 1002;

// The one error box of start-up and plug-in loading. `location` names where it happened
// ("0000" for start-up, "Plugin Manager" for the plug-in list). Also goes to standard error.
void ShowUnexpectedError(const HostError& error, const QString& location);
// The box's text, for the box itself and for tests.
QString unexpectedErrorText(const HostError& error, const QString& location);

} // namespace ardovan
