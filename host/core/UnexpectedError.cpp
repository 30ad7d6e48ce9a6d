/*
 * Builds and shows the host's unexpected-error message. unexpectedErrorText assembles the text,
 * and ShowUnexpectedError logs the error and then hands that text to the platform's message prompt
 * with a critical icon.
 */
#include "host/core/UnexpectedError.h"

#include "platform/ui/Prompts.h"

#include <QStringList>

namespace ardovan {

namespace {
const QString SupportAddress = QStringLiteral("support@corvane.net");
}

// Seven lines joined with CRLF. The location follows "Module h" directly, so "0000" reads "Module
// h0000".
QString unexpectedErrorText(const HostError& error, const QString& location) {
    const QStringList lines{
        QStringLiteral("An unexpected error has occurred in Ardovan."),
        QStringLiteral("The error number is ") + QString::number(error.number),
        QStringLiteral("The string describing this error is:"),
        QLatin1Char('"') + error.description + QLatin1Char('"'),
        QStringLiteral("The error occurred in Module h") + location,
        QStringLiteral("Please contact ") + SupportAddress + QLatin1Char('.'),
        QStringLiteral("You may be able to continue normally."),
    };
    return lines.join(QStringLiteral("\r\n"));
}

// The warning is written before the box is shown, so the log has the error whatever the box does.
void ShowUnexpectedError(const HostError& error, const QString& location) {
    qWarning("ardovan: error %d in %s: %s", error.number, qPrintable(location),
             qPrintable(error.description));
    platform::ui::Prompts::message(unexpectedErrorText(error, location), QStringLiteral("Ardovan"),
                                   platform::ui::PromptIcon::Critical);
}

} // namespace ardovan
