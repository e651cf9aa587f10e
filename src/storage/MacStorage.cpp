/*
 * Measures how this computer's storage is used and builds one bar for the startup volume and one
 * for each other readable volume. `MacStorageSources::live` gathers the paths and functions to
 * measure with. `scan` adds up the category folders, walks the rest of the home folder and gives
 * what remains of the used space to the system. `otherDrives` goes through `placeOfVolume`, which
 * calls `breakdown` to list the largest items of a small local volume. In `scan` a size that
 * cannot be measured stays absent instead of becoming zero, and this decides how the remainder is
 * named.
 */
#include "storage/MacStorage.h"

#include "cloud/CloudDrives.h"
#include "storage/StorageNames.h"
#include "storage/StorageWalker.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

// An absolute `relative` comes back as it is, since QDir::filePath does not join absolute paths.
QString under(const QString& home, const QString& relative) { return QDir(home).filePath(relative); }

QStringList underAll(const QString& home, const QStringList& relatives)
{
    QStringList roots;
    for (const QString& each : relatives)
        roots << under(home, each);
    return roots;
}

// An entry of any kind at `path`, links included as themselves.
bool anythingAt(const QString& path) { return QFileInfo(path).isSymLink() || QFileInfo::exists(path); }

// The sum of the roots' sizes; none as soon as one root cannot be measured.
std::optional<qint64> countRoots(const MacStorageSources& sources, const QStringList& roots)
{
    // An empty list adds up to zero, which is a known size and differs from an absent one. A
    // single unreadable root discards the sum, because a partial sum would pass for a full one.
    qint64 total = 0;
    for (const QString& root : roots) {
        const auto bytes = sources.size(root, {});
        if (!bytes)
            return std::nullopt;
        total += *bytes;
    }
    return total;
}

QString xdgFolder(QStandardPaths::StandardLocation location, const QString& home)
{
    const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
    // A user folder set to the home folder itself would swallow everything else.
    return path.isEmpty() || path == QDir::cleanPath(home) ? QString() : path;
}

QStringList nonEmpty(const QStringList& paths)
{
    QStringList kept;
    for (const QString& each : paths)
        if (!each.isEmpty())
            kept << each;
    return kept;
}

// An unset or relative XDG_DATA_HOME is ignored in favour of the default folder, as the XDG rules
// ask.
QString dataHome(const QString& home)
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return QDir::isAbsolutePath(set) ? set : under(home, QStringLiteral(".local/share"));
}

// Declared ahead because `otherDrives` calls it before its definition, which follows `breakdown`
// further down.
std::optional<StoragePlace> placeOfVolume(const MacStorageSources& sources, const QString& url, bool access, qint64 smallBelow);

} // namespace

// The row order is the display order, and `scan` and `liveCategories` find rows by these ids.
// Where two rows share a slot the hatch tells them apart: documents and desktop both have slot 1,
// and only desktop is hatched.
std::vector<MacStorage::Category> MacStorage::categories(const QString& home, const QStringList& applications)
{
    const auto at = [&](std::initializer_list<const char*> relatives) {
        QStringList roots;
        for (const char* each : relatives)
            roots << under(home, QString::fromLatin1(each));
        return roots;
    };
    return {
        {QStringLiteral("apps"), QStringLiteral("Applications"), applications, 0, false, false},
        {QStringLiteral("documents"), QStringLiteral("Documents"), at({"Documents"}), 1, false, true},
        {QStringLiteral("desktop"), QStringLiteral("Desktop"), at({"Desktop"}), 1, true, true},
        {QStringLiteral("downloads"), QStringLiteral("Downloads"), at({"Downloads"}), 2, false, true},
        {QStringLiteral("photos"), QStringLiteral("Photos"), at({"Pictures"}), 3, false, true},
        {QStringLiteral("media"), QStringLiteral("Music and Movies"), at({"Music", "Movies"}), 4, false, true},
        {QStringLiteral("mail"), QStringLiteral("Mail"), at({"Library/Mail", "Library/Containers/com.apple.mail"}), 5, false, true},
        {QStringLiteral("icloud"), QStringLiteral("iCloud Drive"), at({"Library/Mobile Documents"}), 6, false, true},
        {QStringLiteral("synced"), QStringLiteral("Other synced drives"), at({"Library/CloudStorage"}), 6, true, true},
        {QStringLiteral("developer"), QStringLiteral("Developer"), at({"Library/Developer"}), 7, false, false},
        {QStringLiteral("trash"), QStringLiteral("Trash"), at({".Trash"}), 8, true, true},
    };
}

