// servicebot --server HOST --port N [--nick NAME] [--lookup-address A] [--lookup-port N] [--home
// DIR]
#include "servicebot/ServiceBot.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>

// Option defaults match those of BotOptions, except --home, which has no default; an empty home
// keeps the store in memory only.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Community service bot stand-in"));
    parser.addHelpOption();
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("IRC server"),
                                    QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("IRC port"),
                                  QStringLiteral("port"), QStringLiteral("6667"));
    const QCommandLineOption nick(QStringLiteral("nick"), QStringLiteral("bot nick"),
                                  QStringLiteral("nick"), QStringLiteral("ArdovanServ"));
    const QCommandLineOption lookupAddress(QStringLiteral("lookup-address"),
                                           QStringLiteral("look-up service address"),
                                           QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption lookupPort(QStringLiteral("lookup-port"),
                                        QStringLiteral("look-up service port"),
                                        QStringLiteral("port"), QStringLiteral("37183"));
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("data folder"),
                                  QStringLiteral("dir"));
    parser.addOptions({server, port, nick, lookupAddress, lookupPort, home});
    parser.process(app);

    servicebot::BotOptions o;
    o.server = parser.value(server);
    // toUInt gives 0 for text that is not a number, and the quint16 cast wraps larger values, so
    // 70000 becomes 4464.
    o.port = quint16(parser.value(port).toUInt());
    o.nick = parser.value(nick);
    o.lookupAddress = QHostAddress(parser.value(lookupAddress));
    // A look-up port of 0 lets QTcpServer pick any free port.
    o.lookupPort = quint16(parser.value(lookupPort).toUInt());
    o.home = parser.value(home);
    // The bot lives on the stack for the whole event loop, so it must not outlive app.
    servicebot::ServiceBot bot(o);
    QString error;
    // A failure to start ends the program with exit code 1 before the event loop begins.
    if (!bot.start(&error)) {
        std::fprintf(stderr, "servicebot: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
