// File transfer throughput: 200 MB from FileSender to FileReceiver (each in a process of its
// own, over loopback) at 1,024 and 8,192 bytes a block, next to filetransfer_reference, a
// minimal blocking C sender and receiver of the same stop-and-wait conversation, in rounds of
// the two in turn; the medians and their ratio. Every received file is compared with its source.
//
//   filetransfer_bench [megabytes] [block] [rounds]     (default 200, both block sizes, 3)
//
// The receiving process is this program again ("--receive DIR"), which accepts the offer by
// itself and ends when the transfer is over.
#include "BenchMeasure.h"

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/FileReceiver.h"
#include "messenger/mail/FileSender.h"
#include "platform/ui/Prompts.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using telvora::FileReceiver;
using telvora::FileSender;
using telvora::MessengerContext;

namespace {

// Every run-time folder of this process inside `home`.
void useHome(const QString& home) {
    for (const char* sub : {"config", "data", "runtime", "program/Telvora"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/runtime"));
    qputenv("ARDOVAN_HOME", QFile::encodeName(home + "/program"));
    qputenv("TELVORA_HOME", QFile::encodeName(home + "/program/Telvora"));
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void quietPrompts() {
    platform::ui::Prompts::setHandler([](const platform::ui::PromptRequest& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return platform::ui::PromptReply{platform::ui::Prompts::safeAnswer(r), {}};
    });
}

// The receiving process: listens on a free loopback port, says which, accepts the offer, ends
// when the conversation is over.
int receive(int argc, char** argv, const QString& home) {
    useHome(home);
    QCoreApplication app(argc, argv);
    quietPrompts();
    MessengerContext context;
    context.ensureFolders();
    context.settings().WriteSetting("Settings", "FileTransferPort", "0");
    context.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");
    FileReceiver receiver(context);
    bool started = false;
    QObject::connect(&receiver, &FileReceiver::stateChanged, &app, [&](FileReceiver::State s) {
        if (s == FileReceiver::State::Offered) {
            started = true;
            receiver.Command2_Click();
        } else if (started && s == FileReceiver::State::Listening) {
            app.quit();
        }
    });
    receiver.Form_Load();
    std::printf("port %u\n", receiver.serverPort());
    std::fflush(stdout);
    return app.exec();
}

QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// One transfer of `source` at `block` bytes a block; MB/s, or a negative figure on failure.
double ours(MessengerContext& context, const QString& source, int block, const QString& home) {
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(QCoreApplication::applicationFilePath(), {"--receive", home});
    if (!peer.waitForReadyRead(10000))
        return -1;
    const QByteArray line = peer.readLine().trimmed();
    if (!line.startsWith("port "))
        return -1;
    context.settings().WriteSetting("Settings", "FileTransferPort", line.mid(5));
    context.settings().WriteSetting("Settings", "PackageSplit", QString::number(block));
    FileSender sender(context);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&sender, &FileSender::closeRequested, &loop, [&] {
        done = true;
        loop.quit();
    });
    QObject::connect(&sender, &FileSender::displayChanged, &loop, [&] {
        if (sender.display().retryEnabled)
            loop.quit();
    });
    const bench::Stopwatch clock;
    sender.SendList({source}, "127.0.0.1");
    loop.exec();
    const double seconds = clock.seconds();
    peer.waitForFinished(30000);
    if (!done)
        return -1;
    const QString received = home + "/program/Telvora/Received/" + QFileInfo(source).fileName();
    const bool same = digest(received) == digest(source);
    QFile::remove(received);
    return same ? QFileInfo(source).size() / 1e6 / seconds : -2;
}

double reference(const QString& source, int block, const QString& target) {
    QProcess c;
    c.start(QCoreApplication::applicationDirPath() + "/filetransfer_reference",
            {source, target, QString::number(block)});
    if (!c.waitForFinished(600000) || c.exitCode() != 0)
        return -1;
    const QByteArray out = c.readAllStandardOutput().trimmed();
    const bool same = digest(target) == digest(source);
    QFile::remove(target);
    return out.startsWith("MB/s ") && same ? out.mid(5).toDouble() : -2;
}

// A failed run (a negative figure) is the result: it must not hide among good ones.
double median(std::vector<double> figures) {
    if (*std::min_element(figures.begin(), figures.end()) < 0)
        return *std::min_element(figures.begin(), figures.end());
    std::sort(figures.begin(), figures.end());
    const size_t n = figures.size();
    return n % 2 ? figures[n / 2] : (figures[n / 2 - 1] + figures[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--receive") == 0)
        return receive(argc, argv, QString::fromLocal8Bit(argv[2]));
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 200;
    // One block size alone, for a look at one conversation with strace or perf.
    const int onlyBlock = argc > 2 ? std::atoi(argv[2]) : 0;
    // A loaded machine slows single runs unevenly: rounds in turn, medians.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    QTemporaryDir dir;
    const QString senderHome = dir.filePath("sender");
    const QString receiverHome = dir.filePath("receiver");
    useHome(senderHome);
    QCoreApplication app(argc, argv);
    quietPrompts();
    MessengerContext context;
    context.ensureFolders();
    context.settings().WriteSetting("Settings", "FileTransferAddress", "127.0.0.1");

    // Bytes that are no text, with a terminator in every megabyte.
    const QString source = dir.filePath("source.bin");
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1000000, '\0');
        // Byte 01 only in the one terminator a megabyte, so both sides cut blocks equally
        // seldom (the reference cuts at every 01).
        for (int i = 0; i < chunk.size(); ++i) {
            const char c = char((i * 7919) >> 3);
            chunk[i] = c == '\x01' ? '\x02' : c;
        }
        chunk.replace(4096, 5, "\x01:.:\x01");
        for (int m = 0; m < megabytes; ++m)
            f.write(chunk);
    }
    std::printf("filetransfer_bench: %.1f MB, loopback, one request or block under way, median of "
                "%d rounds\n",
                QFileInfo(source).size() / 1e6, rounds);
    std::printf("%-8s %14s %14s %8s\n", "block", "ours MB/s", "C ref MB/s", "ratio");
    for (const int block : {1024, 8192}) {
        if (onlyBlock != 0 && block != onlyBlock)
            continue;
        std::vector<double> cs;
        std::vector<double> qs;
        for (int round = 0; round < rounds; ++round) {
            cs.push_back(reference(source, block, dir.filePath("reference.out")));
            qs.push_back(ours(context, source, block, receiverHome));
        }
        const double c = median(cs);
        const double q = median(qs);
        std::printf("%-8d %14.2f %14.2f %8.2f\n", block, q, c, c > 0 ? q / c : 0.0);
        std::fflush(stdout);
    }
    std::printf("goal: ratio at least 0.90 (a negative figure: the transfer failed or the file "
                "differed)\n");
    return 0;
}