std::vector<MacStorage::Category> MacStorage::liveCategories(const QString& home)
{
    // Only the ids, names, slots, hatches and guards are taken from here. The root lists of all
    // eleven rows are replaced below, so no applications need to be passed.
    std::vector<Category> table = categories(home, {});
    // Returns a reference to the row's own list, so assigning to it changes the table. The id must
    // be one of the table's, because the found row is used directly.
    const auto rootsOf = [&](const QString& id) -> QStringList& {
        return std::find_if(table.begin(), table.end(), [&](const Category& each) { return each.id == id; })->roots;
    };
    rootsOf(QStringLiteral("apps")) = {QStringLiteral("/opt"), QStringLiteral("/var/lib/flatpak/app"),
        under(dataHome(home), QStringLiteral("flatpak/app")), QStringLiteral("/var/lib/snapd/snaps"),
        under(home, QStringLiteral("Applications"))};
    rootsOf(QStringLiteral("documents")) = nonEmpty({xdgFolder(QStandardPaths::DocumentsLocation, home)});
    rootsOf(QStringLiteral("desktop")) = nonEmpty({xdgFolder(QStandardPaths::DesktopLocation, home)});
    rootsOf(QStringLiteral("downloads")) = nonEmpty({xdgFolder(QStandardPaths::DownloadLocation, home)});
    rootsOf(QStringLiteral("photos")) = nonEmpty({xdgFolder(QStandardPaths::PicturesLocation, home)});
    rootsOf(QStringLiteral("media")) =
        nonEmpty({xdgFolder(QStandardPaths::MusicLocation, home), xdgFolder(QStandardPaths::MoviesLocation, home)});
    rootsOf(QStringLiteral("mail")) = underAll(home, {QStringLiteral(".thunderbird"), QStringLiteral("Mail"),
        QStringLiteral(".local/share/evolution/mail"), QStringLiteral(".var/app/org.mozilla.Thunderbird")});
    // Without roots this row counts as zero bytes and has no path; it stays in the table so that
    // the ids match those of `categories`.
    rootsOf(QStringLiteral("icloud")) = {};
    // With no drive found the list is empty, its size is zero, and `scan` leaves the row out.
    QStringList synced;
    for (const CloudDrives::Drive& drive : CloudDrives::find(home))
        synced << drive.url;
    rootsOf(QStringLiteral("synced")) = synced;
    rootsOf(QStringLiteral("developer")) = underAll(home, {QStringLiteral(".cargo"), QStringLiteral(".rustup"),
        QStringLiteral("go"), QStringLiteral(".npm"), QStringLiteral(".m2"), QStringLiteral(".gradle")});
    rootsOf(QStringLiteral("trash")) = {under(dataHome(home), QStringLiteral("Trash"))};

    // A folder on another device than the home folder's is another volume,
    // shown as such; counting it here would count it twice.
    const auto homeDevice = StorageWalker::device(home);
    for (Category& category : table) {
        QStringList kept;
        for (const QString& root : category.roots) {
            const auto device = StorageWalker::device(root);
            // Only a device known to differ removes a root; one whose device cannot be told is
            // kept.
            if (!device || device == homeDevice)
                kept << root;
        }
        category.roots = kept;
    }
    return table;
}

// With the live sources guarded categories are therefore measured like the others; the unread
// branches for them in `scan` need sources that answer false.
bool MacStorage::hasFullDiskAccess() { return true; }

