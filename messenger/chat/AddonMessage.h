#pragma once

#include <QString>

namespace telvora {

// The text protocol between a chat window and its add-ons: KIND "|" rest. The kind is compared
// exactly (upper case); the rest may hold further "|"; a message without "|" is a kind alone.
class AddonMessage {
public:
    static QString kind(const QString& message);
    // The text after the first "|", "" when there is none.
    static QString rest(const QString& message);
    // What a window reads back: the rest of an "IRC" or "MSG" message, "" for any other.
    static QString text(const QString& message);
    static QString make(const QString& kind, const QString& rest) {
        return kind + QLatin1Char('|') + rest;
    }
};

} // namespace telvora
