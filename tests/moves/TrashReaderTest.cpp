/*
 * Checks how the Trash is listed, grouped, emptied at once, or emptied safely into a holding
 * folder that can be undone until a purge deletes it. Each test fills a Trash of its own on the
 * real file system, and passes a fixed time to the calls that depend on dates. A safe emptying is
 * recorded in the journal as a batch of moves; Mover::undo and TrashReader::purgeExpired later
 * work from that journal. Bytes freed by a purge also reach the Savings count, which lives in the
 * fixture's Defaults.
 */
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "moves/Savings.h"
#include "moves/TrashReader.h"
#include "platform/DiskUsage.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Fixed and in UTC, because the tests spell out the holding folder named after it,
// 2026-03-10T09-30-15Z.
const QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(9, 30, 15), Qt::UTC);

// A Trash of the home volume in a data folder of its own, and a support folder
// of its own, both inside the test's home like the real ones.
class TrashTest : public ::testing::Test {
protected:
    // XDG_DATA_HOME must point into the test's folder before TrashReader::folder() is asked, or
    // the tests would work on the real Trash of whoever runs them. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (temp.path() + "/data").toUtf8());
        Defaults::replaceStandard(&defaults);
        trash = TrashReader::folder();
        info = temp.path() + "/data/Trash/info";
        ASSERT_TRUE(QDir().mkpath(trash) && QDir().mkpath(info));
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", oldData);
        Defaults::replaceStandard(nullptr);
    }

    // An item put into the Trash `daysAgo` before `now`, with its .trashinfo.
    QString trashed(const QString& name, const QByteArray& bytes, int daysAgo)
    {
        const QString path = trash + "/" + name;
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        // DeletionDate in a .trashinfo is local time without a zone, so the UTC time is converted
        // before it is written.
        const QString date = now.addDays(-daysAgo).toLocalTime().toString("yyyy-MM-ddTHH:mm:ss");
        EXPECT_TRUE(TestSupport::writeFile(info + "/" + name + ".trashinfo",
                                           "[Trash Info]\nPath=/home/u/" + name.toUtf8() + "\nDeletionDate=" + date.toUtf8() + "\n"));
        return path;
    }

    // Three items: a file, a folder of two files, an old file; and a stray .DS_Store.
    std::vector<TrashReader::Item> fill()
    {
        trashed("report.pdf", QByteArray(20000, 'r'), 2);
        trashed("old notes.txt", QByteArray(100, 'o'), 31);
        // The album is the largest item only when both of its files are counted, the hidden one
        // included: 60000 bytes against 20000 for the report.
        TestSupport::writeFile(trash + "/album/a.jpg", QByteArray(30000, 'a'));
        TestSupport::writeFile(trash + "/album/.hidden", QByteArray(30000, 'h'));
        TestSupport::writeFile(info + "/album.trashinfo", "[Trash Info]\nPath=/home/u/album\nDeletionDate=2026-03-09T08:00:00\n");
        TestSupport::writeFile(trash + "/.DS_Store", "x");
        const auto listed = TrashReader::items(trash);
        EXPECT_TRUE(listed.has_value());
        // A failed listing has already been reported above; the empty vector lets the caller go on
        // without reading an empty optional.
        return listed.value_or(std::vector<TrashReader::Item> {});
    }

    // Hidden entries are included so that .DS_Store shows up, and sorting by name gives the
    // expected lists a fixed order.
    QStringList namesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Must stay declared before journal, whose initializer uses temp.path(); members are built in
    // the order of their declaration.
    QTemporaryDir temp {TestSupport::home() + "/trash-XXXXXX"};
    QByteArray oldData;
    Defaults defaults;
    QString trash;
    QString info;
    Journal journal {SupportFolder {temp.path() + "/support", false}};
};

qint64 sum(const std::vector<TrashReader::Item>& items)
{
    qint64 total = 0;
    for (const auto& item : items)
        total += item.bytes;
    return total;
}

