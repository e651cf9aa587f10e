#include "reading/Analyzer.h"

#include "platform/RegularFile.h"
#include "platform/Sha256.h"

#include <QFile>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <bit>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

bool isCandidate(const DariVado& file) { return file.size > 0 && !file.isCloudOnly; }

// Positions of the candidates, grouped by size, groups of two or more only.
std::vector<std::vector<int>> sameSizeGroups(const std::vector<DariVado>& files)
{
    std::map<qint64, std::vector<int>> bySize;
    for (int i = 0; i < int(files.size()); ++i)
        if (isCandidate(files[size_t(i)]))
            bySize[files[size_t(i)].size].push_back(i);
    std::vector<std::vector<int>> groups;
    for (auto& [size, members] : bySize)
        if (members.size() >= 2)
            groups.push_back(std::move(members));
    return groups;
}

void parallelFor(QThreadPool& pool, const std::vector<int>& items, const std::function<void(int)>& work)
{
    QtConcurrent::blockingMap(&pool, items, [&work](int item) { work(item); });
}

} // namespace

std::optional<QString> Analyzer::quickPrint(const QString& path)
{
    const RegularFile opened(path);
    QFile file;
    if (!opened.isOpen() || !file.open(opened.descriptor(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return std::nullopt;
    qint64 size = file.size();
    if (size < 0)
        size = 0;
    Sha256 hasher;
    hasher.add(QByteArray::number(size));
    file.seek(0);
    hasher.add(file.read(quickPrintSpan));
    if (size > 2 * quickPrintSpan && file.seek(size - quickPrintSpan))
        hasher.add(file.read(quickPrintSpan));
    return hasher.hex();
}

std::optional<QString> Analyzer::sha256(const QString& path)
{
    const RegularFile opened(path);
    QFile file;
    if (!opened.isOpen() || !file.open(opened.descriptor(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return std::nullopt;
    Sha256 hasher;
    QByteArray chunk(int(digestChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 count = file.read(chunk.data(), digestChunk);
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        hasher.add(chunk.constData(), count);
    }
    return hasher.hex();
}

void Analyzer::fingerprintSameSizes(std::vector<DariVado>& files, QThreadPool& pool,
                                    const std::function<void(const QUuid&)>& onEach)
{
    std::mutex lock;
    std::map<int, QString> digests;
    for (const std::vector<int>& group : sameSizeGroups(files)) {
        std::vector<int> open;
        std::set<QString> known;
        for (int position : group) {
            if (files[size_t(position)].sha256)
                known.insert(*files[size_t(position)].sha256);
            else
                open.push_back(position);
        }
        if (open.empty())
            continue;

        std::map<int, std::optional<QString>> prints;
        parallelFor(pool, open, [&](int position) {
            const DariVado& file = files[size_t(position)];
            std::optional<QString> print = quickPrint(file.url);
            {
                std::lock_guard guard(lock);
                prints[position] = std::move(print);
            }
            if (onEach)
                onEach(file.id);
        });

        std::vector<int> chosen;
        if (!known.empty()) {
            // Members already hashed (from the cache) can only be matched by a full digest.
            chosen = open;
        } else {
            QHash<QString, int> printCount;
            for (const auto& [position, print] : prints)
                if (print)
                    ++printCount[*print];
            for (int position : open) {
                const std::optional<QString>& print = prints[position];
                if (!print || printCount.value(*print) > 1)
                    chosen.push_back(position);
            }
        }

        parallelFor(pool, chosen, [&](int position) {
            std::optional<QString> digest = sha256(files[size_t(position)].url);
            if (!digest)
                return;
            std::lock_guard guard(lock);
            digests[position] = std::move(*digest);
        });
    }
    for (auto& [position, digest] : digests)
        files[size_t(position)].sha256 = std::move(digest);
}

int Analyzer::sameSizeCount(const std::vector<DariVado>& files)
{
    int total = 0;
    for (const std::vector<int>& group : sameSizeGroups(files))
        total += int(group.size());
    return total;
}

int Analyzer::distance(quint64 a, quint64 b)
{
    return std::popcount(a ^ b);
}
