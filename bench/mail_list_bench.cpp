// Opening the Messages page on a full mail folder: 5,000 received mails (a quarter unread, some
// of those urgent, each with a body of a few chunks) read header by header into the list. The
// figures are the header reading alone, the whole listing of the page (rows, status line,
// popup request), and the first paint of the listed page; none of them may stall the
// messenger for more than 100 ms.
//
//   mail_list_bench [--benchmark_filter=...]   (5,000 mails; Arg sets other counts)
#include "BenchMeasure.h"
#include "BenchWindows.h"

#include "messenger/core/MessengerContext.h"
#include "messenger/core/TextCodec.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/MailListing.h"
#include "messenger/mail/frmMailPanel.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// A messenger folder of its own, filled with `count` received mails named as the transport
// names them.
struct MailFolder {
    explicit MailFolder(int count) : context(dir.path()) {
        context.ensureFolders();
        const QString body = QString(200, QLatin1Char('x'));
        for (int i = 1; i <= count; ++i) {
            QStringList lines{QStringLiteral("OTM Orrin Telvora Mail v1.0")};
            if (i % 4 != 0)
                lines << QStringLiteral("Readed: yes");
            lines << QStringLiteral("From: member%1").arg(i % 97)
                  << QStringLiteral("Received Date: 14.12.2026 10:%1").arg(i % 60)
                  << QStringLiteral("Sent Date: 2026/12/14 09:%1").arg(i % 60)
                  << QStringLiteral("Subject: Mail number %1 about the north mast").arg(i);
            if (i % 10 == 0)
                lines << QStringLiteral("Priority: High");
            lines << QString() << body << body << QStringLiteral("end") << QString()
                  << QStringLiteral("-- EOF --");
            // Plain writes: the messenger's own synced writes would make the set-up the run.
            QFile file(
                context.path(QStringLiteral("Mail/") + telvora::MailFiles::receivedName(i, true)));
            if (file.open(QIODevice::WriteOnly))
                file.write(telvora::TextCodec::encode(telvora::TextCodec::joinLines(lines)));
        }
    }
    QTemporaryDir dir;
    telvora::MessengerContext context;
};

// The header reading alone, as the listing does it.
void BM_ReadHeaders(benchmark::State& state) {
    MailFolder folder(int(state.range(0)));
    const QString mail = folder.context.path(QStringLiteral("Mail"));
    for (auto _ : state) {
        const QStringList names = telvora::MailListing::names(mail, telvora::MailListing::Incoming);
        int unread = 0;
        for (const QString& name : names)
            unread +=
                telvora::MailListing::readReceived(mail + QLatin1Char('/') + name, name).unread;
        benchmark::DoNotOptimize(unread);
    }
    state.counters["mails"] = double(state.range(0));
}
BENCHMARK(BM_ReadHeaders)->Arg(5000)->Unit(benchmark::kMillisecond);

// The page opened on the folder: the listing that the Messages tab runs, then the first paint.
// The page's listing right after it is built is what the main window's load does.
void BM_OpenMessagesPage(benchmark::State& state) {
    MailFolder folder(int(state.range(0)));
    double worst = 0;
    double worstPaint = 0;
    int rows = 0;
    for (auto _ : state) {
        telvora::frmMailPanel panel(folder.context);
        panel.resize(640, 480);
        bench::Stopwatch clock;
        panel.RefreshMailList();
        const double listed = clock.ms();
        clock.restart();
        panel.grab();
        const double painted = clock.ms();
        worst = std::max(worst, listed);
        worstPaint = std::max(worstPaint, painted);
        rows = panel.ListView3()->topLevelItemCount();
        state.SetIterationTime((listed + painted) / 1000.0);
    }
    state.counters["rows"] = rows;
    state.counters["worst_list_ms"] = worst;
    state.counters["worst_paint_ms"] = worstPaint;
    std::printf("%d mails: listing at worst %.1f ms, first paint %.1f ms (goal: under 100 ms "
                "together)\n",
                rows, worst, worstPaint);
}
BENCHMARK(BM_OpenMessagesPage)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Settings, data and runtime folders of a throw-away home: nothing touches the real one.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    return bench::runWindowBenchmarks(argc, argv);
}
