#pragma once

#include <QString>

// Entity helpers and the error hook shared by the XML classes and the file access class.
namespace ardovan::nodecheckModule1 {

// "&" first, then "<", ">", the double quote and "'" as their entities.
QString XMLEscape(const QString& text);
// "&lt;", "&gt;", "&quot;", "&apos;" and last "&amp;" back to their characters, so an escaped
// ampersand is resolved once only; other entities (numeric ones too) stay as they are.
QString XMLUnescape(const QString& text);
// The same for a piece of a larger text, in one pass and one allocation.
QString XMLUnescape(QStringView text);
// Where the XML and file helpers send the errors they catch instead of raising them. The
// helpers carry on with what they have; the error only goes to standard error.
void ReportError(long Number, const QString& Description, const QString& Source, long Line);

} // namespace ardovan::nodecheckModule1
