// Saves a large file (1 GiB; VARNOK_BENCH_BYTES) into Cofra through
// VaultSpace::saveFile: locked into the scratch folder, announced, streamed
// up to the tests' stand-in of the maker's service on this machine and
// committed. The service runs in a child process of this program, so the
// processor and memory counted are the saving side's alone. Reports how far
// resident memory grew over a save.
// bench/save_vs_openssl_curl.sh runs it beside `openssl enc` and `curl -T` of
// the same file and prints the ratio.
#include "ProcessMemory.h"
#include "ServerProcess.h"
#include "common/FakeMakerService.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <thread>

namespace {

const qint64 saveBytes = qEnvironmentVariableIntValue("VARNOK_BENCH_BYTES") > 0
    ? qint64(qEnvironmentVariableIntValue("VARNOK_BENCH_BYTES"))
    : qint64(1) << 30;

struct SaveFiles {
    QTemporaryDir folder{qEnvironmentVariable("VARNOK_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/varnok-save-XXXXXX")};
    QString plain = folder.filePath(QStringLiteral("plain"));

    SaveFiles()
    {
        QFile file(plain);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray block = VaultCrypto::randomBytes(16 << 20);
        for (qint64 done = 0; done < saveBytes; done += block.size())
            file.write(block.constData(), std::min<qint64>(block.size(), saveBytes - done));
    }
};

void BM_SaveFile(benchmark::State& state)
{
    static SaveFiles files;
    ServerProcess service({QStringLiteral("--serve")});
    if (!service.ready()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const VaultSpace space(QStringLiteral("tresk"), VaultCrypto::makeKey(),
                           std::make_shared<VaultAPI>(QUrl(service.value(QStringLiteral("address"))), QStringLiteral("tresk"), QStringLiteral("test-token")));
    qint64 growth = 0;
    for (auto _ : state) {
        ProcessMemory::resetPeak();
        const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
        std::optional<VaultResult<VaultEntry>> saved;
        // Requests are never sent from the application's own thread.
        std::thread saving([&] { saved.emplace(space.saveFile(files.plain, std::nullopt, {})); });
        saving.join();
        state.PauseTiming();
        if (!saved->ok())
            state.SkipWithError(saved->error().description().toUtf8().constData());
        growth = std::max(growth, ProcessMemory::statusKilobytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(state.iterations() * saveBytes);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--serve")) {
        FakeMakerService service;
        service.streamUploads();
        ServerProcess::serveUntilInputCloses({{QStringLiteral("address"), service.address()}});
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
