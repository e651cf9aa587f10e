#include "reading/Analyzer.h"

#include "platform/RegularFile.h"
#include "platform/Xxh3.h"

#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <bit>
#include <cstring>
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

// One queue over every item: the heaviest start first so that no worker is
// left with a big one alone at the end, and no group waits for another.
template <typename Item, typename Weight>
void parallelFor(QThreadPool& pool, std::vector<Item> items, Weight weight, const std::function<void(const Item&)>& work)
{
    if (items.empty())
        return;
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return weight(a) > weight(b); });
    QtConcurrent::blockingMap(&pool, items, [&work](const Item& item) { work(item); });
}

Xxh3 printStart(qint64 size)
{
    Xxh3 hasher;
    const QByteArray sizeText = QByteArray::number(size);
    hasher.add(sizeText.constData(), sizeText.size());
    return hasher;
}

// One buffer per reading thread, kept between comparisons so its pages are
// not faulted in again for every group.
char* blocksFor(size_t bytes)
{
    thread_local std::vector<char> buffer;
    if (buffer.size() < bytes)
        buffer.resize(bytes);
    return buffer.data();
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
    Xxh3 hasher = printStart(size);
    Print print;
    if (size <= 2 * Analyzer::quickPrintSpan) {
        // A small file is read once: its print stands for its contents.
        char* const bytes = blocksFor(size_t(size)); // only bytes read are hashed
        const qint64 got = file.readAt(bytes, size, 0);
        hasher.add(bytes, got);
        print.wholeFile = got == size;
    } else {
        char* const bytes = blocksFor(size_t(Analyzer::quickPrintSpan));
        hasher.add(bytes, file.readAt(bytes, Analyzer::quickPrintSpan, 0));
        hasher.add(bytes, file.readAt(bytes, Analyzer::quickPrintSpan, size - Analyzer::quickPrintSpan));
    }
    print.hex = hasher.hex();
    return print;
}

// Files of one size whose bytes all agree, and the print of those bytes.
struct SameBytes {
    std::vector<int> members;
    QString print;
};

// Files read side by side at most: each holds a descriptor and a block.
constexpr size_t mostOpen = 32;
// Blocks small enough that the bytes just read are still in the processor's
// cache when they are compared.
constexpr qint64 blockBudget = 1 << 20;
constexpr qint64 largestBlock = 128 << 10;
constexpr qint64 smallestBlock = 16 << 10;

// Reads the files together block by block and splits them wherever their bytes
// differ; a file left alone is read no further. A file that cannot be opened or
// read through, or whose length is no longer `size`, belongs to no set: it may
// have changed since it was listed, and only bytes read now prove a copy.
std::vector<SameBytes> compareSideBySide(const std::vector<DariVado>& files, const std::vector<int>& members, qint64 size)
{
    std::vector<RegularFile> readers;
    std::vector<int> readerMember;
    readers.reserve(members.size());
    for (int position : members) {
        RegularFile file(files[size_t(position)].url);
        if (!file.isOpen() || file.size() != size)
            continue;
        file.adviseSequential();
        readers.push_back(std::move(file));
        readerMember.push_back(position);
    }
    struct Set {
        std::vector<size_t> readers;
        Xxh3 hasher;
    };
    std::vector<Set> sets;
    if (readers.size() >= 2) {
        Set all {{}, printStart(size)};
        for (size_t r = 0; r < readers.size(); ++r)
            all.readers.push_back(r);
        sets.push_back(std::move(all));
    }
    const qint64 block = std::clamp(blockBudget / qint64(std::max<size_t>(readers.size(), 1)), smallestBlock, largestBlock);
    char* const buffers = blocksFor(size_t(block) * readers.size());
    const auto buffer = [&](size_t r) { return buffers + size_t(block) * r; };

    for (qint64 offset = 0; offset < size && !sets.empty(); offset += block) {
        const qint64 count = std::min(block, size - offset);
        std::vector<Set> next;
        for (Set& set : sets) {
            std::vector<std::vector<size_t>> parts;
            for (size_t r : set.readers) {
                if (readers[r].readAt(buffer(r), count, offset) != count)
                    continue;
                auto part = std::find_if(parts.begin(), parts.end(), [&](const std::vector<size_t>& p) {
                    return std::memcmp(buffer(p.front()), buffer(r), size_t(count)) == 0;
                });
                if (part == parts.end())
                    parts.push_back({r});
                else
                    part->push_back(r);
            }
            for (std::vector<size_t>& part : parts) {
                if (part.size() < 2)
                    continue;
                Set kept {std::move(part), Xxh3(set.hasher)};
                kept.hasher.add(buffer(kept.readers.front()), count);
                next.push_back(std::move(kept));
            }
        }
        sets = std::move(next);
    }

    std::vector<SameBytes> found;
    for (Set& set : sets) {
        SameBytes same;
        for (size_t r : set.readers) {
            char beyond = 0;
            if (readers[r].readAt(&beyond, 1, size) == 0)
                same.members.push_back(readerMember[r]);
        }
        if (same.members.size() < 2)
            continue;
        same.print = set.hasher.hex();
        found.push_back(std::move(same));
    }
    return found;
}

