#include "planning/Scanner.h"

#include "cloud/CloudDrives.h"
#include "platform/Path.h"

#include "moves/Mover.h"
#include "planning/FolderVerdict.h"
#include "platform/FileSystem.h"
#include "platform/PosixFiles.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <mutex>
#include <numeric>

namespace Scanner {

namespace {

const QSet<QString>& systemNames()
{
    // "Icon\r" holds a folder's custom icon on disks that came from a Mac.
    static const QSet<QString> names {QStringLiteral("desktop.ini"), QStringLiteral("Thumbs.db"),
                                      QStringLiteral("Icon\r")};
    return names;
}

QCollator finderCollator()
{
    QCollator collator; // one per thread: a collator is not shared
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Sort keys of plain ASCII names as bytes, compared with memcmp: most names
// in a big folder are ASCII, and the collator's own keys cost most of the
// time of listing it. The collator is asked once for the order of the 128
// characters (ties, and characters it ignores, included), so the keys agree
// with it in any locale; a run of digits becomes one element ordered by
// value where the collator orders numbers so.
class AsciiKeys {
public:
    // None when the collator's order of ASCII is not one these keys can follow.
    static std::optional<AsciiKeys> probe()
    {
        const QCollator collator = finderCollator();
        const QCollatorSortKey empty = collator.sortKey(QString());
        std::vector<std::pair<QCollatorSortKey, char>> singles;
        for (char c = 1; c < 127; ++c)
            singles.emplace_back(collator.sortKey(QString(QLatin1Char(c))), c);
        singles.emplace_back(collator.sortKey(QString(QLatin1Char(char(127)))), char(127));
        std::stable_sort(singles.begin(), singles.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        AsciiKeys keys;
        quint8 rank = 0;
        for (size_t i = 0; i < singles.size(); ++i) {
            const bool ignored = singles[i].first.compare(empty) == 0;
            if (!ignored && (i == 0 || rank == 0 || singles[i - 1].first.compare(singles[i].first) != 0))
                ++rank;
            keys.rank[size_t(singles[i].second)] = ignored ? 0 : rank;
        }
        const auto key = [&](const char* text) { return collator.sortKey(QString::fromLatin1(text)); };
        keys.numeric = key("2").compare(key("10")) < 0;
        if (!keys.numeric)
            return keys;
        // Numbers by value must mean what they do in ICU: leading zeros do not
        // count, and digits rank next to each other, apart from every other character.
        if (key("01").compare(key("1")) != 0 || keys.rank['0'] == 0)
            return std::nullopt;
        for (int c = 0; c < 128; ++c) {
            const bool digit = c >= '0' && c <= '9';
            const int r = keys.rank[size_t(c)];
            if (digit ? r != keys.rank['0'] + (c - '0') : (r >= keys.rank['0'] && r <= keys.rank['9']))
                return std::nullopt;
        }
        return keys;
    }

    // Appends the name's key; false (and nothing appended) when the name is not
    // plain ASCII or holds a number longer than the collator reads as one.
    bool append(QStringView name, std::string& out) const
    {
        const size_t start = out.size();
        const QChar* chars = name.constData();
        const qsizetype size = name.size();
        for (qsizetype i = 0; i < size;) {
            const char16_t c = chars[i].unicode();
            if (c >= 128) {
                out.resize(start);
                return false;
            }
            if (!numeric || c < '0' || c > '9') {
                if (const quint8 r = rank[c])
                    out.push_back(char(r));
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < size && chars[end].unicode() >= '0' && chars[end].unicode() <= '9')
                ++end;
            if (end - i > 254) {
                out.resize(start);
                return false;
            }
            qsizetype first = i;
            while (first < end && chars[first].unicode() == '0')
                ++first;
            out.push_back(char(rank['0']));
            out.push_back(char(end - first));
            for (qsizetype d = first; d < end; ++d)
                out.push_back(char(chars[d].unicode()));
            i = end;
        }
        return true;
    }

private:
    std::array<quint8, 128> rank {};
    bool numeric = false;
};

// Positions in a listed folder; a folder holds far fewer than four billion entries.
using Order = std::vector<quint32>;

// Finder's order: case-insensitive, numbers by value, equal names as listed.
// Gives the positions in that order; the keys go as soon as it is known.
template <typename T, typename NameOf>
Order orderByName(const std::vector<T>& entries, NameOf nameOf, QThreadPool* helpers = nullptr)
{
    Order order(entries.size());
    std::iota(order.begin(), order.end(), quint32(0));
    if (const std::optional<AsciiKeys> ascii = AsciiKeys::probe()) {
        // Room for the longest keys the names can make, so the keys of a big
        // folder are never held twice while they grow; room never written
        // costs no memory.
        size_t letters = 0;
        for (const T& entry : entries)
            letters += size_t(nameOf(entry).size());
        std::string bytes;
        bytes.reserve(2 * letters + entries.size());
        std::vector<quint32> ends;
        ends.reserve(entries.size());
        bool allAscii = true;
        for (size_t i = 0; i < entries.size() && allAscii; ++i) {
            allAscii = ascii->append(nameOf(entries[i]), bytes);
            ends.push_back(quint32(bytes.size()));
        }
        if (allAscii) {
            const auto keyOf = [&](size_t i) {
                const quint32 begin = i == 0 ? 0 : ends[i - 1];
                return std::string_view(bytes.data() + begin, ends[i] - begin);
            };
            std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return keyOf(a) < keyOf(b); });
            return order;
        }
    }
    std::vector<std::optional<QCollatorSortKey>> keys(entries.size());
    PosixFiles::inParts(entries.size(), [&](size_t begin, size_t end) {
        const QCollator collator = finderCollator();
        for (size_t i = begin; i < end; ++i)
            keys[i] = collator.sortKey(nameOf(entries[i]).toString());
    }, helpers);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return keys[a]->compare(*keys[b]) < 0; });
    return order;
}

