#pragma once

#include <functional>
#include <optional>

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// Every message box, input box and file dialog of the system goes through here, so tests can
// answer them and nothing ever blocks a test run.
namespace platform::ui {

enum class PromptIcon { None, Information, Question, Warning, Critical };
enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, AbortRetryIgnore, RetryCancel };
enum class PromptAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };
enum class PromptKind { Message, Input, OpenFile, SaveFile, Font };

struct PromptRequest {
    PromptKind kind = PromptKind::Message;
    PromptIcon icon = PromptIcon::None;
    PromptButtons buttons = PromptButtons::Ok;
    QString title;
    QString text;
    QString defaultText;   // input box default, the suggested file name, or the font shown
                           // (QFont::toString)
    bool secret = false;   // input box: the text is shown as dots (keys, passwords)
    QString filter;        // file dialogs: "Packages (*.pkg *.pgg);;All files (*)"
    // Message boxes: the button that Enter presses, when not the first one.
    std::optional<PromptAnswer> defaultAnswer;
    QWidget* parent = nullptr;
};

struct PromptReply {
    PromptAnswer answer = PromptAnswer::Ok;
    QString text;   // input box text, chosen file or font (QFont::toString); empty when cancelled
};

using PromptHandler = std::function<PromptReply(const PromptRequest&)>;

class Prompts {
public:
    static PromptAnswer message(const QString& text, const QString& title,
                                PromptIcon icon = PromptIcon::Information,
                                PromptButtons buttons = PromptButtons::Ok, QWidget* parent = nullptr);
    // The text typed, or a null string when cancelled.
    static QString input(const QString& text, const QString& title, const QString& defaultText = {},
                         QWidget* parent = nullptr);
    static QString openFile(const QString& title, const QString& filter, QWidget* parent = nullptr);
    static QString saveFile(const QString& title, const QString& suggested, const QString& filter,
                            QWidget* parent = nullptr);
    // The font dialog (name, style, size, underline, strikethrough) opened on `current`: the
    // font chosen, or nothing when cancelled or when the answer is no font.
    static std::optional<QFont> font(const QFont& current, QWidget* parent = nullptr);

    static PromptReply ask(const PromptRequest& request);

    // The answer that commits to nothing: Ok for a plain box, else No, Abort or Cancel; a
    // cancelled input or file dialog.
    static PromptAnswer safeAnswer(const PromptRequest& request);

    // The program is closing (the desktop's close request at logout): every real box and dialog
    // still open is answered with its safe answer, which ends its loop, and while the flag is
    // set a new one is answered so at once without being shown. A scripted handler is not
    // touched.
    static void setClosing(bool closing);
    static bool isClosing();

    // Replaces the real dialogs (tests); an empty handler restores them.
    static void setHandler(PromptHandler handler);
    static bool hasHandler();
    // The handler in place (empty when the real dialogs are shown), so a nested one can restore it.
    static PromptHandler currentHandler();
};

} // namespace platform::ui
