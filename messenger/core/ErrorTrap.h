#pragma once

#include <exception>
#include <functional>
#include <vector>

#include <QString>

// The messenger's one error trap.
//
// A failing procedure reports to ShowCriticalError, which shows the critical Abort/Retry/Ignore
// box titled "Critical error" (through platform::ui::Prompts, so tests script the answer) and
// writes the report to standard error. Procedures run their statements as steps of a TrapScope:
//
//     TrapScope trap(ctx.errorTrap(), QStringLiteral("LoadSettings"));
//     trap.step([&] { readTheList(); });       // Retry runs this step again
//     trap.step([&] { applyIt(); });           // Ignore goes on here
//     if (trap.aborted())                      // Abort: every later step is skipped
//         return;
//
// A step fails by throwing MessengerError (our own errors, with number, text and source) or any
// std::exception; the scope catches everything, so nothing escapes into a Qt slot or the hub.
// Handlers that end silently use TrapScope::silent(name): the first failure leaves the
// procedure without a box.
//
// Never put a settings value, a key or a password into an error's text: the text is shown in
// the box and written to standard error.
namespace telvora {

// What the box reports: the error's number, description and source, and the last system error
// code of the failing call (0 when there was none).
struct ErrorInfo {
    qint32 number = 0;
    QString description;
    QString source;
    qint32 lastDllError = 0;
};

// An error the messenger raises itself, e.g. {16776961, "Socket is not connected!", "IRCServ"}.
class MessengerError : public std::exception {
public:
    MessengerError(qint32 number, QString description, QString source = QStringLiteral("Telvora"),
                   qint32 lastDllError = 0);
    const ErrorInfo& info() const { return m_info; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    ErrorInfo m_info;
    QByteArray m_what;
};

// The buttons of the error box with their documented numbers.
enum class TrapAnswer { Abort = 3, Retry = 4, Ignore = 5 };

class ErrorTrap {
public:
    // Shows the critical error box for `procedure` and returns the member's answer (a closed or
    // unanswered box counts as Abort). While a box is open, a further report is recorded, written
    // to standard error and answered Abort without a second box.
    TrapAnswer ShowCriticalError(const ErrorInfo& error, const QString& procedure);

    // The box text for an error in `procedure` (lines separated by CR LF).
    static QString boxText(const ErrorInfo& error, const QString& procedure);
    static QString boxTitle() { return QStringLiteral("Critical error"); }
    // The error an exception stands for (our own errors keep their number, text and source).
    static ErrorInfo fromException(std::exception_ptr error);
    // Writes one line about the error to standard error.
    static void toStandardError(const ErrorInfo& error, const QString& procedure, bool silent);

    struct Recorded {
        ErrorInfo error;
        QString procedure;
    };
    // Reports that came while a box was open (answered Abort without a box).
    const std::vector<Recorded>& recordedWhileOpen() const { return m_recorded; }
    bool boxOpen() const { return m_boxOpen; }

private:
    bool m_boxOpen = false;
    std::vector<Recorded> m_recorded;
};

// Runs a procedure's statements as steps under the error trap (see the top of this file).
class TrapScope {
public:
    TrapScope(ErrorTrap& trap, QString procedure);
    // A scope whose first failure ends the procedure without a box (standard error only).
    static TrapScope silent(QString procedure);

    // Runs one step unless the procedure was left already. Returns false once the procedure
    // must be left (Abort, or any failure in a silent scope), true otherwise.
    bool step(const std::function<void()>& statement);

    bool aborted() const { return m_aborted; }
    // True when any step failed (also when the member chose Ignore).
    bool failed() const { return m_failed; }
    const QString& procedure() const { return m_procedure; }

private:
    TrapScope(ErrorTrap* trap, QString procedure);

    ErrorTrap* m_trap;
    QString m_procedure;
    bool m_aborted = false;
    bool m_failed = false;
};

// Runs `body` as one silent step: for slot and hub handlers that end silently on any error.
// Returns false when it failed.
bool runSilently(const QString& procedure, const std::function<void()>& body);

} // namespace telvora
