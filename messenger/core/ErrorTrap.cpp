/*
 * TrapScope::step runs a statement, turns any exception into an ErrorInfo through fromException,
 * and asks ErrorTrap::ShowCriticalError for Abort, Retry or Ignore. ShowCriticalError also writes
 * every report to standard error. ErrorTrap tracks whether a box is open, so reports that arrive
 * while one is shown are recorded and answered Abort. A scope built without a trap writes to
 * standard error and aborts at once; runSilently wraps one body in such a scope.
 */
#include "messenger/core/ErrorTrap.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

const QString Crlf = QStringLiteral("\r\n");
const QString OwnSource = QStringLiteral("Telvora");

// Numbers read " 5" and "-5": a blank stands where a minus sign would be.
QString signedText(qint32 n) {
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

} // namespace

MessengerError::MessengerError(qint32 number, QString description, QString source,
                               qint32 lastDllError)
    : m_info{number, std::move(description), std::move(source), lastDllError},
      m_what(m_info.description.toUtf8()) {}

// The number and last system error go through signedText, so number 5 reads "Number: 5" and -5
// reads "Number:-5".
QString ErrorTrap::boxText(const ErrorInfo& error, const QString& procedure) {
    const QStringList lines{
        QStringLiteral("WARNING! A critical error has occured on Telvora core! You can continue "
                       "but the system might not work properly!"),
        QStringLiteral("Please pass the details below to the makers of Telvora."),
        QString(),
        QStringLiteral("Description: ") + error.description,
        QStringLiteral("Number:") + signedText(error.number),
        QStringLiteral("Last DllError:") + signedText(error.lastDllError),
        QStringLiteral("Source: ") + error.source,
        QStringLiteral("Function:") + procedure,
        QString(),
        QStringLiteral("What to you want to do?"),
    };
    return lines.join(Crlf);
}

// The captured exception is rethrown to match its type. MessengerError is caught before
// std::exception, which it derives from, so its own number, text and source survive. Any other
// std::exception keeps its what() text under number 5; anything else becomes number 51.
ErrorInfo ErrorTrap::fromException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const MessengerError& e) {
        return e.info();
    } catch (const std::bad_alloc&) {
        return {7, QStringLiteral("Out of memory"), OwnSource, 0};
    } catch (const std::out_of_range&) {
        return {9, QStringLiteral("Subscript out of range"), OwnSource, 0};
    } catch (const std::overflow_error&) {
        return {6, QStringLiteral("Overflow"), OwnSource, 0};
    } catch (const std::range_error&) {
        return {6, QStringLiteral("Overflow"), OwnSource, 0};
    } catch (const std::invalid_argument&) {
        return {5, QStringLiteral("Invalid procedure call or argument"), OwnSource, 0};
    } catch (const std::exception& e) {
        return {5, QString::fromLocal8Bit(e.what()), OwnSource, 0};
    } catch (...) {
        return {51, QStringLiteral("Internal error"), OwnSource, 0};
    }
}

// One line per report, e.g. "Telvora: silenced error 6 in LoadSettings (source Telvora, last
// system error 0): Overflow"; the two-argument arg fills procedure and source together.
void ErrorTrap::toStandardError(const ErrorInfo& error, const QString& procedure, bool silent) {
    const QByteArray line =
        QStringLiteral("Telvora: %1error %2 in %3 (source %4, last system error %5): %6\n")
            .arg(silent ? QStringLiteral("silenced ") : QString())
            .arg(error.number)
            .arg(procedure, error.source)
            .arg(error.lastDllError)
            .arg(error.description)
            .toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

TrapAnswer ErrorTrap::ShowCriticalError(const ErrorInfo& error, const QString& procedure) {
    // Standard error is written first, so even a recorded report leaves a line.
    toStandardError(error, procedure, false);
    // The box is modal and runs the event loop: a timer failing meanwhile must not stack boxes.
    if (m_boxOpen) {
        m_recorded.push_back({error, procedure});
        return TrapAnswer::Abort;
    }
    m_boxOpen = true;
    platform::ui::PromptAnswer answer = platform::ui::PromptAnswer::Abort;
    // If the prompt throws, the open flag is cleared before rethrowing, so a later report can show
    // a box again.
    try {
        answer = platform::ui::Prompts::message(boxText(error, procedure), boxTitle(),
                                                platform::ui::PromptIcon::Critical,
                                                platform::ui::PromptButtons::AbortRetryIgnore);
    } catch (...) {
        m_boxOpen = false;
        throw;
    }
    m_boxOpen = false;
    switch (answer) {
    case platform::ui::PromptAnswer::Retry:
        return TrapAnswer::Retry;
    case platform::ui::PromptAnswer::Ignore:
        return TrapAnswer::Ignore;
    // A closed box or any other answer counts as Abort.
    default:
        return TrapAnswer::Abort;
    }
}

TrapScope::TrapScope(ErrorTrap& trap, QString procedure) : TrapScope(&trap, std::move(procedure)) {}

TrapScope::TrapScope(ErrorTrap* trap, QString procedure)
    : m_trap(trap), m_procedure(std::move(procedure)) {}

TrapScope TrapScope::silent(QString procedure) {
    return TrapScope(nullptr, std::move(procedure));
}

// Retry loops and runs the statement again. Ignore returns true so the next step runs. Abort, and
// every failure in a silent scope, sets m_aborted, so all later steps return false without
// running. m_failed stays set once any attempt has failed.
bool TrapScope::step(const std::function<void()>& statement) {
    if (m_aborted)
        return false;
    for (;;) {
        ErrorInfo error;
        try {
            statement();
            return true;
        } catch (...) {
            error = ErrorTrap::fromException(std::current_exception());
        }
        m_failed = true;
        if (!m_trap) {
            ErrorTrap::toStandardError(error, m_procedure, true);
            m_aborted = true;
            return false;
        }
        TrapAnswer answer = TrapAnswer::Abort;
        // If the box itself throws, answer stays Abort and the procedure is left.
        try {
            answer = m_trap->ShowCriticalError(error, m_procedure);
        } catch (...) {
            // The box itself failed: nothing sensible is left but leaving the procedure.
            ErrorTrap::toStandardError(ErrorTrap::fromException(std::current_exception()),
                                       m_procedure, true);
        }
        switch (answer) {
        case TrapAnswer::Retry:
            continue;
        case TrapAnswer::Ignore:
            return true;
        case TrapAnswer::Abort:
            m_aborted = true;
            return false;
        }
    }
}

// Each call builds its own scope, so one failure never skips a later call.
bool runSilently(const QString& procedure, const std::function<void()>& body) {
    return TrapScope::silent(procedure).step(body);
}

} // namespace telvora
