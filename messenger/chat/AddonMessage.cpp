/*
 * Splits at the first '|'. "MSG|a|b" gives kind "MSG" and rest "a|b", while "QIT" gives kind "QIT"
 * and rest "".
 */
#include "messenger/chat/AddonMessage.h"

namespace telvora {

QString AddonMessage::kind(const QString& message) {
    const qsizetype bar = message.indexOf(QLatin1Char('|'));
    return bar < 0 ? message : message.left(bar);
}

QString AddonMessage::rest(const QString& message) {
    const qsizetype bar = message.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : message.mid(bar + 1);
}

QString AddonMessage::text(const QString& message) {
    const QString k = kind(message);
    if (k == QLatin1String("IRC") || k == QLatin1String("MSG"))
        return rest(message);
    return {};
}

} // namespace telvora
