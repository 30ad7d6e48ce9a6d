#pragma once

// What every fuzz target shares: a broken promise prints what broke and aborts, so libFuzzer
// keeps the input that shows it; a Qt application on the offscreen platform for the targets
// that build documents.
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "broken promise at %s:%d: %s\n", __FILE__, __LINE__,              \
                         QString(what).toLocal8Bit().constData());                                 \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// One QGuiApplication for the whole run (fonts and documents need it).
void startGuiApplication();

// A temporary folder for the run, removed at exit.
QString scratchFolder();

inline QString show(const QString& text) {
    QString out;
    for (const QChar c : text.left(200))
        out += c.unicode() < 32 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                : QString(c);
    return out;
}

} // namespace fuzz
