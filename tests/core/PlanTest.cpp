/*
 * Checks how a sorting plan turns suggested names into folders, file names and moves. Records and
 * buckets are built in memory with made-up paths, so nothing on disk is touched. A bucket cleans
 * its name into path levels, the plan combines buckets with ticks and new names by record id, and
 * moves leaves out whatever staysPut would keep. The counts have to agree with that same list.
 */
#include "core/SafeName.h"
#include "core/VizeVuzi.h"

#include <QDir>
#include <gtest/gtest.h>

using Kind = DariVado::Kind;

namespace {

const QString root = "/home/user/Downloads";

// Every call gives the record a fresh id, and the plan refers to files by id, so a test has to
// keep the record it made.
DariVado file(const QString& path)
{
    return DariVado(path, DariVado::kindOf(path), 1, std::nullopt, std::nullopt);
}

Bucket bucket(const QString& name, std::vector<QUuid> ids)
{
    return Bucket(name, std::move(ids), "folder.fill", 0, "reason");
}

} // namespace

// Only a slash with spaces around it separates levels; a bare slash becomes a dash, and leading
// dots are then dropped. So "../../etc" is one level, turns into "..-..-etc" and ends as
// "-..-etc". A level with nothing left is called "Sorted". Control characters have to go before
// the dots are judged, or a hidden one between two dots would let ".." through.
TEST(Plan, BucketPathsAreCleanedForHostileNames)
{
    const std::pair<QString, QStringList> cases[] = {
        {"Projects / Apollo", {"Projects", "Apollo"}},
        {"Invoices/2025", {"Invoices-2025"}},
        {"a:b", {"a-b"}},
        {" / ", {"Sorted", "Sorted"}},
        {"..", {"Sorted"}},
        {".", {"Sorted"}},
        {"...hidden", {"hidden"}},
        {". spaced", {" spaced"}},
        {"  trimmed\n", {"trimmed"}},
        {QString("bad") + QChar(0) + "name", {"badname"}},
        {QString("a") + QChar(0x1B) + QChar(0x9B) + QChar(0x7F) + "b", {"ab"}},
        {QString(QChar(0)), {"Sorted"}},
        {QString(".") + QChar(0x07) + ".", {"Sorted"}},
        {"../../etc", {"-..-etc"}},
        {"Photos / ../x", {"Photos", "-x"}},
        {QString(300, 'x'), {QString(255, 'x')}}, // too long to make: cut to the limit
        {QString(QChar(0x202E)) + "gpj.exe", {"gpj.exe"}},
    };
    for (const auto& [name, levels] : cases) {
        const QStringList got = bucket(name, {}).pathComponents();
        EXPECT_EQ(got, levels) << name.toStdString();
        for (const QString& level : got)
            EXPECT_TRUE(SafeName::isSafeComponent(level)) << level.toStdString();
    }
    EXPECT_EQ(bucket("../../etc", {}).folder(root), root + "/-..-etc");
}

TEST(Plan, BucketFolderAndDisplayName)
{
    Bucket b = bucket("Invoices", {});
    EXPECT_EQ(b.folder(root), root + "/Invoices");
    // A base takes the place of the root given to folder, and its last level appears in the
    // display name.
    b.base = root + "/Work";
    EXPECT_EQ(b.folder(root), root + "/Work/Invoices");
    EXPECT_EQ(b.displayName(), "Work › Invoices");
}

// A new name replaces the stem, and the original extension is added unchanged, capitals included.
// Keeping a name overrides the new name for one file, while turning renames off does so for the
// whole plan.
TEST(Plan, FinalNames)
{
    DariVado photo = file(root + "/photo.JPG");
    DariVado readme = file(root + "/README");
    VizeVuzi plan;
    plan.newNames[photo.id] = "Paris – 2 October 2025";
    plan.newNames[readme.id] = "Read me";
    EXPECT_EQ(plan.finalName(photo), "Paris – 2 October 2025.JPG");
    EXPECT_EQ(plan.finalName(readme), "Read me");
    plan.keepNames.insert(photo.id);
    EXPECT_EQ(plan.finalName(photo), "photo.JPG");
    plan.renames = false;
    EXPECT_EQ(plan.finalName(readme), "README");
}

