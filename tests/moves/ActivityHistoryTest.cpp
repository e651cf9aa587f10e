/*
 * Checks how recorded batches of moves become the activity history, and how put-backs of one batch
 * share the work. The first tests build batches in memory and follow them through the list and its
 * search, the card for each action, the row for each file and the sentences around them, in
 * English and Arabic. The last two deal with PutBack: first its claims alone, then two real
 * put-backs running at once over files on disk and one journal.
 */
#include "MovesFixture.h"

#include "core/L.h"
#include "moves/ActivityHistory.h"
#include "moves/Mover.h"
#include "moves/PutBack.h"

#include <QtConcurrent>

using namespace ActivityHistory;

namespace {

// Marks the first `done` of the moves as still in place and the rest as back: made("Tidied", 10,
// 9) leaves only f9.pdf marked false. The paths are plain text; no files are created.
Batch made(const QString& title, int moves, int done)
{
    Batch batch = Batch::make(title, QStringLiteral("/home/u/Downloads"));
    for (int i = 0; i < moves; ++i)
        batch.moves.push_back({QStringLiteral("/home/u/Downloads/f%1.pdf").arg(i),
            QStringLiteral("/home/u/Downloads/Docs/2025/f%1.pdf").arg(i), i < done});
    return batch;
}

} // namespace

TEST(ActivityHistoryTest, ListsActionsThatDidSomethingAndSearchesWholePaths)
{
    Batch empty = Batch::make(QStringLiteral("Nothing"), QStringLiteral("/r"));
    Batch folder = Batch::make(QStringLiteral("New folder in r"), QStringLiteral("/r"));
    folder.createdFolders = {QStringLiteral("/r/untitled folder")};
    Batch icons = Batch::make(QStringLiteral("Lined up"), QStringLiteral("/r"));
    // The map is present but empty, and that is enough for the batch to be listed. Of the four
    // batches only `empty`, with no moves, folders or icon positions, is left out, hence three;
    // the undone sort stays in.
    icons.iconPositions = std::map<QString, std::vector<int>> {};
    Batch sort = made(QStringLiteral("Tidied Downloads"), 3, 3);
    sort.undone = true;

    Listing all = list({empty, folder, icons, sort}, {});
    ASSERT_EQ(all.batches.size(), 3u);
    EXPECT_TRUE(all.matched.empty());
    EXPECT_EQ(summary(all, {}).left(24), "Every action is kept her");

    // A folder on the path matches every file moved into it, in any case, trimmed of blanks and tabs.
    Listing found = list({empty, folder, icons, sort}, QStringLiteral(" \tDOCS/2025 "));
    ASSERT_EQ(found.batches.size(), 1u);
    EXPECT_EQ(found.matched, std::set<QUuid> {sort.id});

    Listing none = list({folder, sort}, QStringLiteral("Zebra "));
    EXPECT_TRUE(none.batches.empty());
    // The sentence quotes the query as typed, with its trailing blank, although the search itself
    // trims it.
    EXPECT_EQ(TestSupport::seen(summary(none, QStringLiteral("Zebra "))), "No action moved a file called “Zebra ”.");
    EXPECT_EQ(summary(list({empty}, {}), {}), "Nothing has been sorted yet.");
    EXPECT_EQ(showMoreActions(6), "Show 6 more");
    // At most 24 actions are offered at a time: 6 left offers all 6, 30 left offers 24.
    EXPECT_EQ(showMoreActions(30), "Show 24 more");
}

