// Saves a large file (1 GiB; VARNOK_BENCH_BYTES) into Cofra through
// VaultSpace::saveFile: locked into the scratch folder, announced, streamed
// up to the tests' stand-in of the maker's service on this machine and
// committed. Reports how far resident memory grew over a save.
// bench/save_vs_openssl_curl.sh runs it beside `openssl enc` and `curl -T` of
// the same file and prints the ratio.
#include "ProcessMemory.h"
#include "common/FakeMakerService.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    FakeMakerService service;
    service.streamUploads();
    const VaultSpace space(QStringLiteral("tresk"), VaultCrypto::makeKey(),
                           std::make_shared<VaultAPI>(QUrl(service.address()), QStringLiteral("tresk"), QStringLiteral("test-token")));
    qint64 growth = 0;
    for (auto _ : state) {
        ProcessMemory::resetPeak();
        const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
        std::optional<VaultResult<VaultEntry>> saved;
        LoopbackHttpServer::whileServing([&] { saved.emplace(space.saveFile(files.plain, std::nullopt, {})); });
        state.PauseTiming();
        if (!saved->ok())
            state.SkipWithError(saved->error().description().toUtf8().constData());
        growth = std::max(growth, ProcessMemory::statusKilobytes("VmHWM:") - before);
        service.items.clear();
        service.blobSizes.clear();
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
