#include "reading/Analyzer.h"

#include "platform/RegularFile.h"
#include "platform/Sha256.h"
#include "platform/Xxh3.h"

#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <bit>
#include <map>
#include <memory>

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

// One queue over every item: the biggest files start first so that no worker
// is left with a big file alone at the end, and no group waits for another.
void parallelFor(QThreadPool& pool, const std::vector<DariVado>& files, std::vector<int> items,
                 const std::function<void(int)>& work)
{
    if (items.empty())
        return;
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) { return files[size_t(a)].size > files[size_t(b)].size; });
    QtConcurrent::blockingMap(&pool, items, [&work](int item) { work(item); });
}

struct Print {
    QString hex;
    bool wholeFile = false; // the print covers every byte, so it also tells the contents apart
};

std::optional<Print> printOf(const QString& path)
{
    const RegularFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    const qint64 size = file.size();
    Xxh3 hasher;
    const QByteArray sizeText = QByteArray::number(size);
    hasher.add(sizeText.constData(), sizeText.size());
    Print print;
    if (size <= 2 * Analyzer::quickPrintSpan) {
        // A small file is read once: its print stands for its contents.
        const std::unique_ptr<char[]> bytes(new char[size_t(size)]); // not zeroed: every byte hashed is read first
        const qint64 got = file.readAt(bytes.get(), size, 0);
        hasher.add(bytes.get(), got);
        print.wholeFile = got == size;
    } else {
        const std::unique_ptr<char[]> bytes(new char[size_t(Analyzer::quickPrintSpan)]);
        hasher.add(bytes.get(), file.readAt(bytes.get(), Analyzer::quickPrintSpan, 0));
        hasher.add(bytes.get(), file.readAt(bytes.get(), Analyzer::quickPrintSpan, size - Analyzer::quickPrintSpan));
    }
    print.hex = hasher.hex();
    return print;
}

// Feeds the whole file to the hasher; false when it cannot be opened or a read
// fails midway, since a digest of part of a file must never stand for it.
template <typename Hasher>
bool feedWholeFile(const QString& path, Hasher& hasher)
{
    const RegularFile file(path);
    if (!file.isOpen())
        return false;
    file.adviseSequential();
    const std::unique_ptr<char[]> chunk(new char[size_t(Analyzer::digestChunk)]);
    for (qint64 offset = 0;;) {
        const qint64 count = file.readAt(chunk.get(), Analyzer::digestChunk, offset);
        if (count < 0)
            return false;
        hasher.add(chunk.get(), count);
        offset += count;
        if (count < Analyzer::digestChunk)
            return true;
    }
}

std::optional<QString> wholePrint(const QString& path)
{
    Xxh3 hasher;
    if (!feedWholeFile(path, hasher))
        return std::nullopt;
    return hasher.hex();
}

} // namespace

std::optional<QString> Analyzer::quickPrint(const QString& path)
{
    std::optional<Print> print = printOf(path);
    if (!print)
        return std::nullopt;
    return std::move(print->hex);
}

std::optional<QString> Analyzer::sha256(const QString& path)
{
    Sha256 hasher;
    if (!feedWholeFile(path, hasher))
        return std::nullopt;
    return hasher.hex();
}

void Analyzer::fingerprintSameSizes(std::vector<DariVado>& files, QThreadPool& pool,
                                    const std::function<void(const QUuid&)>& onEach)
{
    const std::vector<std::vector<int>> groups = sameSizeGroups(files);
    // Each worker writes only its own item's slot, so the slots need no lock.
    std::vector<std::optional<Print>> prints(files.size());
    std::vector<std::optional<QString>> digests(files.size());

    std::vector<int> open;
    for (const std::vector<int>& group : groups)
        for (int position : group)
            if (!files[size_t(position)].sha256)
                open.push_back(position);
    parallelFor(pool, files, open, [&](int position) {
        prints[size_t(position)] = printOf(files[size_t(position)].url);
        if (onEach)
            onEach(files[size_t(position)].id);
    });

    // Big files whose ends agree are printed whole before anything costlier;
    // files to be matched against a digest from the cache go straight to SHA-256.
    std::vector<int> printWhole;
    std::vector<int> digestWhole;
    for (const std::vector<int>& group : groups) {
        bool known = false;
        QHash<QString, int> printCount;
        for (int position : group) {
            known = known || files[size_t(position)].sha256.has_value();
            if (const std::optional<Print>& print = prints[size_t(position)])
                ++printCount[print->hex];
        }
        for (int position : group) {
            if (files[size_t(position)].sha256)
                continue;
            const std::optional<Print>& print = prints[size_t(position)];
            if (!known && print && printCount.value(print->hex) < 2)
                continue;
            if (print && print->wholeFile)
                digests[size_t(position)] = print->hex;
            else
                (known ? digestWhole : printWhole).push_back(position);
        }
    }

    std::vector<std::optional<QString>> wholePrints(files.size());
    parallelFor(pool, files, printWhole, [&](int position) { wholePrints[size_t(position)] = wholePrint(files[size_t(position)].url); });
    QHash<QString, int> wholeCount;
    const auto wholeKey = [&](int position) {
        return QString::number(files[size_t(position)].size) + QLatin1Char('-') + *wholePrints[size_t(position)];
    };
    for (int position : printWhole)
        if (wholePrints[size_t(position)])
            ++wholeCount[wholeKey(position)];
    for (int position : printWhole)
        if (wholePrints[size_t(position)] && wholeCount.value(wholeKey(position)) > 1)
            digestWhole.push_back(position);

    parallelFor(pool, files, digestWhole, [&](int position) { digests[size_t(position)] = sha256(files[size_t(position)].url); });

    for (size_t position = 0; position < files.size(); ++position)
        if (digests[position])
            files[position].sha256 = std::move(digests[position]);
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