// Puts each item where the order says: position k gets the item that was at
// order[k]. Moves each item once, in cycles, without a second copy of the list.
template <typename T>
void arrange(std::vector<T>& items, const Order& order)
{
    std::vector<bool> placed(items.size(), false);
    for (size_t start = 0; start < items.size(); ++start) {
        if (placed[start])
            continue;
        T held = std::move(items[start]);
        for (size_t at = start;;) {
            placed[at] = true;
            const size_t from = order[at];
            if (from == start) {
                items[at] = std::move(held);
                break;
            }
            items[at] = std::move(items[from]);
            at = from;
        }
    }
}

} // namespace

QStringList inFinderOrder(QStringList names)
{
    const std::vector<QString> list(names.begin(), names.end());
    QStringList sorted;
    sorted.reserve(names.size());
    for (size_t index : orderByName(list, [](const QString& name) { return QStringView(name); }))
        sorted.append(list[index]);
    return sorted;
}

namespace {

QString lowerExtension(const QString& name) { return FileName::extension(name).toLower(); }

bool startsWithin(const QString& path, const QString& folder)
{
    return path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == QLatin1Char('/');
}

QString home() { return resolved(QDir::homePath()); }

bool isTemporary(const QString& path)
{
    for (const QString& temp : {resolved(QDir::tempPath()), resolved(QStringLiteral("/tmp"))})
        if (path == temp || startsWithin(path, temp))
            return true;
    return path.startsWith(QLatin1String("/private/var/folders/"));
}

bool isCloudFolder(const QString& path, const QString& h) { return CloudDrives::isInDrive(path, h); }

bool insideGitWorkingCopy(QString path, const QString& h)
{
    while (path != QLatin1String("/") && path != h && !path.isEmpty()) {
        if (PosixFiles::exists(path + QStringLiteral("/.git")))
            return true;
        path = QFileInfo(path).path();
    }
    return false;
}

std::optional<Skip> skipFor(const QString& prefix, const PosixFiles::Entry& entry, const QString& ext)
{
    const QString& name = entry.name;
    if (name.startsWith(QLatin1Char('.')))
        return Skip::hidden;
    if (systemNames().contains(name))
        return Skip::system;
    const PosixFiles::Stat stat = entry.stat.value_or(PosixFiles::Stat {});
    // A link to a folder shows as a folder and is never followed into.
    if (stat.isDirectory || stat.linksToDirectory) {
        if (ext == QLatin1String("app"))
            return Skip::appBundle;
        if (stat.isSymlink)
            return Skip::folder;
        if (packageExtensions().contains(ext))
            return Skip::package;
        if (PosixFiles::exists(prefix + name + QStringLiteral("/.git")))
            return Skip::codeProject;
        return Skip::folder;
    }
    if (stat.isImmutable)
        return Skip::locked;
    if (partialExtensions().contains(ext))
        return Skip::downloading;
    return std::nullopt;
}

// A file's first kind depends on its extension alone; looking each extension
// up once keeps a big folder from queuing on the shared type database.
using KindCache = QHash<QString, DariVado::Kind>;

DariVado::Kind kindOf(const QString& name, const QString& ext, KindCache& cache)
{
    auto it = cache.constFind(ext);
    if (it == cache.constEnd())
        it = cache.insert(ext, DariVado::kindOf(name));
    return *it;
}

// What becomes of one entry, decided on any thread; the records themselves are
// made afterwards, in order, straight into the result.
struct Decision {
    std::optional<Skip> skip;
    DariVado::Kind kind = DariVado::Kind::other;
    bool cloudOnly = false;
};

Decision decide(const QString& prefix, const PosixFiles::Entry& entry, KindCache& kinds)
{
    // Before the hidden test: iCloud stubs are named ".Name.ext.icloud".
    if (entry.name.endsWith(QLatin1String(".icloud")))
        return {Skip::cloudPlaceholder};
    const QString ext = lowerExtension(entry.name);
    if (const std::optional<Skip> reason = skipFor(prefix, entry, ext))
        return {reason};
    Decision decision;
    decision.kind = kindOf(entry.name, ext, kinds);
    // Linux keeps no "ubiquitous" attributes or dataless flag: only a stub's
    // name can say a file lives in the cloud.
    decision.cloudOnly = isPlaceholder(false, std::nullopt, 0, entry.name) && !(entry.stat && entry.stat->isDirectory);
    return decision;
}

} // namespace