// Sets or clears the flag that keeps a file from being deleted, even by root. Returns false where
// the file system has no such flag or the process lacks the privilege to change it, so callers can
// skip their test.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(FileSystem::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first and only one bit is changed, so the file's other flags
    // survive. If reading fails, nothing is written.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST_F(TrashTest, ListsTopLevelItemsBySpaceOnDiskWithTheirDeletionDates)
{
    const auto items = fill();
    ASSERT_EQ(items.size(), 3u); // no .DS_Store, the album's contents not listed apart
    EXPECT_EQ(items[0].name(), "album");
    // A folder's size is the space its files take on disk, hidden ones included.
    EXPECT_EQ(items[0].bytes, DiskUsage::allocated(trash + "/album/a.jpg") + DiskUsage::allocated(trash + "/album/.hidden"));
    EXPECT_EQ(items[1].name(), "report.pdf");
    EXPECT_EQ(items[1].bytes, DiskUsage::allocated(trash + "/report.pdf"));
    EXPECT_GT(items[1].bytes, items[2].bytes);
    EXPECT_EQ(items[2].name(), "old notes.txt");
    // The local time written by trashed() must come back as the same instant, whatever the
    // machine's time zone.
    EXPECT_EQ(items[1].deleted, now.addDays(-2));

    EXPECT_EQ(TrashReader::group(items[1], now), "Everything else");
    EXPECT_EQ(TrashReader::group(items[2], now), "In the Trash a while");
    // A folder that cannot be listed gives no value, which differs from an empty Trash.
    EXPECT_FALSE(TrashReader::items(temp.path() + "/no such folder").has_value());
}

// Size is looked at before age: from 100,000,000 bytes an item is Big, even after 400 days. Below
// that, more than 30 days makes it "a while"; exactly 30 days, 2592000 seconds, does not. An item
// without a deletion date falls under everything else.
TEST_F(TrashTest, Groups)
{
    using Item = TrashReader::Item;
    EXPECT_EQ(TrashReader::group(Item {"/t/a", 100000000, now}, now), "Big");
    EXPECT_EQ(TrashReader::group(Item {"/t/a", 100000000, now.addDays(-400)}, now), "Big");
    EXPECT_EQ(TrashReader::group(Item {"/t/a", 99999999, now.addDays(-31)}, now), "In the Trash a while");
    EXPECT_EQ(TrashReader::group(Item {"/t/a", 10, now.addSecs(-2592000)}, now), "Everything else");
    EXPECT_EQ(TrashReader::group(Item {"/t/a", 10, std::nullopt}, now), "Everything else");
    L::fixLanguageForRun(true);
    EXPECT_EQ(TrashReader::group(Item {"/t/a", 100000000, now}, now), QStringLiteral("عناصر كبيرة"));
    L::fixLanguageForRun(false);
}

TEST_F(TrashTest, SafeEmptyingHoldsItemsWithTheirInfoUntilUndone)
{
    const auto items = fill();
    const Batch batch = TrashReader::emptySafely(journal, items, trash, now);

    EXPECT_EQ(batch.title, "Emptied the Trash");
    EXPECT_EQ(batch.keptUntil, now.addDays(7));
    EXPECT_EQ(batch.movedCount(), 6); // three items, each with its .trashinfo
    // Only listed items are moved, and .DS_Store was left out of the listing, so it stays behind.
    EXPECT_EQ(namesIn(trash), QStringList {".DS_Store"});
    EXPECT_TRUE(namesIn(info).isEmpty());
    // The holding folder is named after the time of emptying, with hyphens in place of the colons.
    const QString holding = TrashReader::safetyFolder(journal.support()) + "/2026-03-10T09-30-15Z";
    EXPECT_EQ(namesIn(holding + "/files"), (QStringList {"album", "old notes.txt", "report.pdf"}));
    EXPECT_EQ(namesIn(holding + "/info"), (QStringList {"album.trashinfo", "old notes.txt.trashinfo", "report.pdf.trashinfo"}));
    const auto journaled = journal.batch(batch.id);
    ASSERT_TRUE(journaled.has_value());
    EXPECT_EQ(journaled->keptUntil, now.addDays(7));
    ASSERT_TRUE(journal.lastUndoable().has_value());
    EXPECT_EQ(journal.lastUndoable()->id, batch.id);

    const Mover::UndoResult undone = Mover::undo(journal, batch);
    EXPECT_TRUE(undone.missing.isEmpty());
    EXPECT_EQ(namesIn(trash), (QStringList {".DS_Store", "album", "old notes.txt", "report.pdf"}));
    EXPECT_EQ(namesIn(info), (QStringList {"album.trashinfo", "old notes.txt.trashinfo", "report.pdf.trashinfo"}));
    EXPECT_EQ(TestSupport::readFile(trash + "/report.pdf"), QByteArray(20000, 'r'));
    EXPECT_TRUE(FileSystem::exists(holding + "/files")); // the holding folder stays

    // Its days over, a purge finds nothing held: it deletes nothing and only marks the batch.
    EXPECT_EQ(TrashReader::purgeExpired(journal, now.addDays(8)), 0);
    // The undo emptied the holding folder, so no copy is left to delete and the batch can be
    // closed without freeing a byte.
    EXPECT_EQ(journal.batch(batch.id)->purged, true);
    // The three items that were put back, and .DS_Store.
    EXPECT_EQ(namesIn(trash).size(), 4);
}