MacStorageSources MacStorageSources::live()
{
    const QString home = QDir::homePath();
    const QString startup = VolumeInfo::mountPathHolding(home);
    // The lambdas hold their own copy of `startup`, since they outlive this function. `scan` looks
    // at the applications list only when the category table is empty.
    return MacStorageSources {
        home,
        {QStringLiteral("/opt"), QDir(home).filePath(QStringLiteral("Applications"))},
        startup,
        [](const QString& path) { return VolumeInfo::read(path); },
        [startup] { return VolumeInfo::others(startup); },
        [] { return MacStorage::hasFullDiskAccess(); },
        [](const QString& path, const QSet<QString>& skipping) { return StorageWalker::size(path, skipping); },
        MacStorage::liveCategories(home),
    };
}

std::optional<StoragePlace> MacStorage::scan(const MacStorageSources& sources)
{
    // The system's share is worked out from the volume's used figure, so without it the scan ends
    // before any folder is walked.
    const auto volume = sources.volume(sources.startup);
    if (!volume)
        return std::nullopt;
    const bool access = sources.fullDiskAccess();
    const std::vector<Category> table =
        sources.categories.empty() ? categories(sources.home, sources.applications) : sources.categories;

    std::vector<StorageSegment> segments;
    QSet<QString> skipping;
    for (const Category& category : table) {
        // Roots go on the skip list even when their category stays unread or is dropped, so that
        // the walk for "other" does not count them there. Cleaning gives each path one spelling.
        for (const QString& root : category.roots)
            skipping.insert(QDir::cleanPath(root));
        // A guarded category is not even tried without access. Its size is absent rather than
        // zero, which later changes the system row's name and note.
        const std::optional<qint64> bytes =
            category.guarded && !access ? std::nullopt : countRoots(sources, category.roots);
        const std::optional<QString> path =
            category.roots.isEmpty() ? std::nullopt : std::optional<QString>(category.roots.first());
        // This row is dropped when it holds nothing, or when its size is unknown and nothing
        // exists at its first root. With an unknown size and something there, it stays as an
        // unread row.
        if (category.id == QLatin1String("synced") && (bytes == 0 || (!bytes && !(path && anythingAt(*path)))))
            continue;
        segments.push_back({category.id, category.name, bytes, path, category.slot, category.hatch, std::nullopt});
    }
    // Has to follow the loop, because `skipping` must hold the roots of every category first. The
    // walk of the home folder then covers what no category claimed.
    segments.push_back({QStringLiteral("other"), StorageNames::otherUserFiles(),
        access ? sources.size(sources.home, skipping) : std::nullopt, sources.home, 8, false, std::nullopt});

    qint64 counted = 0;
    bool allKnown = true;
    for (const StorageSegment& segment : segments) {
        counted += segment.bytes.value_or(0);
        allKnown = allKnown && segment.bytes.has_value();
    }
    // The system gets the remainder: 500 used with 320 counted leaves 180. Absent sizes were added
    // as zero, so their bytes end up here, and the other name and the note say so. The measured
    // sizes can add up to more than the volume reports as used, hence the floor of zero.
    segments.push_back({QStringLiteral("system"),
        allKnown ? StorageNames::systemAll()
                 : StorageNames::systemRest(),
        std::max<qint64>(0, volume->used() - counted), std::nullopt, 9, false,
        allKnown ? std::nullopt
                 : std::optional<QString>(StorageNames::systemRestNote())});

    return StoragePlace {QStringLiteral("mac"), StoragePlace::Kind::mac, StorageNames::thisComputer(),
        volume->name, volume->total, volume->used(), segments,
        allKnown ? std::nullopt
                 : std::optional<QString>(StorageNames::unreadNote()),
        false};
}

std::vector<StoragePlace> MacStorage::otherDrives(const MacStorageSources& sources, qint64 smallBelow)
{
    const bool access = sources.fullDiskAccess();
    std::vector<StoragePlace> places;
    for (const QString& url : sources.others())
        if (auto place = placeOfVolume(sources, url, access, smallBelow))
            places.push_back(std::move(*place));
    return places;
}