QString rawValue(Skip reason)
{
    switch (reason) {
    case Skip::hidden: return QStringLiteral("Hidden");
    case Skip::folder: return QStringLiteral("Folder");
    case Skip::appBundle: return QStringLiteral("App");
    case Skip::package: return QStringLiteral("Package");
    case Skip::codeProject: return QStringLiteral("Code project");
    case Skip::cloudPlaceholder: return QStringLiteral("In iCloud, not downloaded");
    case Skip::downloading: return QStringLiteral("Still downloading");
    case Skip::locked: return QStringLiteral("Locked");
    case Skip::system: return QStringLiteral("System file");
    }
    return {};
}

std::optional<Skip> skipFromRaw(const QString& raw)
{
    for (Skip reason : {Skip::hidden, Skip::folder, Skip::appBundle, Skip::package, Skip::codeProject,
                        Skip::cloudPlaceholder, Skip::downloading, Skip::locked, Skip::system})
        if (rawValue(reason) == raw)
            return reason;
    return std::nullopt;
}

const QSet<QString>& partialExtensions()
{
    static const QSet<QString> extensions {"download", "crdownload", "part", "partial", "opdownload", "tmp"};
    return extensions;
}

const QSet<QString>& packageExtensions()
{
    static const QSet<QString> extensions {
        "rtfd", "bundle", "framework", "plugin", "kext", "pages", "numbers", "key", "sparsebundle",
        "photoslibrary", "lrlibrary", "lrdata", "fcpbundle", "logicx", "band", "imovielibrary", "tvlibrary",
        "musiclibrary", "xcodeproj", "xcworkspace", "playground", "xcarchive"};
    return extensions;
}