TEST(ActivityHistoryTest, CardsSayWhatBecameOfEachAction)
{
    struct Case {
        const char* name;
        Batch batch;
        QString status;
        Tint tint;
        QString symbol;
        std::optional<QString> putBack;
        bool toggle;
    };
    Batch trash = made(QStringLiteral("Emptied the Trash"), 2, 2);
    // The date is long past, yet the card still says kept and offers Undo. It is the purged flag,
    // the only difference in the next batch, that turns it into "Removed for good".
    trash.keptUntil = QDateTime(QDate(2020, 3, 4), QTime(10, 0), Qt::UTC);
    Batch purged = trash;
    purged.purged = true;
    Batch lineUp = Batch::make(QStringLiteral("Lined up the Desktop"), QStringLiteral("/r"));
    lineUp.iconPositions = std::map<QString, std::vector<int>> {{"a", {1, 2}}, {"b", {3, 4}}};
    Batch lineUpBack = lineUp;
    lineUpBack.undone = true;
    Batch folder = Batch::make(QStringLiteral("New folder in Downloads"), QStringLiteral("/r"));
    folder.createdFolders = {QStringLiteral("/r/Receipts")};
    Batch folderBack = folder;
    folderBack.undone = true;
    // The status follows how many moves are still in place: 3 of 3 is sorted, 9 of 10 partly put
    // back, 0 of 3 put back, and 0 of 0 nothing moved. The title alone picks the duplicates
    // symbol. No toggle is expected for the line-ups, though a batch with no moves at all keeps
    // its toggle, so an empty move list isn't what removes it.
    const Case cases[] = {
        {"new folder", folder, "Nothing moved", Tint::tertiary, "folder.badge.gearshape", std::nullopt, true},
        {"nothing at all", made("Tidied", 0, 0), "Nothing moved", Tint::tertiary, "folder.badge.gearshape", std::nullopt, true},
        {"new folder undone", folderBack, "Put back", Tint::tertiary, "arrow.uturn.backward", std::nullopt, true},
        {"sorted", made("Tidied", 3, 3), "Sorted", Tint::ok, "folder.badge.gearshape", "Undo", true},
        {"partly", made("Tidied", 10, 9), "Partly put back", Tint::warn, "folder.badge.gearshape", "Put the rest back", true},
        {"back", made("Tidied", 3, 0), "Put back", Tint::tertiary, "arrow.uturn.backward", std::nullopt, true},
        {"duplicates", made("Duplicates moved", 2, 2), "Sorted", Tint::ok, "square.on.square", "Undo", true},
        {"kept", trash, "kept until " + when(*trash.keptUntil), Tint::ok, "folder.badge.gearshape", "Undo", true},
        {"purged", purged, "Removed for good", Tint::tertiary, "folder.badge.gearshape", std::nullopt, true},
        {"line-up", lineUp, "Done", Tint::ok, "folder.badge.gearshape", "Undo", false},
        {"line-up back", lineUpBack, "Put back", Tint::tertiary, "arrow.uturn.backward", std::nullopt, false},
    };
    for (const Case& c : cases) {
        const Card got = card(c.batch);
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(got.tint, c.tint) << c.name;
        EXPECT_EQ(got.symbol, c.symbol) << c.name;
        EXPECT_EQ(got.putBack, c.putBack) << c.name;
        EXPECT_EQ(got.hasToggle, c.toggle) << c.name;
    }
    // Counts the map's two entries, not the four numbers stored in them.
    EXPECT_TRUE(card(lineUp).detail.endsWith("  ·  2 icons"));
    Batch folders = made("Tidied", 1, 1);
    folders.createdFolders = {"/a", "/b", "/c"};
    EXPECT_TRUE(card(folders).detail.endsWith("  ·  1 file  ·  3 new folders")) << card(folders).detail.toStdString();
}

