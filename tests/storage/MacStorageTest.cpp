/*
 * Checks how MacStorage divides a volume into parts that add up to what is used. scan splits the
 * startup volume into categories, the rest of the home folder and the system, while otherDrives
 * lists the largest folders of other volumes. Sizes, volumes and access come from the tables of
 * FakeStorage, which also records every path whose size was asked for, so tests can tell what was
 * not walked. Temporary folders are used where the code looks at the disk itself.
 */
#include "storage/MacStorage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Sources that answer from tables: sizes by path (a path missing from the
// table is not readable), volumes by path.
struct FakeStorage {
    QString home = QStringLiteral("/home/ana");
    // A path that isn't in the map counts as 0 bytes; an entry with an empty optional is what
    // makes a path unreadable.
    std::map<QString, std::optional<qint64>> sizes;
    std::map<QString, VolumeInfo> volumes;
    // Only paths. Each is looked up in volumes as well, and one that is missing there has no
    // information.
    QStringList others;
    bool access = true;
    // Every request for a size, in order, with the paths it was told to leave out.
    std::vector<std::pair<QString, QSet<QString>>> asked;

    // The functions hold a pointer to this object, so it must outlive the sources. Changes to the
    // tables show up in sources already handed out, but home is copied at the call.
    MacStorageSources sources()
    {
        return MacStorageSources {home, {QStringLiteral("/Applications"), home + QStringLiteral("/Applications")},
            QStringLiteral("/"),
            [this](const QString& path) -> std::optional<VolumeInfo> {
                const auto found = volumes.find(path);
                return found == volumes.end() ? std::nullopt : std::optional<VolumeInfo>(found->second);
            },
            [this] { return others; }, [this] { return access; },
            [this](const QString& path, const QSet<QString>& skipping) -> std::optional<qint64> {
                // Noted before the lookup, so requests for unreadable paths are recorded too.
                asked.emplace_back(path, skipping);
                const auto found = sizes.find(path);
                return found == sizes.end() ? std::optional<qint64>(0) : found->second;
            }};
    }