TEST_F(TrashTest, PurgeFreesHeldBytesOnceAfterSevenDays)
{
    const auto items = fill();
    const Batch batch = TrashReader::emptySafely(journal, items, trash, now);
    const qint64 itemBytes = sum(items);

    // Six days is still within the seven the batch is kept, so nothing is deleted.
    EXPECT_EQ(TrashReader::purgeExpired(journal, now.addDays(6)), 0);
    // The mark stays unset, rather than false, until a purge has finished the batch.
    EXPECT_FALSE(journal.batch(batch.id)->purged.has_value());

    const qint64 freed = TrashReader::purgeExpired(journal, now.addDays(8));
    EXPECT_GE(freed, itemBytes); // the items, and their small .trashinfo files
    EXPECT_EQ(Savings::bytesFreed(), freed);
    EXPECT_EQ(journal.batch(batch.id)->purged, true);
    const QString holding = TrashReader::safetyFolder(journal.support()) + "/2026-03-10T09-30-15Z";
    EXPECT_TRUE(namesIn(holding + "/files").isEmpty());
    // With its copies deleted, the batch can no longer be offered for undoing.
    EXPECT_FALSE(journal.lastUndoable().has_value());

    // The batch is already marked as purged, so a later run neither deletes nor counts its bytes
    // again.
    EXPECT_EQ(TrashReader::purgeExpired(journal, now.addDays(9)), 0);
    EXPECT_EQ(Savings::bytesFreed(), freed);
}

// Both emptyings are given the same time and so share one holding folder, where the second
// scan.pdf meets the first. An item and its .trashinfo must get the same number, or they would no
// longer belong together.
TEST_F(TrashTest, SameSecondEmptyingsKeepItemAndInfoNamesTogether)
{
    trashed("scan.pdf", "first", 1);
    TrashReader::emptySafely(journal, *TrashReader::items(trash), trash, now);
    trashed("scan.pdf", "second", 1);
    // A .trashinfo left from elsewhere takes "scan 2": the pair moves on to "scan 3".
    const QString holding = TrashReader::safetyFolder(journal.support()) + "/2026-03-10T09-30-15Z";
    // "scan 2.pdf" is still free in files but taken in info. A number is used only when it is free
    // in both, which leads to 3.
    TestSupport::writeFile(holding + "/info/scan 2.pdf.trashinfo", "stray");
    const Batch second = TrashReader::emptySafely(journal, *TrashReader::items(trash), trash, now);

    EXPECT_EQ(second.movedCount(), 2);
    EXPECT_EQ(TestSupport::readFile(holding + "/files/scan 3.pdf"), "second");
    EXPECT_TRUE(FileSystem::exists(holding + "/info/scan 3.pdf.trashinfo"));

    // Undo brings the pair back under its original name, without the number it had while held.
    Mover::undo(journal, second);
    EXPECT_EQ(TestSupport::readFile(trash + "/scan.pdf"), "second");
    EXPECT_TRUE(FileSystem::exists(info + "/scan.pdf.trashinfo"));
}

