/*
 * Converts through the Cp1253 table one UTF-16 unit per byte, and back again one byte per
 * character.
 */
#include "messenger/chat/AnsiCodePage.h"

#include "platform/ui/Cp1253.h"

namespace telvora {

using platform::ui::Cp1253;

// NUL maps to 0 without consulting the table.
int AnsiCodePage::codeOf(char16_t ch) { return ch == 0 ? 0 : Cp1253::fromUnicode(QChar(ch)); }

QByteArray AnsiCodePage::fromUnicode(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The low half is skipped and only the high unit is looked up, so a pair yields one byte.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int code = codeOf(c.unicode());
        out.append(code < 0 ? '?' : char(code));
    }
    return out;
}

QString AnsiCodePage::toUnicode(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const QChar c = Cp1253::toUnicode(quint8(b));
        // A null result for a nonzero byte marks an undefined code, while byte 0 stays NUL.
        out.append(c.isNull() && b != 0 ? QChar(QChar::ReplacementCharacter) : c);
    }
    return out;
}

} // namespace telvora