TEST(Plan, MovesFollowTicksAndSkipFilesAlreadyInPlace)
{
    DariVado a = file(root + "/a.pdf");
    DariVado b = file(root + "/b.pdf");
    DariVado c = file(root + "/c.jpg");
    DariVado settled = file(root + "/Photos/d.jpg");
    DariVado renamed = file(root + "/Photos/e.jpg");
    const std::vector<DariVado> items {a, b, c, settled, renamed};

    VizeVuzi plan;
    // The random id belongs to no record, as when a file has gone since planning, and must be
    // passed over without a move.
    plan.buckets.push_back(bucket("Documents", {a.id, b.id, QUuid::createUuid()}));
    plan.buckets.push_back(bucket("Photos", {c.id, settled.id, renamed.id}));
    Bucket off = bucket("Elsewhere", {a.id});
    // The disabled bucket lists a file that Documents also holds; it must neither add a second
    // move nor redirect the first.
    off.isEnabled = false;
    plan.buckets.push_back(off);
    plan.unticked.insert(b.id);
    plan.newNames[renamed.id] = "Beach";
    plan.newNames[a.id] = "Invoice";

    const auto moves = plan.moves(items, root);
    // Of five files, b is unticked and settled is already in place. The file named renamed is in
    // its folder too, but its new name still makes it a move, which leaves a, c and renamed, in
    // bucket order.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].item.id, a.id);
    EXPECT_EQ(moves[0].folder, root + "/Documents");
    EXPECT_EQ(moves[0].name, "Invoice.pdf");
    EXPECT_EQ(moves[1].item.id, c.id);
    EXPECT_EQ(moves[2].item.id, renamed.id);
    EXPECT_EQ(moves[2].name, "Beach.jpg");

    // Looking up a file's bucket ignores the tick, so an unticked file still shows where it would
    // go.
    EXPECT_EQ(plan.bucket(b.id)->name, "Documents");
    EXPECT_FALSE(plan.bucket(QUuid::createUuid()));
    EXPECT_EQ(plan.renameCount(items), 2);
    const auto counts = plan.movingCount(items, root);
    EXPECT_EQ(counts.files, 3);
    EXPECT_EQ(counts.folders, 2);
    EXPECT_TRUE(plan.moves({}, root).empty());
}

// The file's path is resolved first, with "." and ".." removed and a relative path taken from the
// current directory, then its folder is compared by exact text. Letter case counts, and a trailing
// slash on the folder prevents a match. A file path that ends in a slash counts as lying in that
// very path: "Docs/Sub/" stays put in "Docs/Sub" but not in "Docs".
TEST(Plan, AFileStaysPutOnlyInItsOwnFolderUnderItsOwnName)
{
    VizeVuzi plan;
    const struct {
        QString url;
        QString folder;
        bool stays;
    } cases[] = {
        {root + "/Docs/a.pdf", root + "/Docs", true},
        {root + "/Docs/a.pdf", root, false},
        {root + "/a.pdf", root + "/Docs", false},
        {root + "/Docs/../a.pdf", root, true},
        {root + "//Docs/./a.pdf", root + "/Docs", true},
        {"/a.pdf", "/", true},
        {"/a.pdf", root, false},
        {"/Docs/a.pdf", "/Docs", true},
        {root + "/Docs/Sub/a.pdf", root + "/Docs", false},
        {root + "/Docs/a.pdf", root + "/Docs/Sub", false},
        {root + "/docs/a.pdf", root + "/Docs", false},
        {root + "/Docs/a.pdf", root + "/Docs/", false},
        {root + "/Docs/Sub/", root + "/Docs/Sub", true},
        {root + "/Docs/Sub/", root + "/Docs", false},
        {root + "/Docs/Sub/../../a.pdf", root, true},
        {root + "/Docs/./a.pdf/", root + "/Docs/a.pdf", true},
        {"a.pdf", QDir::currentPath(), true},
        {"Docs/a.pdf", QDir::currentPath(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan.staysPut(file(c.url), c.folder), c.stays) << c.url.toStdString() << " in " << c.folder.toStdString();
    // A planned new name moves the file even within its own folder.
    DariVado named = file(root + "/Docs/a.pdf");
    plan.newNames.insert(named.id, "b");
    EXPECT_FALSE(plan.staysPut(named, root + "/Docs"));
}

TEST(Plan, FolderCountsForNestedAndRepeatedNames)
{
    DariVado a = file(root + "/a.jpg");
    DariVado b = file(root + "/b.jpg");
    DariVado c = file(root + "/c.jpg");
    VizeVuzi plan;
    plan.buckets = {bucket("Photos", {a.id}), bucket("Photos / 2024", {b.id}), bucket("Photos", {c.id})};
    // Folders are counted by distinct destination: "Photos" appears twice but counts once, and
    // "Photos / 2024" is the second.
    EXPECT_EQ(plan.movingCount({a, b, c}, root).folders, 2);
}

TEST(Plan, FolderMovesAndMergesUseTheSameGate)
{
    // The destination comes from the second value, whose last level goes from "../.." to "..-.."
    // to "-..". The third value is cleaned separately and has nothing left, so it becomes
    // "Sorted".
    const VizeVuzi::FolderMove move {"Old stuff", "Archive / ../..", QString("..")};
    EXPECT_EQ(move.destination(root), root + "/Archive/-..");
    EXPECT_EQ(move.safeName(), "Sorted");
    const VizeVuzi::FolderMerge merge {"x", "Work/2024"};
    EXPECT_EQ(merge.destination(root), root + "/Work-2024");
}