    // The startup volume has 1,000,000 bytes with 400,000 free, so 600,000 are used; the sums in
    // the tests start from that.
    FakeStorage() { volumes[QStringLiteral("/")] = VolumeInfo {"/", "Disk", 1'000'000, 400'000, true, false}; }
};

// Points into the place, so it is good only while that place lives and its segments stay
// unchanged. Null means that there is no such segment, which is not the same as a segment whose
// bytes are unknown.
const StorageSegment* segment(const StoragePlace& place, const QString& id)
{
    for (const StorageSegment& each : place.segments)
        if (each.id == id)
            return &each;
    return nullptr;
}

QStringList idsOf(const StoragePlace& place)
{
    QStringList ids;
    for (const StorageSegment& each : place.segments)
        ids << each.id;
    return ids;
}

} // namespace

TEST(MacStorage, CategoryTableIsTheElevenRowsInOrder)
{
    const auto table = MacStorage::categories(QStringLiteral("/h"), {QStringLiteral("/Applications")});
    QStringList ids;
    for (const auto& each : table)
        ids << each.id;
    EXPECT_EQ(ids.join(QLatin1Char(' ')), QStringLiteral("apps documents desktop downloads photos media mail icloud synced developer trash"));
    // The rows are picked by position: 5 is media, 2 is desktop and 9 is developer.
    EXPECT_EQ(table[5].roots, (QStringList {QStringLiteral("/h/Music"), QStringLiteral("/h/Movies")}));
    // The slot is not the row's position: desktop stands third and has slot 1.
    EXPECT_EQ(table[2].slot, 1);
    EXPECT_TRUE(table[2].hatch);
    EXPECT_FALSE(table[9].guarded);
}

TEST(MacStorage, WithAccessEveryRowIsCountedAndSyncedAtZeroIsDropped)
{
    FakeStorage fake;
    fake.sizes[fake.home + "/Documents"] = 1'000;
    fake.sizes[fake.home + "/Movies"] = 500;
    fake.sizes[fake.home] = 7'000; // what the home holds beside the categories
    const auto place = MacStorage::scan(fake.sources());
    ASSERT_TRUE(place);
    EXPECT_FALSE(idsOf(*place).contains(QStringLiteral("synced")));
    EXPECT_EQ(idsOf(*place).last(), QStringLiteral("system"));
    EXPECT_EQ(segment(*place, "media")->bytes, 500);
    EXPECT_EQ(segment(*place, "other")->bytes, 7'000);
    // The system gets what nothing else accounts for: 1,000 for documents, 500 for media and 7,000
    // for the rest of the home make 8,500, which leaves 591,500.
    EXPECT_EQ(segment(*place, "system")->bytes, 600'000 - 8'500);
    EXPECT_EQ(segment(*place, "system")->name, QStringLiteral("System and macOS"));
    EXPECT_FALSE(segment(*place, "system")->note);
    EXPECT_FALSE(place->note);
    EXPECT_EQ(place->used, 600'000);
    EXPECT_EQ(place->detail, QStringLiteral("Disk"));
    // "other" leaves out every category root, dropped ones included.
    const auto& [path, skipping] = fake.asked.back();
    // The home folder is sized last. Without the paths to skip, the categories inside it would be
    // counted twice.
    EXPECT_EQ(path, fake.home);
    EXPECT_TRUE(skipping.contains(fake.home + "/Library/CloudStorage"));
    EXPECT_TRUE(skipping.contains(QStringLiteral("/Applications")));
    // More than the eleven rows, because a row can have several roots: apps and media have two
    // each.
    EXPECT_EQ(skipping.size(), 14);
}

TEST(MacStorage, WithoutAccessGuardedRowsAreUnreadAndNotWalked)
{
    // A real folder, since whether the synced-drives folder exists is looked up on disk and not in
    // the tables.
    QTemporaryDir home;
    FakeStorage fake;
    fake.home = home.path();
    fake.access = false;
    auto place = MacStorage::scan(fake.sources());
    ASSERT_TRUE(place);
    EXPECT_FALSE(idsOf(*place).contains(QStringLiteral("synced"))) << "no synced-drives folder";
    // No value means not read, whereas the 0 for apps below means read and found empty.
    EXPECT_FALSE(segment(*place, "documents")->bytes);
    EXPECT_FALSE(segment(*place, "other")->bytes);
    EXPECT_EQ(segment(*place, "apps")->bytes, 0);
    // The remainder now also holds the rows that could not be read, so its name and its note say
    // so.
    EXPECT_EQ(segment(*place, "system")->name, QStringLiteral("System and the rest"));
    EXPECT_TRUE(segment(*place, "system")->note);
    EXPECT_TRUE(place->note);
    for (const auto& [path, skipping] : fake.asked)
        EXPECT_FALSE(path.startsWith(fake.home + "/Documents")) << "guarded rows are never walked";

    // Creating the folder is the only change between the two scans, so it alone brings the row in.
    ASSERT_TRUE(QDir().mkpath(fake.home + "/Library/CloudStorage"));
    place = MacStorage::scan(fake.sources());
    ASSERT_TRUE(segment(*place, "synced")) << "shown as not readable once the folder exists";
    EXPECT_FALSE(segment(*place, "synced")->bytes);
}

TEST(MacStorage, OneUnreadableRootMakesItsRowAndTheRestUnknown)
{
    FakeStorage fake;
    // Music comes before Movies among the roots of media. Once it fails the row's total can't be
    // known, so Movies need not be walked.
    fake.sizes[fake.home + "/Music"] = std::nullopt;
    fake.sizes[fake.home + "/Pictures"] = 900'000; // more than the volume uses
    const auto place = MacStorage::scan(fake.sources());
    ASSERT_TRUE(place);
    EXPECT_FALSE(segment(*place, "media")->bytes);
    for (const auto& [path, skipping] : fake.asked)
        EXPECT_NE(path, fake.home + "/Movies") << "a row stops at its first unreadable root";
    // 600,000 used less 900,000 for photos would be -300,000.
    EXPECT_EQ(segment(*place, "system")->bytes, 0) << "never below 0";
    EXPECT_EQ(segment(*place, "system")->name, QStringLiteral("System and the rest"));
    EXPECT_TRUE(place->note);
}

TEST(MacStorage, AnUnreadableStartupVolumeGivesNoPlace)
{
    FakeStorage fake;
    // Takes away the startup volume that the constructor put in. Without its figures there is
    // nothing to divide, so scan gives up before it asks for a size.
    fake.volumes.clear();
    EXPECT_FALSE(MacStorage::scan(fake.sources()));
    EXPECT_TRUE(fake.asked.empty());
}

TEST(MacStorage, SmallVolumesAreBrokenDownIntoTheirSevenLargestFolders)
{
    QTemporaryDir disk;
    FakeStorage fake;
    const QString root = disk.path();
    const QStringList names {"i", "h", "g", "f", "e", "d", "c", "b", "a"}; // sizes 9 … 1
    for (int i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(QDir(root).mkdir(names[i]));
        // Sizes run from 9 for "i" down to 1 for "a" and come to 45 in all.
        fake.sizes[root + "/" + names[i]] = 9 - i;
    }
    // Hidden folders get no segment. At 1,000 bytes this one would otherwise head the list.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral(".hidden")));
    fake.sizes[root + "/.hidden"] = 1'000;
    // 10,000 in all with 9,900 free, so 100 are used.
    fake.volumes[root] = VolumeInfo {root, "Stick", 10'000, 10'000 - 100, false, false};
    fake.others = {QStringLiteral("/"), root};
    const auto places = MacStorage::otherDrives(fake.sources());
    ASSERT_EQ(places.size(), 1u) << "the startup volume is never another volume";
    const StoragePlace& place = places[0];
    EXPECT_EQ(place.id, "volume:" + root);
    EXPECT_EQ(place.detail, QStringLiteral("External drive"));
    ASSERT_EQ(place.segments.size(), 8u);
    // The seven largest are chosen by size but listed by name, and the slots follow the listed
    // order.
    const QStringList shown {"c", "d", "e", "f", "g", "h", "i"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(place.segments[size_t(i)].name, shown[i]);
        EXPECT_EQ(place.segments[size_t(i)].slot, i);
        EXPECT_EQ(place.segments[size_t(i)].path, root + "/" + shown[i]);
    }
    EXPECT_EQ(place.segments[7].id, QStringLiteral("other"));
    // "a" and "b" come to 3, and 100 used less the 45 found leaves 55, so other is 58.
    EXPECT_EQ(place.segments[7].bytes, 3 + (100 - 45)) << "the two smallest and what the listing misses";
}

TEST(MacStorage, OnlyLocalVolumesUpToTheLineAreBrokenDown)
{
    QTemporaryDir disk;
    const QString root = disk.path();
    ASSERT_TRUE(QDir(root).mkdir("a"));
    struct Case {
        const char* what;
        qint64 used;
        bool network;
        bool internal;
        bool access;
        // "SELF" is replaced by the temporary path, which is known only when the test runs. An id
        // of "used" means one segment for the whole volume instead of a breakdown.
        const char* firstId;
        const char* detail;
    };
    // The line is 2,000,000,000 bytes used and belongs to the side that is broken down; one byte
    // more is not. A network drive or missing access rules the breakdown out at any size.
    const std::vector<Case> cases {
        {"exactly at the line", 2'000'000'000, false, false, true, "SELF/a", "External drive"},
        {"a byte over", 2'000'000'001, false, true, true, "used", "Internal drive"},
        {"network", 10, true, false, true, "used", "Network drive"},
        {"without access", 10, false, false, false, "used", "External drive"},
    };
    for (const Case& each : cases) {
        FakeStorage fake;
        fake.access = each.access;
        fake.sizes[root + "/a"] = 5;
        // The free space is worked out from the used bytes, under a total large enough for every
        // case.
        fake.volumes[root] = VolumeInfo {root, "V", 3'000'000'000, 3'000'000'000 - each.used, each.internal, each.network};
        fake.others = {root};
        const auto places = MacStorage::otherDrives(fake.sources());
        ASSERT_EQ(places.size(), 1u) << each.what;
        EXPECT_EQ(places[0].segments.front().id, QString::fromLatin1(each.firstId).replace("SELF", root)) << each.what;
        EXPECT_EQ(places[0].detail, QString::fromLatin1(each.detail)) << each.what;
    }
    FakeStorage empty;
    empty.volumes[root] = VolumeInfo {root, "V", 100, 100, false, true};
    // Two paths but one place: the second has no volume information and is left out.
    empty.others = {root, QStringLiteral("/unreadable")};
    const auto places = MacStorage::otherDrives(empty.sources());
    ASSERT_EQ(places.size(), 1u);
    EXPECT_TRUE(places[0].segments.empty()) << "nothing used, nothing shown";
}
