// Measures the storage walker over one folder tree: prints the allocated
// total, the wall time in ms and the peak resident memory in kB, one
// "name value" pair a line. bench/storage_vs_du.sh makes the trees and runs
// this beside `du -s`.
// Usage: bench_storage_walk FOLDER
#include "storage/StorageWalker.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const auto total = StorageWalker::size(QFile::decodeName(argv[1]));
    const qint64 ms = timer.elapsed();
    if (!total) {
        std::fprintf(stderr, "the tree could not be measured\n");
        return 1;
    }
    std::printf("total %lld\nms %lld\npeak_kb %lld\n", static_cast<long long>(*total), static_cast<long long>(ms),
        static_cast<long long>(peakKilobytes()));
    return 0;
}