TEST_F(TrashTest, NothingOutsideTheTrashIsEmptied)
{
    const QString outside = temp.path() + "/keep.txt";
    TestSupport::writeFile(outside, "keep");
    trashed("gone.txt", "bye", 1);
    // Of the three, only gone.txt lies inside the Trash. The file beside it and the Trash folder
    // itself must be passed over, though they are in the list.
    const std::vector<TrashReader::Item> items {{outside, 4, now}, {trash, 10, now}, {trash + "/gone.txt", 3, now}};

    // The result adds up the sizes stated in the items that were deleted, here the 3 of gone.txt,
    // and leaves out those passed over.
    EXPECT_EQ(TrashReader::empty(items, trash), 3);
    EXPECT_TRUE(FileSystem::exists(outside));
    EXPECT_TRUE(FileSystem::exists(trash));
    EXPECT_FALSE(FileSystem::exists(trash + "/gone.txt"));
    EXPECT_FALSE(FileSystem::exists(info + "/gone.txt.trashinfo"));

    // The safe way applies the same limit: with no item left to move, the batch comes back empty.
    const Batch batch = TrashReader::emptySafely(journal, {{outside, 4, now}, {trash, 10, now}}, trash, now);
    EXPECT_TRUE(batch.moves.empty());
    EXPECT_TRUE(FileSystem::exists(outside));
}

TEST_F(TrashTest, EmptyingForGoodDeletesFoldersWithoutFollowingLinks)
{
    const QString elsewhere = temp.path() + "/elsewhere";
    TestSupport::writeFile(elsewhere + "/precious.txt", "keep");
    TestSupport::writeFile(trash + "/box/inner.txt", "x");
    // This link lies inside a folder that is deleted with its contents, so following it would
    // delete precious.txt.
    ASSERT_EQ(::symlink(FileSystem::encodeName(elsewhere).constData(), FileSystem::encodeName(trash + "/box/link").constData()), 0);

    // A link put into the Trash goes as the link itself.
    ASSERT_EQ(::symlink(FileSystem::encodeName(elsewhere).constData(), FileSystem::encodeName(trash + "/shortcut").constData()), 0);

    const auto items = *TrashReader::items(trash);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(TrashReader::empty(items, trash), items[0].bytes + items[1].bytes);
    EXPECT_FALSE(FileSystem::exists(trash + "/box"));
    // The link's target still exists, so this can be false only if the link itself is gone.
    EXPECT_FALSE(FileSystem::exists(trash + "/shortcut"));
    EXPECT_EQ(TestSupport::readFile(elsewhere + "/precious.txt"), "keep");
}

TEST_F(TrashTest, ACopyThatCannotBeDeletedIsTriedAgainNextTime)
{
    trashed("stuck.bin", QByteArray(5000, 's'), 1);
    trashed("free.bin", QByteArray(5000, 'f'), 1);
    const Batch batch = TrashReader::emptySafely(journal, *TrashReader::items(trash), trash, now);
    const QString stuck = TrashReader::safetyFolder(journal.support()) + "/2026-03-10T09-30-15Z/files/stuck.bin";
    // Measured before the purge, to be compared with what the second purge reports.
    const qint64 stuckBytes = DiskUsage::allocated(stuck);
    if (!setImmutable(stuck, true))
        GTEST_SKIP() << "this file system cannot make a file undeletable";

    const qint64 first = TrashReader::purgeExpired(journal, now.addDays(8));
    // One undeletable copy does not stop the others: free.bin is deleted and counted in this run.
    EXPECT_GT(first, 0);
    EXPECT_FALSE(journal.batch(batch.id)->purged.has_value()); // not every copy is gone
    EXPECT_TRUE(FileSystem::exists(stuck));

    // Cleared so that the second purge can succeed, and so that the temporary folder can be
    // removed after the test.
    ASSERT_TRUE(setImmutable(stuck, false));
    const qint64 second = TrashReader::purgeExpired(journal, now.addDays(9));
    // An exact match shows that free.bin, already counted by the first purge, is not counted
    // twice.
    EXPECT_EQ(second, stuckBytes); // only what was left, counted once
    EXPECT_EQ(Savings::bytesFreed(), first + second);
    EXPECT_EQ(journal.batch(batch.id)->purged, true);
}
