/*
 * Tests Mover, which plans a batch of moves, journals it, carries it out and can undo it later.
 * Most cases create files below the fixture's root, call Mover::perform, and then compare the
 * returned batch, the journal's copy and the files on disk. The progress callback runs between
 * moves, and several cases use it to change the disk in the middle of a batch. Undo is given a
 * batch by the caller but goes by the journal's record of it, so a stale copy must do no harm. The
 * remaining cases cover free names, links that lead out of the root, full disks and two undos at
 * once.
 */
#include "MovesFixture.h"

#include "core/EventHub.h"
#include "moves/ActivityHistory.h"
#include "moves/DesktopIconRestore.h"
#include "moves/Mover.h"

#include <QtConcurrent>
#include <unistd.h>

namespace {

QString under(const QString& root, const QString& relative) { return root + QLatin1Char('/') + relative; }

// Targets in the order of the batch's moves, so a comparison also checks that order and that
// nothing extra was planned.
QStringList tos(const Batch& batch)
{
    QStringList list;
    for (const Batch::Move& move : batch.moves)
        list.append(move.to);
    return list;
}

} // namespace

using MoverTest = MovesTest;

// Six pairs are given but only five moves result, since stays.txt is already in the folder it is
// sent to. Three files named scan.pdf meet in one folder and become scan, scan 2 and scan 3, in
// the order of the pairs.
TEST_F(MoverTest, MovesIntoNewFoldersAndPutsEverythingBack)
{
    const QString a = file(QStringLiteral("scan.pdf"), "first");
    const QString b = file(QStringLiteral("in/scan.pdf"), "second");
    const QString c = file(QStringLiteral("in/deeper/scan.pdf"), "third");
    const QString notes = file(QStringLiteral("notes.txt"), "notes");
    const QString renamed = file(QStringLiteral("IMG_0001.pdf"), "invoice");
    const QString stays = file(QStringLiteral("Docs/stays.txt"), "stays");
    const QString target = under(root, QStringLiteral("Docs/2025/March"));
    int moved = 0;

    // The wanted name "Q1/Q2: report.pdf" has a slash, which cannot be part of a file name. Slash
    // and colon each become a hyphen, giving "Q1-Q2- report.pdf".
    const Batch batch = Mover::perform(journal, 
        {{a, target}, {b, target}, {c, target}, {notes, under(root, QStringLiteral("Notes"))}, {renamed, target},
         {stays, under(root, QStringLiteral("Docs"))}},
        QStringLiteral("Tidied"), root, {{renamed, QStringLiteral("Q1/Q2: report.pdf")}},
        [&](int, const QString&, const QString&) { ++moved; });

    EXPECT_EQ(tos(batch), (QStringList{under(target, QStringLiteral("scan.pdf")), under(target, QStringLiteral("scan 2.pdf")),
                                       under(target, QStringLiteral("scan 3.pdf")), under(root, QStringLiteral("Notes/notes.txt")),
                                       under(target, QStringLiteral("Q1-Q2- report.pdf"))}));
    // Docs already existed, so only its new children were made, parents first.
    EXPECT_EQ(batch.createdFolders, (QStringList{under(root, QStringLiteral("Docs/2025")), target, under(root, QStringLiteral("Notes"))}));
    EXPECT_EQ(batch.movedCount(), 5);
    EXPECT_EQ(moved, 5);
    EXPECT_EQ(readRaw(under(target, QStringLiteral("scan 3.pdf"))), "third");
    EXPECT_EQ(readRaw(under(target, QStringLiteral("Q1-Q2- report.pdf"))), "invoice");
    EXPECT_FALSE(FileSystem::exists(a));
    const auto journaled = journal.batch(batch.id);
    ASSERT_TRUE(journaled);
    // The batch handed back and the one on disk must agree in full, because undo works from the
    // stored one.
    EXPECT_EQ(*journaled, batch);
    EXPECT_FALSE(journal.isRunning(batch.id));

    const Mover::UndoResult result = Mover::undo(journal, batch);
    EXPECT_EQ(result.restored.size(), 5u);
    EXPECT_TRUE(result.missing.isEmpty());
    EXPECT_FALSE(result.problem);
    for (const auto& [path, bytes] : std::vector<std::pair<QString, QByteArray>>{
             {a, "first"}, {b, "second"}, {c, "third"}, {notes, "notes"}, {renamed, "invoice"}, {stays, "stays"}})
        EXPECT_EQ(readRaw(path), bytes) << path.toStdString();
    // Only folders listed in createdFolders are taken away again. Docs was there before the batch
    // and still holds stays.txt.
    EXPECT_FALSE(FileSystem::exists(under(root, QStringLiteral("Docs/2025"))));
    EXPECT_FALSE(FileSystem::exists(under(root, QStringLiteral("Notes"))));
    EXPECT_TRUE(journal.batch(batch.id)->undone);

    // The caller's copy still says "done"; the journal's says undone, so a
    // second undo leaves the files alone.
    file(QStringLiteral("Notes/notes.txt"), "a new file at the old target");
    // If undo trusted the caller's copy, it would take the new file in Notes for the one it had
    // moved and carry it off.
    const auto again = Mover::undo(journal, batch);
    EXPECT_TRUE(again.restored.empty() && again.missing.isEmpty());
    EXPECT_EQ(readRaw(notes), "notes");
}