TEST(ActivityHistoryTest, FileRowsShowWhereEachFileWentBelowTheRoot)
{
    Batch batch = Batch::make("Tidied", "/home/u/Downloads");
    batch.moves = {{"/home/u/Downloads/in/a.pdf", "/home/u/Downloads/Docs/2025/a.pdf", true},
        {"/home/u/Downloads/IMG_1.pdf", "/home/u/Downloads/Bill.pdf", true},
        {"/elsewhere/b.pdf", "/other/Place/b.pdf", true}, {"/home/u/Downloads/c.pdf", "/home/u/Downloads/X/c.pdf", false}};
    EXPECT_EQ(fileRow(batch, 0).source, "in/a.pdf");
    EXPECT_EQ(fileRow(batch, 0).destination, "Docs/2025/");
    EXPECT_EQ(fileRow(batch, 1).destination, "Downloads/"); // renamed in place: the root's own name
    // Neither path lies below the root, so the row falls back to the bare file name and the last
    // folder's name.
    EXPECT_EQ(fileRow(batch, 2).source, "b.pdf");
    EXPECT_EQ(fileRow(batch, 2).destination, "Place/");
    EXPECT_EQ(fileRow(batch, 3).destination, "back where it was");
    EXPECT_FALSE(fileRow(batch, 3).canPutBack);
    EXPECT_TRUE(fileRow(batch, 0).canPutBack);
    // Purging overrides the move's own flag: row 0 is still marked as moved but can no longer be
    // put back.
    batch.purged = true;
    EXPECT_FALSE(fileRow(batch, 0).canPutBack);
    EXPECT_EQ(showMoreMoves(126), "Show 96 more of 126 left");
    EXPECT_EQ(toast(1, 0), "Put back 1 file.");
    EXPECT_EQ(toast(0, 0), "Put back 0 files.");
    EXPECT_EQ(toast(3, 2), "Put back 3 files. 2 had moved since and stayed where they are.");
    // Counts read as in every other window: grouped in English, never in Arabic.
    EXPECT_EQ(toast(50000, 1200), "Put back " + L::n(50000) + " files. " + L::n(1200) + " had moved since and stayed where they are.");
    // The expectation above builds its numbers with L::n too, so it would hold even if nothing
    // were grouped; this line proves that grouping happens.
    EXPECT_NE(L::n(50000), "50000");
    Batch big = made("Tidied", 50000, 50000);
    EXPECT_TRUE(card(big).detail.endsWith("  ·  " + L::n(50000) + " files")) << card(big).detail.toStdString();
    L::fixLanguageForRun(true);
    EXPECT_TRUE(card(big).detail.contains("٥٠٠٠٠ ملف")) << card(big).detail.toStdString();
    // Arabic has its own words for one and two, written without a digit, so only the 3 appears as
    // a numeral.
    EXPECT_EQ(toast(3, 2), "أُعيد ٣ ملفات. ملفان نُقلا منذ ذلك وبقيا في مكانهما الجديد.");
    EXPECT_EQ(toast(1, 1), "أُعيد ملف واحد. ملف واحد نُقل منذ ذلك وبقي في مكانه الجديد.");
    EXPECT_EQ(toast(0, 0), "لم يُعد أي ملف.") << "none is said in words, never as a ٠";
    EXPECT_EQ(fileRow(batch, 3).destination, "عاد إلى مكانه");
    // The language is set for the whole process, so later tests that expect English need it set
    // back.
    L::fixLanguageForRun(false);
}

TEST(ActivityHistoryTest, DatesSayTodayInTheInterfaceLanguage)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(when(now).startsWith("Today")) << when(now).toStdString();
    EXPECT_TRUE(when(now.addDays(-1)).startsWith("Yesterday")) << when(now.addDays(-1)).toStdString();
}

using PutBackTest = MovesTest;

TEST_F(PutBackTest, ARunningPutBackTurnsAwayWhatItCovers)
{
    const QUuid id = QUuid::createUuid();
    const PutBack::Request whole {id, std::nullopt};
    const PutBack::Request one {id, 3};
    ASSERT_TRUE(PutBack::claim(one));
    EXPECT_FALSE(PutBack::claim(one));
    EXPECT_TRUE(PutBack::claim({id, 4}));
    // A request without an index covers the whole batch. It may start while single files are
    // claimed, but once it is claimed a further file, such as 7, is refused.
    EXPECT_TRUE(PutBack::claim(whole)); // the rest still has to go back after them
    EXPECT_FALSE(PutBack::claim({id, 7}));
    // Only the three claims that succeeded are released; the refused ones hold nothing.
    for (const auto& r : {one, PutBack::Request {id, 4}, whole})
        PutBack::release(r);
    EXPECT_FALSE(PutBack::isRunning(id));
}

TEST_F(PutBackTest, TwoPutBacksAtOnceLeaveTheJournalConsistent)
{
    std::vector<Mover::Pair> pairs;
    QStringList sources;
    for (int i = 0; i < 40; ++i) {
        sources.append(file(QStringLiteral("f%1.txt").arg(i)));
        pairs.push_back({sources.last(), root + QStringLiteral("/Notes")});
    }
    const Batch batch = Mover::perform(journal, pairs, QStringLiteral("Tidied root"), root);
    ASSERT_EQ(batch.movedCount(), 40);

    auto whole = QtConcurrent::run([&] { return PutBack::run(journal, {batch.id, std::nullopt}); });
    auto one = QtConcurrent::run([&] { return PutBack::run(journal, {batch.id, 39}); });
    // result() waits for each thread, which also keeps the locals they captured by reference alive
    // until both are done. File 39 may be restored by either one, so the split can be 40 and 0 or
    // 39 and 1.
    const int restored = int(whole.result().restored.size() + one.result().restored.size());
    EXPECT_EQ(restored, 40); // each file once
    // Read again from the journal, because the earlier copy still counts 40 moved.
    const Batch after = *journal.batch(batch.id);
    EXPECT_EQ(after.movedCount(), 0);
    EXPECT_TRUE(after.undone);
    for (const QString& source : sources)
        EXPECT_TRUE(FileSystem::exists(source)) << source.toStdString();
}