namespace {

struct TopItem {
    QString path;
    QString name;
    qint64 bytes = 0;
};

// The volume's top-level items by size, the largest seven then "other".
std::vector<StorageSegment> breakdown(const MacStorageSources& sources, const QString& url, qint64 used)
{
    const QDir top(url);
    // An empty result makes `placeOfVolume` fall back to a single "used" segment.
    if (!top.exists() || !top.isReadable())
        return {};
    std::vector<TopItem> items;
    // Hidden entries are not listed, as QDir::Hidden is not among the filters. Their bytes, like
    // those of items that cannot be measured, reach the bar through the gap between `used` and
    // `listed`.
    for (const QString& name : top.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
        const QString path = top.filePath(name);
        const auto bytes = sources.size(path, {});
        if (bytes && *bytes > 0)
            items.push_back({path, name, *bytes});
    }
    std::stable_sort(items.begin(), items.end(), [](const TopItem& a, const TopItem& b) { return a.bytes > b.bytes; });
    const size_t shown = std::min<size_t>(7, items.size());
    qint64 listed = 0;
    qint64 rest = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        listed += items[i].bytes;
        if (i >= shown)
            rest += items[i].bytes;
    }
    // The items are chosen by size but shown by name. Numeric mode puts "Disk 2" before "Disk 10".
    std::vector<TopItem> largest(items.begin(), items.begin() + qsizetype(shown));
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(largest.begin(), largest.end(), [&](const TopItem& a, const TopItem& b) { return collator.compare(a.name, b.name) < 0; });

    std::vector<StorageSegment> segments;
    // Slots 0 to 6 follow the name order, not the size. The id is the full path, and its leading
    // slash tells `StorageNames::relabel` to leave the name as it is on disk.
    for (size_t i = 0; i < largest.size(); ++i)
        segments.push_back({largest[i].path, largest[i].name, largest[i].bytes, largest[i].path, int(i), false, std::nullopt});
    // With nine items of 90, 80 and so on down to 10, and 500 used, the last two give a rest of 30
    // and the 450 listed leave 50 unexplained, so "other" is 80.
    const qint64 other = rest + std::max<qint64>(0, used - listed);
    if (other > 0)
        segments.push_back({QStringLiteral("other"), StorageNames::other(), other, url, 8, false, std::nullopt});
    return segments;
}

std::optional<StoragePlace> placeOfVolume(const MacStorageSources& sources, const QString& url, bool access, qint64 smallBelow)
{
    // The startup volume is already shown by `scan`. Cleaned paths are compared so that a trailing
    // slash makes no difference.
    if (QDir::cleanPath(url) == QDir::cleanPath(sources.startup))
        return std::nullopt;
    const auto volume = sources.volume(url);
    if (!volume)
        return std::nullopt;
    const qint64 used = volume->used();
    std::vector<StorageSegment> segments;
    // Only small local volumes are walked; a network or larger one keeps its single total. A
    // volume with exactly `smallBelow` bytes used still qualifies.
    if (access && !volume->isNetwork && used <= smallBelow)
        segments = breakdown(sources, url, used);
    // Also covers a small volume whose items gave no segments. With nothing used, the bar stays
    // without segments.
    if (segments.empty() && used > 0)
        segments.push_back({QStringLiteral("used"), StorageNames::used(), used, url, 9, false, std::nullopt});
    // The network test comes first, so a network volume is called that even if it is also marked
    // internal.
    const QString detail = volume->isNetwork ? StorageNames::networkDrive()
        : volume->isInternal                 ? StorageNames::internalDrive()
                                             : StorageNames::externalDrive();
    return StoragePlace {QStringLiteral("volume:") + url, StoragePlace::Kind::volume, volume->name, detail, volume->total,
        used, segments, std::nullopt, false};
}

} // namespace