TEST_F(MoverTest, FreeNames)
{
    file(QStringLiteral("Report.pdf"));
    file(QStringLiteral("Report 2.pdf"));
    file(QStringLiteral("Notes"));
    file(QStringLiteral("archive.tar.gz"));
    file(QStringLiteral(".hidden"));
    file(QStringLiteral("Photo.JPG"));
    // 251 letters and ".pdf" make 255 bytes, the longest name allowed. Adding " 2" would need 257,
    // so the stem is cut to 249 letters: 249 + 2 + 4 = 255.
    const QString longName = QString(251, QLatin1Char('x')) + QStringLiteral(".pdf");
    file(longName);
    const struct {
        QString wanted;
        // Full paths that count as used although no such file exists yet, as when an earlier move
        // of the same batch has claimed the name.
        std::set<QString> taken;
        // The number goes before the last extension only, so archive.tar.gz becomes "archive.tar
        // 2.gz". A leading dot does not start an extension, so .hidden becomes ".hidden 2".
        QString expected;
    } cases[] = {
        {QStringLiteral("Report.pdf"), {}, QStringLiteral("Report 3.pdf")},
        {QStringLiteral("Notes"), {}, QStringLiteral("Notes 2")},
        {QStringLiteral("archive.tar.gz"), {}, QStringLiteral("archive.tar 2.gz")},
        {QStringLiteral(".hidden"), {}, QStringLiteral(".hidden 2")},
        {QStringLiteral("photo.jpg"), {}, QStringLiteral("photo.jpg")}, // names compare exactly, as on ext4
        {QStringLiteral("new.txt"), {under(root, QStringLiteral("new.txt"))}, QStringLiteral("new 2.txt")},
        {QStringLiteral("new.txt"), {under(root, QStringLiteral("NEW.txt"))}, QStringLiteral("new.txt")},
        {longName, {}, QString(249, QLatin1Char('x')) + QStringLiteral(" 2.pdf")}, // kept within 255 bytes
    };
    for (const auto& test : cases)
        EXPECT_EQ(Mover::freeName(test.wanted, root, test.taken), under(root, test.expected)) << test.wanted.toStdString();
}

TEST_F(MoverTest, NamesTakenInAnExistingFolderGetTheNextFreeName)
{
    const QString target = under(root, QStringLiteral("Sorted"));
    file(QStringLiteral("Sorted/scan.pdf"), "already there");
    file(QStringLiteral("Sorted/scan 2.pdf"), "also there");
    // The link points at nothing, so a check that follows links would call the name free. The name
    // is in use all the same, and notes.txt has to become "notes 2.txt".
    ASSERT_EQ(::symlink("nowhere", FileSystem::encodeName(under(target, QStringLiteral("notes.txt"))).constData()), 0);
    const QString scan = file(QStringLiteral("scan.pdf"), "new scan");
    const QString notes = file(QStringLiteral("notes.txt"), "new notes");
    const QString other = file(QStringLiteral("other.txt"), "other");

    const Batch batch = Mover::perform(journal, {{scan, target}, {notes, target}, {other, target}}, QStringLiteral("t"), root);
    EXPECT_EQ(tos(batch), (QStringList{under(target, QStringLiteral("scan 3.pdf")), under(target, QStringLiteral("notes 2.txt")),
                                       under(target, QStringLiteral("other.txt"))}));
    EXPECT_EQ(batch.movedCount(), 3);
    EXPECT_EQ(readRaw(under(target, QStringLiteral("scan.pdf"))), "already there");
    EXPECT_EQ(readRaw(under(target, QStringLiteral("scan 3.pdf"))), "new scan");
}