// Like compareSideBySide for any number of files: more than can be open at once
// are compared in turns against the first, and those that differ from it are
// compared among themselves afterwards.
std::vector<SameBytes> compareBytes(const std::vector<DariVado>& files, const std::vector<int>& members, qint64 size)
{
    if (members.size() <= mostOpen)
        return compareSideBySide(files, members, size);
    SameBytes withFirst {{members.front()}, {}};
    std::vector<int> rest;
    for (size_t start = 1; start < members.size(); start += mostOpen - 1) {
        std::vector<int> turn {members.front()};
        turn.insert(turn.end(), members.begin() + qsizetype(start), members.begin() + qsizetype(std::min(members.size(), start + mostOpen - 1)));
        std::vector<int> matched;
        for (SameBytes& same : compareSideBySide(files, turn, size)) {
            if (same.members.front() != members.front())
                continue;
            withFirst.print = same.print;
            matched.assign(same.members.begin() + 1, same.members.end());
        }
        withFirst.members.insert(withFirst.members.end(), matched.begin(), matched.end());
        for (size_t i = 1; i < turn.size(); ++i)
            if (std::find(matched.begin(), matched.end(), turn[i]) == matched.end())
                rest.push_back(turn[i]);
    }
    std::vector<SameBytes> found = rest.size() >= 2 ? compareBytes(files, rest, size) : std::vector<SameBytes> {};
    if (withFirst.members.size() >= 2)
        found.push_back(std::move(withFirst));
    return found;
}

// The digest a set of copies shares: one it already holds from an earlier run,
// so the new members match the old ones, else the print of its bytes.
QString labelOf(const std::vector<DariVado>& files, const std::vector<int>& members, const QString& print)
{
    for (int position : members)
        if (const std::optional<QString>& digest = files[size_t(position)].findings().sha256)
            return *digest;
    return print;
}

} // namespace

std::optional<QString> Analyzer::quickPrint(const QString& path)
{
    std::optional<Print> print = printOf(path);
    if (!print)
        return std::nullopt;
    return std::move(print->hex);
}

std::optional<QString> Analyzer::contentPrint(const QString& path)
{
    const RegularFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    file.adviseSequential();
    Xxh3 hasher = printStart(file.size());
    const std::unique_ptr<char[]> chunk(new char[size_t(digestChunk)]);
    for (qint64 offset = 0;;) {
        const qint64 count = file.readAt(chunk.get(), digestChunk, offset);
        if (count < 0)
            return std::nullopt;
        hasher.add(chunk.get(), count);
        offset += count;
        if (count < digestChunk)
            return hasher.hex();
    }
}

void Analyzer::fingerprintSameSizes(std::vector<DariVado>& files, QThreadPool& pool,
                                    const std::function<void(const QUuid&)>& onEach)
{
    // In a group with any file still to print, the files without a digest take
    // part, and so does one holder of each digest already known, so that a new
    // file can be matched against it by its bytes.
    std::vector<std::vector<int>> groups;
    for (const std::vector<int>& group : sameSizeGroups(files)) {
        std::vector<int> taking;
        QSet<QString> known;
        bool open = false;
        for (int position : group) {
            const std::optional<QString>& digest = files[size_t(position)].findings().sha256;
            open = open || !digest;
            if (!digest || !known.contains(*digest)) {
                taking.push_back(position);
                if (digest)
                    known.insert(*digest);
            }
        }
        if (open)
            groups.push_back(std::move(taking));
    }

    // Each worker writes only its own item's slot, so the slots need no lock.
    std::vector<std::optional<Print>> prints(files.size());
    std::vector<std::optional<QString>> labels(files.size());
    std::vector<int> printing;
    for (const std::vector<int>& group : groups)
        printing.insert(printing.end(), group.begin(), group.end());
    const auto bySize = [&](int position) { return files[size_t(position)].size; };
    parallelFor<int>(pool, printing, bySize, [&](const int& position) {
        prints[size_t(position)] = printOf(files[size_t(position)].url);
        if (onEach && !files[size_t(position)].findings().sha256)
            onEach(files[size_t(position)].id);
    });

    // Files whose prints agree are copies when the print covers them whole;
    // bigger ones are compared byte for byte.
    std::vector<std::vector<int>> comparing;
    for (const std::vector<int>& group : groups) {
        std::map<QString, std::vector<int>> byPrint;
        for (int position : group)
            if (const std::optional<Print>& print = prints[size_t(position)])
                byPrint[print->hex].push_back(position);
        for (auto& [hex, members] : byPrint) {
            if (members.size() < 2)
                continue;
            if (prints[size_t(members.front())]->wholeFile) {
                const QString label = labelOf(files, members, hex);
                for (int position : members)
                    labels[size_t(position)] = label;
            } else {
                comparing.push_back(std::move(members));
            }
        }
    }
    const auto byBytes = [&](const std::vector<int>& members) { return files[size_t(members.front())].size * qint64(members.size()); };
    parallelFor<std::vector<int>>(pool, comparing, byBytes, [&](const std::vector<int>& members) {
        for (const SameBytes& same : compareBytes(files, members, files[size_t(members.front())].size)) {
            const QString label = labelOf(files, same.members, same.print);
            for (int position : same.members)
                labels[size_t(position)] = label;
        }
    });

    for (size_t position = 0; position < files.size(); ++position)
        if (labels[position] && !files[position].findings().sha256)
            files[position].editFindings().sha256 = std::move(labels[position]);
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
