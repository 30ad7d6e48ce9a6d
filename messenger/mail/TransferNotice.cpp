#include "messenger/mail/TransferNotice.h"

#include <cstdio>

namespace telvora::TransferNotice {

namespace {

// Modal boxes are one per process, whichever side or messenger asks: so is this flag.
bool boxOpen = false;

} // namespace

bool box(const QString& text, const QString& title, platform::ui::PromptIcon icon) {
    if (boxOpen) {
        note(text);
        return false;
    }
    boxOpen = true;
    platform::ui::Prompts::message(text, title, icon);
    boxOpen = false;
    return true;
}

void note(const QString& text) {
    QString line = QStringLiteral("Telvora: file transfer: ") + text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace telvora::TransferNotice