// Both paths are compared after links and ".." are resolved, and a folder counts as inside itself.
// "A/new/deeper" does not exist, yet it must give an answer, because targets are checked before
// they are made.
TEST_F(MoverTest, InsideTestResolvesLinks)
{
    const QString outside = temp.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(under(root, QStringLiteral("A/B"))));
    // A sibling whose path begins with the root's own path; comparing text without regard to the
    // separator would call it inside.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("2")));
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), under(root, QStringLiteral("escape")).toUtf8().constData()), 0);
    // A second way into the root: alias/A has a different text but leads to the same folder.
    ASSERT_EQ(::symlink(root.toUtf8().constData(), (temp.path() + QStringLiteral("/alias")).toUtf8().constData()), 0);
    const struct {
        QString a;
        QString b;
        bool inside;
    } cases[] = {
        {root, root, true},
        {under(root, QStringLiteral("A/B")), root, true},
        {under(root, QStringLiteral("A/new/deeper")), root, true},
        {root + QStringLiteral("2"), root, false},
        {under(root, QStringLiteral("A/../..")), root, false},
        {under(root, QStringLiteral("escape/x")), root, false},
        {temp.path() + QStringLiteral("/alias/A"), root, true},
        {under(root, QStringLiteral("A")), under(root, QStringLiteral("A/B")), false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(Mover::isInside(test.a, test.b), test.inside) << test.a.toStdString() << " in " << test.b.toStdString();
}

// Of eight pairs, two survive. Dropped are the file from outside, both targets behind the link,
// here.txt sent to the folder it is already in, the relative path and the one ending in "..".
// IMG_2.txt stays in its folder but gets a new name, so there is something to do.
TEST_F(MoverTest, PlanningLeavesOutWhatIsOutsideOrHasNothingToDo)
{
    const QString outside = temp.path() + QStringLiteral("/outside");
    const QString foreign = outside + QStringLiteral("/foreign.txt");
    ASSERT_TRUE(TestSupport::writeFile(foreign, "foreign"));
    ASSERT_EQ(::symlink(outside.toUtf8().constData(), under(root, QStringLiteral("escape")).toUtf8().constData()), 0);
    const QString here = file(QStringLiteral("here.txt"));
    const QString renameMe = file(QStringLiteral("IMG_2.txt"));
    const QString keepName = file(QStringLiteral("keep.txt"));

    const Batch batch = Mover::perform(journal, 
        {{foreign, root}, {here, under(root, QStringLiteral("escape"))}, {here, under(root, QStringLiteral("escape/sub"))},
         {here, root}, {QStringLiteral("here.txt"), under(root, QStringLiteral("Rel"))}, {under(root, QStringLiteral("..")), root},
         {renameMe, root}, {keepName, under(root, QStringLiteral("Kept"))}},
        QStringLiteral("t"), root, {{renameMe, QStringLiteral("Invoice.txt")}, {keepName, QStringLiteral(".profile")}});

    // The name ".profile" is refused, but that does not cost keep.txt its move; it goes to Kept
    // under its own name.
    EXPECT_EQ(tos(batch), (QStringList{under(root, QStringLiteral("Invoice.txt")), under(root, QStringLiteral("Kept/keep.txt"))}));
    // Planning must not create folders through the link either.
    EXPECT_FALSE(FileSystem::exists(outside + QStringLiteral("/sub")));
    EXPECT_TRUE(FileSystem::exists(foreign));
    EXPECT_TRUE(Batch::isRename(batch.moves[0]));
    EXPECT_FALSE(Batch::isRename(batch.moves[1]));
}

TEST_F(MoverTest, NeverOverwritesATargetThatAppearsMidBatch)
{
    const QString first = file(QStringLiteral("one.txt"), "one");
    const QString second = file(QStringLiteral("two.txt"), "two");
    const QString folder = under(root, QStringLiteral("Sorted"));
    // The target name is free when the batch is planned. The callback takes it after the first
    // move, and the second move then has to fail instead of replacing the file or choosing another
    // name.
    const Batch batch = Mover::perform(journal, {{first, folder}, {second, folder}}, QStringLiteral("t"), root, {}, [&](int index, const QString&, const QString&) {
        if (index == 0)
            file(QStringLiteral("Sorted/two.txt"), "the user's");
    });
    EXPECT_EQ(batch.movedCount(), 1);
    EXPECT_FALSE(batch.moves[1].done);
    EXPECT_EQ(readRaw(under(folder, QStringLiteral("two.txt"))), "the user's");
    EXPECT_EQ(readRaw(second), "two");
}

TEST_F(MoverTest, NothingMovesWhenTheJournalCannotBeWritten)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString support = temp.path() + QStringLiteral("/support");
    ASSERT_TRUE(QDir().mkpath(support + QStringLiteral("/Journal")));
    // Without write permission no file can be created in the folder, though it can still be
    // listed.
    QFile::setPermissions(support + QStringLiteral("/Journal"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool rootIgnoresModes = ::geteuid() == 0;
    if (rootIgnoresModes) {
        // Permissions do not stop root; a file where the folder should be does.
        QDir(support + QStringLiteral("/Journal")).removeRecursively();
        ASSERT_TRUE(TestSupport::writeFile(support + QStringLiteral("/Journal"), "not a folder"));
    }
    ASSERT_EQ(journal.support().path, support);
    std::optional<Mover::Problem> problem;
    // The target has two levels that do not exist, so the checks below can tell whether folders
    // were made before the journal was written.
    const Batch batch = Mover::perform(journal, {{a, under(root, QStringLiteral("New/Deeper"))}}, QStringLiteral("t"), root, {}, {}, &problem);
    // Write permission comes back before the first assertion, since a failing ASSERT would leave
    // the test and the folder would stay read-only.
    QFile::setPermissions(support + QStringLiteral("/Journal"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->description.isEmpty());
    EXPECT_EQ(batch.movedCount(), 0);
    EXPECT_TRUE(batch.createdFolders.isEmpty());
    EXPECT_TRUE(FileSystem::exists(a));
    // The journal comes first: without a record of the batch, not even an empty folder may appear,
    // because nothing could undo it.
    EXPECT_FALSE(FileSystem::exists(under(root, QStringLiteral("New"))));
}

TEST_F(MoverTest, UndoReportsMissingFilesAndNeverOverwrites)
{
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString b = file(QStringLiteral("b.txt"), "b");
    const QString c = file(QStringLiteral("c.txt"), "c");
    const QString folder = under(root, QStringLiteral("Sorted"));
    const Batch batch = Mover::perform(journal, {{a, folder}, {b, folder}, {c, folder}}, QStringLiteral("t"), root);
    ASSERT_EQ(batch.movedCount(), 3);

    ASSERT_TRUE(FileSystem::removeFile(under(folder, QStringLiteral("a.txt")))); // the user deleted it
    file(QStringLiteral("b.txt"), "the user's new b"); // and put a new file at b's old place

    // Each file ends differently: a is gone from its target, b finds its old place taken, and c
    // goes straight back.
    const auto result = Mover::undo(journal, batch);
    EXPECT_EQ(result.missing, QStringList{under(folder, QStringLiteral("a.txt"))});
    ASSERT_EQ(result.restored.size(), 2u);
    // Undo runs from the last move to the first, so c comes before b.
    EXPECT_EQ(result.restored[0], std::make_pair(under(folder, QStringLiteral("c.txt")), c));
    // The old name is in use, so b returns as "b 2.txt" beside the user's file.
    EXPECT_EQ(result.restored[1], std::make_pair(under(folder, QStringLiteral("b.txt")), under(root, QStringLiteral("b 2.txt"))));
    EXPECT_EQ(readRaw(b), "the user's new b");
    EXPECT_EQ(readRaw(under(root, QStringLiteral("b 2.txt"))), "b");
    // Still holds the missing move, so the batch can be undone again later.
    EXPECT_FALSE(journal.batch(batch.id)->undone);
}

TEST_F(MoverTest, UndoOfChosenMovesAndOfFilesAlreadyBack)
{
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString b = file(QStringLiteral("b.txt"), "b");
    const QString c = file(QStringLiteral("c.txt"), "c");
    const QString folder = under(root, QStringLiteral("Sorted"));
    const Batch batch = Mover::perform(journal, {{a, folder}, {b, folder}, {c, folder}}, QStringLiteral("t"), root);

    // Index 1 is b. Index 7 is beyond the three moves and is ignored without an error.
    const auto one = Mover::undo(journal, batch, std::set<int>{1, 7});
    ASSERT_EQ(one.restored.size(), 1u);
    EXPECT_EQ(readRaw(b), "b");
    EXPECT_TRUE(FileSystem::exists(folder)); // a and c are still in it
    EXPECT_FALSE(journal.batch(batch.id)->undone);
    // An empty set means no moves at all, unlike leaving the argument out, which undoes them all.
    EXPECT_TRUE(Mover::undo(journal, batch, std::set<int>{}).restored.empty());

    // An undo that moved c back but could not record it: the next one counts
    // c as restored instead of missing.
    ASSERT_TRUE(FileSystem::moveNoReplace(under(folder, QStringLiteral("c.txt")), c));
    // The caller's batch still says that b is done, but only a and c are counted: the journal
    // knows that b went back earlier.
    const auto rest = Mover::undo(journal, batch);
    EXPECT_TRUE(rest.missing.isEmpty());
    EXPECT_EQ(rest.restored.size(), 2u);
    EXPECT_EQ(readRaw(a), "a");
    EXPECT_EQ(readRaw(c), "c");
    EXPECT_FALSE(FileSystem::exists(folder));
    EXPECT_TRUE(journal.batch(batch.id)->undone);
}

TEST_F(MoverTest, HostileNamesMoveAndComeBack)
{
    // These bytes are not valid UTF-8. decodeName has to keep them apart, so that encodeName can
    // give back the same bytes later.
    const QString invalidUtf8 = FileSystem::decodeName(QByteArray("caf\xe9 \xff\xfe.txt"));
    // Covers a line break, a leading hyphen, marks that change the writing direction, a name of
    // exactly 255 bytes and one that is not UTF-8. Later lines use indexes 3 and 4, so the order
    // matters.
    const QStringList names = {
        QStringLiteral("line\nbreak.txt"),
        QStringLiteral("-rf --help.txt"),
        QStringLiteral("\u200Fright\u202Eto left.pdf"),
        QString(251, QChar(u'a')) + QStringLiteral(".txt"),
        invalidUtf8,
    };
    std::vector<Mover::Pair> pairs;
    for (const QString& name : names)
        pairs.push_back({file(name, name.toUtf8()), under(root, QStringLiteral("Sorted"))});
    // A clash makes the 255-byte name take a free name too.
    file(QStringLiteral("Sorted/") + names[3], "already there");

    const Batch batch = Mover::perform(journal, pairs, QStringLiteral("t"), root);
    ASSERT_EQ(batch.movedCount(), int(names.size()));
    // Compares raw bytes, since the decoded text alone would not prove that the name on disk is
    // unchanged.
    EXPECT_EQ(FileSystem::encodeName(batch.moves[4].to), QByteArray(QFile::encodeName(root) + "/Sorted/caf\xe9 \xff\xfe.txt"));
    // Undo works from the journal's copy, so the raw bytes must survive the file.
    const QByteArray text = TestSupport::readFile(journal.fileOf(batch.id));
    EXPECT_TRUE(text.contains("caf\\udce9 \\udcff\\udcfe.txt")) << text.toStdString();
    (void)FileSystem::removeFile(under(root, QStringLiteral("Sorted/")) + names[3]);

    const auto result = Mover::undo(journal, batch);
    EXPECT_EQ(result.restored.size(), names.size());
    for (const QString& name : names)
        EXPECT_EQ(readRaw(under(root, name)), name.toUtf8());
}

// The batch is first saved with nothing moved, then after moves 25 and 50, and once more at the
// end with all 60. A run that is killed therefore leaves a journal file that already lists the
// planned moves.
TEST_F(MoverTest, JournalsAtPlanningEvery25thMoveAndTheEnd)
{
    std::vector<Mover::Pair> pairs;
    for (int i = 0; i < 60; ++i)
        pairs.push_back({file(QStringLiteral("f%1.txt").arg(i)), under(root, QStringLiteral("Sorted"))});
    std::vector<int> saves; // how many moves were done at each save
    int done = 0;
    // The lambda refers to locals of this test, so it has to be disconnected before they go. Each
    // post notes how many callbacks had run by then, which shows that a move's callback comes
    // before the save that follows it.
    const auto connection = QObject::connect(&EventHub::shared(), &EventHub::journalSaved, [&] { saves.push_back(done); });
    bool busyWhileMoving = false;
    Mover::perform(journal, pairs, QStringLiteral("t"), root, {}, [&](int, const QString&, const QString&) {
        ++done;
        // Keeps the answer from the latest callback, so what is checked at the end is the state
        // during the last move.
        busyWhileMoving = Mover::isBusy();
    });
    QObject::disconnect(connection);
    EXPECT_EQ(saves, (std::vector<int>{0, 25, 50, 60}));
    EXPECT_TRUE(busyWhileMoving);
    EXPECT_FALSE(Mover::isBusy());
}

TEST_F(MoverTest, NewFolderIsItsOwnBatch)
{
    ASSERT_TRUE(QDir().mkpath(under(root, QStringLiteral("untitled folder"))));
    ASSERT_TRUE(QDir().mkpath(under(root, QStringLiteral("untitled folder 2"))));
    // Without a name the folder is called "untitled folder"; that and number 2 exist, so this one
    // gets number 3.
    const Batch made = Mover::makeFolder(journal, root, root);
    EXPECT_EQ(made.title, QStringLiteral("New folder in root"));
    EXPECT_EQ(made.createdFolders, QStringList{under(root, QStringLiteral("untitled folder 3"))});
    EXPECT_TRUE(FileSystem::isFolder(made.createdFolders.front()));
    // The batch has no moves; the folder it made is enough to make it undoable.
    EXPECT_EQ(journal.lastUndoable()->id, made.id);

    // The parent lies above the root, so no folder is made. The batch is still journaled, with an
    // empty list of folders.
    const Batch outside = Mover::makeFolder(journal, temp.path(), root, QStringLiteral("x"));
    EXPECT_TRUE(outside.createdFolders.isEmpty());
    EXPECT_FALSE(FileSystem::exists(temp.path() + QStringLiteral("/x")));
    EXPECT_TRUE(journal.batch(outside.id));

    Mover::undo(journal, made);
    EXPECT_FALSE(FileSystem::exists(under(root, QStringLiteral("untitled folder 3"))));
}

// Whether a batch is a demonstration's is the journal's to say, not the
// process's: two journals side by side each mark their own batches.
TEST_F(MoverTest, ADemonstrationsJournalMarksItsBatchesAndThePersonsDoesNot)
{
    // The second value of SupportFolder is what makes this a demonstration's journal. It has its
    // own path, so the two journals share no files.
    const Journal demo(SupportFolder {temp.path() + QStringLiteral("/demo support"), true});
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const Batch shown = Mover::perform(demo, {{a, under(root, QStringLiteral("Demo"))}}, QStringLiteral("demo"), root);
    // Runs between the two demonstration batches, so a mark kept for the whole process would carry
    // over to this one.
    const Batch real = Mover::perform(journal, {{b, under(root, QStringLiteral("Real"))}}, QStringLiteral("real"), root);
    const Batch folder = Mover::makeFolder(demo, root, root);
    EXPECT_TRUE(shown.demo);
    EXPECT_TRUE(folder.demo);
    EXPECT_FALSE(real.demo);

    ASSERT_EQ(demo.all().size(), 2u) << "the demonstration lists its own batches";
    ASSERT_EQ(journal.all().size(), 1u) << "and none of them reach the person's journal";
    EXPECT_EQ(journal.all().front().id, real.id);
    EXPECT_TRUE(demo.batch(shown.id)->demo) << "the mark is stored";
}

// A folder holding just .DS_Store counts as empty and is removed along with that file. Any other
// hidden file, such as .keep, is content and keeps the folder.
TEST_F(MoverTest, RemoveIfEmptyIgnoresOnlyDSStore)
{
    file(QStringLiteral("mac/.DS_Store"));
    file(QStringLiteral("hidden/.keep"));
    Mover::removeIfEmpty(under(root, QStringLiteral("mac")));
    Mover::removeIfEmpty(under(root, QStringLiteral("hidden")));
    EXPECT_FALSE(FileSystem::exists(under(root, QStringLiteral("mac"))));
    EXPECT_TRUE(FileSystem::exists(under(root, QStringLiteral("hidden/.keep"))));
}

TEST_F(MoverTest, LineUpUndoRestoresIconPositions)
{
    DesktopIconRestore::Positions restored;
    // The handler writes to a local of this test, so it is cleared again right after the undo.
    DesktopIconRestore::setHandler([&](const DesktopIconRestore::Positions& positions) { restored = positions; });
    Batch lineUp = Batch::make(QStringLiteral("Lined up the Desktop icons"), root);
    lineUp.iconPositions = DesktopIconRestore::Positions{{QStringLiteral("a.txt"), {10, 20}}};
    journal.save(lineUp);
    const auto result = Mover::undo(journal, lineUp);
    DesktopIconRestore::setHandler({});
    // No file was moved, so there is nothing to list as restored, yet the batch is marked undone
    // once the positions have been handed over.
    EXPECT_TRUE(result.restored.empty());
    EXPECT_EQ(restored, *lineUp.iconPositions);
    EXPECT_TRUE(journal.batch(lineUp.id)->undone);
}

TEST(MoveCounterTest, FinishSatisfiesEveryWait)
{
    MoveCounter counter;
    counter.add();
    counter.add();
    EXPECT_EQ(counter.value(), 2);
    counter.finish();
    // The value jumps from 2 to a number far above what moves could reach, so that code waiting
    // for a given count would find it met.
    EXPECT_EQ(counter.value(), 4611686018427387903);
}

// Both calls get the same batch, in which each of the 200 moves is done. One call must do all the
// work; the other must find the batch undone and report neither restored nor missing files. Split
// work would pass the sum below but fail the check after it.
TEST_F(MoverTest, TwoUndosOfOneBatchPutEachFileBackOnce)
{
    std::vector<Mover::Pair> pairs;
    for (int i = 0; i < 200; ++i)
        pairs.push_back({file(QStringLiteral("f%1.txt").arg(i)), under(root, QStringLiteral("Sorted"))});
    const Batch batch = Mover::perform(journal, pairs, QStringLiteral("t"), root);
    auto first = QtConcurrent::run([&] { return Mover::undo(journal, batch); });
    auto second = QtConcurrent::run([&] { return Mover::undo(journal, batch); });
    // Waits for the call to end. Both lambdas refer to locals, so the test must not return while
    // either still runs.
    const auto a = first.result();
    const auto b = second.result();
    EXPECT_EQ(a.restored.size() + b.restored.size(), 200u);
    EXPECT_TRUE(a.restored.empty() || b.restored.empty());
    EXPECT_TRUE(a.missing.isEmpty() && b.missing.isEmpty());
}

TEST_F(MoverTest, AFolderSwappedForALinkMidBatchSendsNothingOutsideTheRoot)
{
    const QString outside = temp.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString b = file(QStringLiteral("b.txt"), "b");
    const QString target = under(root, QStringLiteral("Sorted"));
    ASSERT_TRUE(FileSystem::makeFolder(target));
    // After the first move the real folder is renamed and a link to a place outside takes its
    // name. The path of the second move is the same as planned but now leads out of the root.
    const Batch batch = Mover::perform(journal, {{a, target}, {b, target}}, QStringLiteral("Swapped"), root, {}, [&](int index, const QString&, const QString&) {
        if (index != 0)
            return;
        // A failing ASSERT in here leaves only the lambda; the batch goes on and the checks after
        // it show the damage.
        ASSERT_TRUE(FileSystem::moveNoReplace(target, under(root, QStringLiteral("Was sorted"))));
        ASSERT_EQ(::symlink(FileSystem::encodeName(outside).constData(), FileSystem::encodeName(target).constData()), 0);
    });
    EXPECT_EQ(batch.movedCount(), 1);
    EXPECT_TRUE(FileSystem::entries(outside).value_or(QStringList()).isEmpty());
    EXPECT_EQ(readRaw(b), "b");
    // The first file had arrived before the swap and went along with the renamed folder.
    EXPECT_EQ(readRaw(under(root, QStringLiteral("Was sorted/a.txt"))), "a");
}

TEST_F(MoverTest, UndoBringsBackAFileWhoseFolderWasSwappedForALink)
{
    const QString outside = temp.path() + QStringLiteral("/outside");
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString target = under(root, QStringLiteral("Sorted"));
    const Batch batch = Mover::perform(journal, {{a, target}}, QStringLiteral("Moved"), root);
    ASSERT_EQ(batch.movedCount(), 1);
    // The folder now lives outside the root, a link in its place.
    ASSERT_EQ(::rename(FileSystem::encodeName(target).constData(), FileSystem::encodeName(outside).constData()), 0);
    ASSERT_EQ(::symlink(FileSystem::encodeName(outside).constData(), FileSystem::encodeName(target).constData()), 0);

    // Looking up the old target now goes through the link to a folder outside the root. Undo still
    // has to find the file there and bring it home, since its way back ends inside the root.
    const Mover::UndoResult result = Mover::undo(journal, batch);
    EXPECT_EQ(result.restored.size(), 1u);
    EXPECT_TRUE(result.missing.isEmpty());
    EXPECT_EQ(readRaw(a), "a");
    EXPECT_FALSE(FileSystem::exists(outside + QStringLiteral("/a.txt")));
}

TEST_F(MoverTest, AFolderMovedOutOfTheRootMidBatchTakesNoFileWithIt)
{
    // Each folder on a move's way leaves the root mid-batch, a link to it in
    // its place: the path still leads to the very folder the batch opened.
    const struct {
        // The three rows are the target folder itself, its parent and the folder the files come
        // from. In the last row b leaves the root along with its folder, so it is looked for in
        // "outside" and must not have been moved from there.
        const char* moved; // relative to the root
        const char* untouched; // where the second file must still be, relative to the test's folder
    } cases[] = {
        {"Sorted/Deep", "root/in/b.txt"},
        {"Sorted", "root/in/b.txt"},
        {"in", "outside/b.txt"},
    };
    for (const auto& c : cases) {
        // The previous row left links and moved folders behind; each row starts from an empty root
        // and with no "outside" folder.
        removeTree(root);
        removeTree(temp.path() + QStringLiteral("/outside"));
        ASSERT_TRUE(FileSystem::makePath(root));
        const QString a = file(QStringLiteral("in/a.txt"), "a");
        const QString b = file(QStringLiteral("in/b.txt"), "b");
        const QString target = under(root, QStringLiteral("Sorted/Deep"));
        ASSERT_TRUE(FileSystem::makePath(target));
        const QString moved = under(root, QString::fromUtf8(c.moved));
        const QString outside = temp.path() + QStringLiteral("/outside");
        const Batch batch = Mover::perform(journal, {{a, target}, {b, target}}, QStringLiteral("Swapped"), root, {}, [&](int index, const QString&, const QString&) {
            if (index != 0)
                return;
            // Just renaming the folder would make its path fail. With the link put in its place
            // the path still works and reaches the same folder, so comparing folders alone would
            // notice nothing.
            ASSERT_EQ(::rename(FileSystem::encodeName(moved).constData(), FileSystem::encodeName(outside).constData()), 0);
            ASSERT_EQ(::symlink(FileSystem::encodeName(outside).constData(), FileSystem::encodeName(moved).constData()), 0);
        });
        EXPECT_EQ(batch.movedCount(), 1) << c.moved;
        EXPECT_EQ(readRaw(temp.path() + QLatin1Char('/') + QString::fromUtf8(c.untouched)), "b") << c.moved;
    }
}

TEST_F(MoverTest, ABatchIntoMoreFoldersThanItKeepsOpenMovesEveryFile)
{
    // More target folders than the mover keeps open at once: making room for
    // a new one must never close the folder the same move comes from.
    std::vector<Mover::Pair> pairs;
    // All files come from one folder and each goes to a folder of its own, so the source is needed
    // for all 600 moves while the targets keep changing. Each file holds its own number, which
    // shows up any mix-up.
    for (int i = 0; i < 600; ++i)
        pairs.push_back({file(QStringLiteral("in/f%1.txt").arg(i), QByteArray::number(i)), under(root, QStringLiteral("out/%1").arg(i))});
    const Batch batch = Mover::perform(journal, pairs, QStringLiteral("Spread"), root);
    EXPECT_EQ(batch.movedCount(), 600);
    // Reads a sample of seven files: 0, 97, 194, 291, 388, 485 and 582.
    for (int i = 0; i < 600; i += 97)
        EXPECT_EQ(readRaw(under(root, QStringLiteral("out/%1/f%1.txt").arg(i))), QByteArray::number(i));
    EXPECT_TRUE(Mover::undo(journal, batch).missing.isEmpty());
    // The undo crosses the same 600 folders the other way and must bring each file back to the one
    // it came from.
    EXPECT_EQ(FileSystem::entries(under(root, QStringLiteral("in"))).value_or(QStringList()).size(), 600);
}

// A sort whose folder went away after it was planned moves nothing, says why,
// and leaves nothing in the journal that Activity would count as moved.
TEST_F(MoverTest, AFolderGoneBeforeTheSortMovesNothingAndSaysWhy)
{
    const QString a = file(QStringLiteral("gone/a.txt"));
    const QString b = file(QStringLiteral("gone/b.txt"));
    const QString gone = under(root, QStringLiteral("gone"));
    // The paths were collected while the files existed; the removal comes before perform, which is
    // then given a root that is gone.
    removeTree(gone);
    std::optional<Mover::Problem> problem;
    const Batch batch = Mover::perform(journal, {{a, under(gone, QStringLiteral("Docs"))}, {b, under(gone, QStringLiteral("Docs"))}},
        QStringLiteral("Sorted gone"), gone, {}, {}, &problem);
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->beforeStart);
    EXPECT_EQ(problem->description, QStringLiteral("The folder is no longer there."));
    EXPECT_EQ(batch.movedCount(), 0);
    // The planned moves are dropped from the batch, not just left as not done. Otherwise they
    // would show up as moves that failed.
    EXPECT_TRUE(batch.moves.empty());
    EXPECT_TRUE(batch.createdFolders.isEmpty());
    EXPECT_FALSE(journal.lastUndoable());
    // A batch without moves, folders or icon positions is left out of the list, though it may be
    // in the journal.
    EXPECT_TRUE(ActivityHistory::list(journal.all(), {}).batches.empty());
}

// A target that fills up: what fit is moved and journaled, what did not stays
// whole at its place, no part of a copy is left behind, and the reason is the full disk.
TEST_F(MoverTest, AFullTargetMovesWhatFitsAndSaysTheDiskIsFull)
{
    // The target is a file system of its own, so the files cannot simply be renamed into it; their
    // bytes have to be copied, and a copy can run out of room halfway.
    const auto small = mountTmpfs(QStringLiteral("Full"), "size=256k");
    if (!small)
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs inside the root";
    std::vector<Mover::Pair> pairs;
    // Ten files of 60 KiB need 600 KiB, while 256 KiB hold at most four of them (240 KiB). Each
    // file is filled with its own letter, so a mixed-up or cut copy is noticed.
    for (int i = 0; i < 10; ++i)
        pairs.push_back({file(QStringLiteral("in/part%1.bin").arg(i), QByteArray(60 * 1024, char('a' + i))), *small});
    std::optional<Mover::Problem> problem;
    const Batch batch = Mover::perform(journal, pairs, QStringLiteral("Sorted in"), root, {}, {}, &problem);

    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->description, QStringLiteral("The disk is full."));
    // The exact number depends on how the file system counts its space, so the test asks only for
    // some but not all.
    EXPECT_GT(batch.movedCount(), 0);
    EXPECT_LT(batch.movedCount(), 10);
    EXPECT_EQ(int(batch.moves.size()), batch.movedCount()) << "moves that failed are not journaled";
    EXPECT_EQ(journal.batch(batch.id)->moves, batch.moves);
    const QStringList there = FileSystem::entries(*small).value_or(QStringList());
    // An entry more than the moves that were done would be a partial copy left behind.
    EXPECT_EQ(there.size(), batch.movedCount()) << there.join(QLatin1Char(' ')).toStdString();
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("part%1.bin").arg(i);
        const bool moved = there.contains(name);
        // Each file must be whole in exactly the place the listing points to: at the target if it
        // arrived there, otherwise in its old folder.
        EXPECT_EQ(readRaw(moved ? under(*small, name) : under(root, QStringLiteral("in/") + name)), QByteArray(60 * 1024, char('a' + i))) << i;
    }
    const ActivityHistory::Card card = ActivityHistory::card(batch);
    EXPECT_EQ(card.moved, batch.movedCount());
    // The moves that found no room are no longer in the batch, so the card has none to report as
    // not moved.
    EXPECT_EQ(card.notMoved, 0);
}