Result scan(const QString& folder, QThreadPool* helpers)
{
    const QString base = folder.endsWith(QLatin1Char('/')) && folder.size() > 1 ? folder.chopped(1) : folder;
    const QString prefix = base == QLatin1String("/") ? base : base + QLatin1Char('/');
    // Counted first, so the records are made once, where they stay: a
    // growing list of a hundred thousand records would be held twice while it moves.
    const std::optional<size_t> expected = PosixFiles::count(folder);
    if (!expected)
        return {};
    Result result;
    result.items.reserve(*expected);
    PosixFiles::preferLargePages(result.items.data(), result.items.capacity() * sizeof(DariVado));
    KindCache kinds;
    // Every record shares the folder's part of its path.
    const FilePath::Folder shared(prefix);
    const bool listed = PosixFiles::eachEntry(folder, [&](PosixFiles::Entry&& entry) {
        const Decision decision = decide(prefix, entry, kinds);
        if (decision.skip) {
            result.skipped.push_back({prefix + entry.name, *decision.skip});
            return;
        }
        const PosixFiles::Stat stat = entry.stat.value_or(PosixFiles::Stat {});
        DariVado item(FilePath(shared, std::move(entry.name)), decision.kind, stat.size, stat.created, stat.modified);
        item.isCloudOnly = decision.cloudOnly;
        result.items.push_back(std::move(item));
    });
    if (!listed)
        return {};
    arrange(result.items, orderByName(result.items, [](const DariVado& item) { return QStringView(item.url.lastPart()); }, helpers));
    const auto nameIn = [&](const QString& path) { return QStringView(path).mid(prefix.size()); };
    arrange(result.skipped, orderByName(result.skipped, [&](const Skipped& skipped) { return nameIn(skipped.url); }, helpers));
    return result;
}

Result scan(const QString& folder, const QSet<QString>& including, QThreadPool* helpers)
{
    Result result = scan(folder, helpers);
    if (including.isEmpty())
        return result;
    std::erase_if(result.skipped, [&](const Skipped& skipped) { return including.contains(skipped.url); });
    QStringList ticked(including.begin(), including.end());
    std::sort(ticked.begin(), ticked.end());
    for (const QString& sub : ticked) {
        // The folder itself is already listed above.
        if (!Mover::isInside(sub, folder) || resolved(sub) == resolved(folder) || isProtected(sub))
            continue;
        if (FolderInspector::inspect(sub).kind == FolderVerdict::Kind::leaveAlone)
            continue;
        Result inner = scan(sub, helpers);
        std::move(inner.items.begin(), inner.items.end(), std::back_inserter(result.items));
    }
    return result;
}

QString resolved(const QString& path)
{
    // A relative path starts from the working folder, as it would for the kernel.
    return Path::resolved(QDir::isAbsolutePath(path) ? path : Path::joined(QDir::currentPath(), path));
}

bool isProtected(const QString& path)
{
    const QString p = resolved(path);
    const QString h = home();

    static const QStringList exact {
        "/", "/Applications", "/System", "/Library", "/Users", "/Volumes", "/private", "/usr", "/bin", "/sbin",
        "/opt", "/cores", "/dev", "/etc", "/var", "/tmp",
        "/home", "/root", "/lib", "/lib32", "/lib64", "/boot", "/proc", "/sys", "/run", "/srv", "/mnt", "/media",
        "/run/media", "/snap", "/lost+found"};
    if (p == h || exact.contains(p))
        return true;

    static const QStringList systemPrefixes {
        "/System/", "/Library/", "/Applications/", "/usr/", "/bin/", "/sbin/", "/private/etc/", "/private/var/db/",
        "/etc/", "/lib/", "/lib64/", "/proc/", "/sys/", "/dev/", "/boot/", "/var/lib/", "/snap/"};
    // The home folder's settings, data and cache trees stand where a Mac keeps ~/Library.
    const QStringList homeAreas {h + QStringLiteral("/Library"), h + QStringLiteral("/Applications"),
                                 h + QStringLiteral("/.config"), h + QStringLiteral("/.local"),
                                 h + QStringLiteral("/.cache")};
    if (homeAreas.contains(p))
        return true;
    const bool exempt = isCloudFolder(p, h) || isTemporary(p);
    if (!exempt) {
        for (const QString& prefix : systemPrefixes)
            if (p.startsWith(prefix))
                return true;
        for (const QString& area : homeAreas)
            if (startsWithin(p, area))
                return true;
    }
    return insideGitWorkingCopy(p, h);
}

bool isCloudOnly(const QString& path) { return FileSystem::isCloudOnly(path); }

bool isPlaceholder(bool isUbiquitous, std::optional<DownloadStatus> status, quint32 flags, const QString& name)
{
    if (flags & datalessFlag)
        return true;
    if (FileSystem::isCloudOnly(name))
        return true;
    if (!isUbiquitous || !status)
        return false;
    return *status != DownloadStatus::current;
}

} // namespace Scanner
