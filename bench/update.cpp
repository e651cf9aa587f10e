// Downloads and checks an update archive, and installs one, from a plain HTTP
// server on this machine (VARNOK_BENCH_URL_BIG / _SMALL, with their digests in
// VARNOK_BENCH_SHA_BIG / _SMALL). Checking stops at the digest when the feed
// names another one, so BM_DownloadAndCheck is the download and the hash alone;
// BM_Install adds unpacking and the swap. Reports how far resident memory grew.
// bench/update_vs_curl_unzip.sh makes the archives, serves them and compares.
#include "ProcessMemory.h"
#include "platform/Crypto.h"
#include "suite/UpdateInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <thread>

namespace {

const QByteArray privateKey = Crypto::randomBytes(32);

VarnokUpdate::Feed feedFor(const char* urlVariable, const QString& sha256)
{
    VarnokUpdate::Feed feed;
    feed.version = QStringLiteral("9.0");
    feed.url = qEnvironmentVariable(urlVariable);
    feed.sha256 = sha256;
    feed.signature = QString::fromLatin1(Crypto::ed25519Sign(privateKey, VarnokUpdate::signedText(feed, QStringLiteral("com.varnok.tresk"))).toBase64());
    return feed;
}

UpdateInstall::Setup setupIn(const QString& folder)
{
    return UpdateInstall::Setup {folder, QStringLiteral("com.varnok.tresk"), QString::fromLatin1(Crypto::ed25519PublicKey(privateKey).toBase64())};
}

// Requests are never sent from the application's own thread.
UpdateInstall::Outcome runOffThread(const VarnokUpdate::Feed& feed, const UpdateInstall::Setup& setup)
{
    UpdateInstall::Outcome outcome;
    std::thread worker([&] { outcome = UpdateInstall::run(feed, setup); });
    worker.join();
    return outcome;
}

template<typename Run>
void measure(benchmark::State& state, Run run)
{
    qint64 growth = 0;
    for (auto _ : state) {
        ProcessMemory::resetPeak();
        const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
        run(state);
        growth = std::max(growth, ProcessMemory::statusKilobytes("VmHWM:") - before);
    }
    state.counters["rss_growth_MB"] = double(growth) / 1024.0;
}

void downloadAndCheck(benchmark::State& state, const char* url)
{
    QTemporaryDir dir(qEnvironmentVariable("VARNOK_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/varnok-update-bench-XXXXXX"));
    const QString install = dir.filePath(QStringLiteral("Varnok Dossa"));
    QDir().mkpath(install);
    // A digest no archive has: the run stops once the whole download is hashed.
    const VarnokUpdate::Feed feed = feedFor(url, QString(64, QLatin1Char('0')));
    measure(state, [&](benchmark::State&) {
        if (runOffThread(feed, setupIn(install)).failure != VarnokUpdate::Failure::mismatch)
            state.SkipWithError("the download did not arrive whole");
    });
}

void BM_DownloadAndCheckBig(benchmark::State& state) { downloadAndCheck(state, "VARNOK_BENCH_URL_BIG"); }
void BM_DownloadAndCheckSmall(benchmark::State& state) { downloadAndCheck(state, "VARNOK_BENCH_URL_SMALL"); }

void BM_Install(benchmark::State& state)
{
    const VarnokUpdate::Feed feed = feedFor("VARNOK_BENCH_URL_SMALL", qEnvironmentVariable("VARNOK_BENCH_SHA_SMALL"));
    measure(state, [&](benchmark::State& running) {
        running.PauseTiming();
        QTemporaryDir dir(qEnvironmentVariable("VARNOK_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/varnok-update-bench-XXXXXX"));
        const QString install = dir.filePath(QStringLiteral("Varnok Dossa"));
        QDir().mkpath(install);
        QFile list(install + QLatin1Char('/') + UpdateInstall::listName);
        (void)list.open(QIODevice::WriteOnly);
        list.close();
        running.ResumeTiming();
        const UpdateInstall::Outcome outcome = runOffThread(feed, setupIn(install));
        running.PauseTiming();
        if (!outcome)
            running.SkipWithError("the update did not install");
        dir.remove();
        running.ResumeTiming();
    });
}

} // namespace

BENCHMARK(BM_DownloadAndCheckBig)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DownloadAndCheckSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Install)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // the network needs an application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
