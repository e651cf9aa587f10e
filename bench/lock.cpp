// Locks a large file (1 GiB; VARNOK_BENCH_BYTES) into the secure-records
// format and unlocks it again, on the disk of VARNOK_BENCH_DIR (default: the
// temp folder), and reports how far resident memory grew over each.
// bench/lock_vs_openssl.sh runs this beside `openssl enc` on the same disk and
// prints the ratio.
#include "ProcessMemory.h"
#include "securerecords/VaultCrypto.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const qint64 benchBytes = qEnvironmentVariableIntValue("VARNOK_BENCH_BYTES") > 0
    ? qint64(qEnvironmentVariableIntValue("VARNOK_BENCH_BYTES"))
    : qint64(1) << 30;
const QUuid benchItem = QUuid::createUuid();
const QByteArray benchKey = VaultCrypto::makeKey();

struct BenchFiles {
    QTemporaryDir folder{qEnvironmentVariable("VARNOK_BENCH_DIR", QDir::tempPath()) + QStringLiteral("/varnok-lock-XXXXXX")};
    QString plain = folder.filePath(QStringLiteral("plain"));
    QString locked = folder.filePath(QStringLiteral("plain.locked"));
    QString unlocked = folder.filePath(QStringLiteral("unlocked"));

    BenchFiles()
    {
        QFile file(plain);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray block = VaultCrypto::randomBytes(16 << 20);
        for (qint64 done = 0; done < benchBytes; done += block.size())
            file.write(block.constData(), std::min<qint64>(block.size(), benchBytes - done));
    }
};

BenchFiles& benchFiles()
{
    static BenchFiles files;
    return files;
}

// Times one pass of work per iteration and reports how far resident memory
// rose above where it stood before the pass.
template <typename Work>
void timePasses(benchmark::State& state, const QString& output, Work work)
{
    qint64 growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(output);
        ProcessMemory::resetPeak();
        const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
        state.ResumeTiming();
        const VaultDone done = work();
        state.PauseTiming();
        if (!done.ok())
            state.SkipWithError(done.error().description().toUtf8().constData());
        growth = std::max(growth, ProcessMemory::statusKilobytes("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["rss_growth_MB"] = double(growth) / 1024.0;
    state.SetBytesProcessed(state.iterations() * benchBytes);
}

void BM_LockFile(benchmark::State& state)
{
    BenchFiles& files = benchFiles();
    timePasses(state, files.locked, [&] { return VaultCrypto::lockFile(files.plain, files.locked, benchItem, benchKey); });
}

void BM_UnlockFile(benchmark::State& state)
{
    BenchFiles& files = benchFiles();
    if (!QFile::exists(files.locked))
        (void)VaultCrypto::lockFile(files.plain, files.locked, benchItem, benchKey);
    timePasses(state, files.unlocked, [&] { return VaultCrypto::unlockFile(files.locked, files.unlocked, benchItem, benchKey); });
}

} // namespace

BENCHMARK(BM_LockFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnlockFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
