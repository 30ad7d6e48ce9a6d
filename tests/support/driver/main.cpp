// A messenger in a process of its own for end-to-end tests: every run-time folder inside the
// given home, the IRC server on loopback, commands on standard input, answers on standard output.
//   telvora_driver --home DIR --server 127.0.0.1:PORT --nick NICK [--timer-scale X] [--wait-ms N]
//                  [--lookup-port N] [--transfer-port N] [--bind LOOPBACK-ADDRESS]
//                  [--link-check-scale X]
// The commands are those of MessengerDriver. End of input quits like "quit".
#include "tests/support/driver/MessengerDriver.h"

#include <cstdio>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/ui/Prompts.h"

namespace {

using platform::ui::PromptReply;
using platform::ui::PromptRequest;

void say(const QString& line) {
    QString oneLine = line;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = oneLine.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Points every run-time folder into `home`, so the driver never touches a real one.
bool useHome(const QString& home) {
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return false;
    const struct {
        const char* var;
        const char* sub;
    } folders[] = {{"XDG_CONFIG_HOME", "config"},       {"XDG_DATA_HOME", "data"},
                   {"XDG_RUNTIME_DIR", "runtime"},      {"ARDOVAN_HOME", "program"},
                   {"TELVORA_HOME", "program/Telvora"}, {"HOME", "home"},
                   {"XDG_CACHE_HOME", "cache"}};
    for (const auto& f : folders) {
        const QString path = home + QLatin1Char('/') + QLatin1String(f.sub);
        if (!QDir().mkpath(path))
            return false;
        qputenv(f.var, QFile::encodeName(path));
    }
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString argument(const QStringList& args, const QString& name) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QString home = argument(args, QStringLiteral("--home"));
    if (!useHome(home)) {
        std::fprintf(stderr, "telvora_driver: --home needs an absolute folder\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    testsupport::MessengerDriver::Options options;
    const QString server = argument(args, QStringLiteral("--server"));
    options.host = server.section(QLatin1Char(':'), 0, 0);
    bool portOk = false;
    options.port = server.section(QLatin1Char(':'), 1).toUShort(&portOk);
    options.nick = argument(args, QStringLiteral("--nick"));
    // Test traffic stays on this machine.
    if (!QHostAddress(options.host).isLoopback() || !portOk || options.nick.isEmpty()) {
        std::fprintf(stderr, "telvora_driver: needs --server LOOPBACK:PORT and --nick\n");
        return 2;
    }
    if (const QString scale = argument(args, QStringLiteral("--timer-scale")); !scale.isEmpty())
        options.timerScale = scale.toDouble();
    if (const QString scale = argument(args, QStringLiteral("--link-check-scale"));
        !scale.isEmpty())
        options.linkCheckScale = scale.toDouble();
    if (const QString wait = argument(args, QStringLiteral("--wait-ms")); !wait.isEmpty())
        options.waitMs = wait.toInt();
    if (const QString port = argument(args, QStringLiteral("--lookup-port")); !port.isEmpty())
        options.lookupPort = port.toUShort();
    options.transferPort = argument(args, QStringLiteral("--transfer-port"));
    options.bindAddress = argument(args, QStringLiteral("--bind"));
    // Transfers stay on this machine too.
    if (!options.bindAddress.isEmpty() && !QHostAddress(options.bindAddress).isLoopback()) {
        std::fprintf(stderr, "telvora_driver: --bind takes a loopback address\n");
        return 2;
    }

    QApplication app(argc, argv);
    // As in the host: a messenger window closing (a finished transfer's) never ends the program.
    app.setQuitOnLastWindowClosed(false);
    platform::ui::Prompts::setHandler([](const PromptRequest& r) {
        say(QStringLiteral("prompt: ") + r.title + QStringLiteral(": ") + r.text);
        return PromptReply{platform::ui::Prompts::safeAnswer(r), {}};
    });

    testsupport::MessengerDriver driver(options, say);
    QObject::connect(&driver, &testsupport::MessengerDriver::finished, &app, [&app](int code) {
        QTimer::singleShot(0, &app, [&app, code] { app.exit(code); });
    });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // The test went away: leave as the host would.
            input.setEnabled(false);
            driver.command(QStringLiteral("quit"));
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                driver.command(line);
        }
    });

    driver.start();
    const int code = app.exec();
    platform::ui::Prompts::setHandler({});
    return code;
}
