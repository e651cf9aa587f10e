/*
 * Kills a process in the middle of a batch of moves and checks that another process can still put
 * the files back. The test binary starts itself again as a child, whose work is picked by a
 * registered mode name and whose settings arrive as environment variables. Child and test open the
 * same journal folder below the temporary directory, so what the dead child left there is all the
 * test has to go on. Most tests then follow one path: start the child, wait for its death, look at
 * the journal, undo, compare the files with what was first written.
 */
#include "MovesFixture.h"

#include "common/ChildMode.h"
#include "moves/Mover.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <unistd.h>

namespace {

// Child process: moves every file of <root>/in into three folders and is
// killed outright after VARNOK_CRASH_AFTER moves.
int killedMidBatch()
{
    const Journal journal(SupportFolder {qEnvironmentVariable("VARNOK_CRASH_SUPPORT"), false});
    const QString root = qEnvironmentVariable("VARNOK_CRASH_ROOT");
    // An unset or unreadable variable gives 0, which the counter below never equals since it
    // starts at 1; the batch then runs to its end and returns 3.
    const int after = qEnvironmentVariableIntValue("VARNOK_CRASH_AFTER");
    QStringList names = FileSystem::entries(root + QStringLiteral("/in")).value_or(QStringList());
    // The order of the pairs decides which files have moved when the kill comes. Names carry
    // zero-padded numbers, so sorting as text gives the numeric order and file07 goes to out/1, as
    // 7 % 3 = 1.
    names.sort();
    std::vector<Mover::Pair> pairs;
    for (qsizetype i = 0; i < names.size(); ++i)
        pairs.push_back({root + QStringLiteral("/in/") + names[i], root + QStringLiteral("/out/%1").arg(i % 3)});
    int moved = 0;
    // SIGKILL cannot be caught: no destructor runs and no buffer held by the process is written
    // out. Killing from inside the callback ties the death to an exact count of moves, not to
    // timing.
    Mover::perform(journal, pairs, QStringLiteral("Crashing"), root, {}, [&](int, const QString&, const QString&) {
        if (++moved == after)
            ::kill(::getpid(), SIGKILL);
    });
    // This is a normal exit, so the parent's check for CrashExit fails if the kill never came.
    return 3; // the batch was meant to be killed before it finished
}

// The initialiser runs before main, so the mode is known by the time a child looks for it. Tests
// assert the flag first, as an unregistered mode would make the child do something else.
const bool registered = TestSupport::registerChildMode("moves-killed-mid-batch", killedMidBatch);

// Child process: moves every entry of <root>/in into <root>/VARNOK_TARGET, or
// each into a folder of its own below it with VARNOK_SPREAD; the test kills it.
int movesUntilKilled()
{
    const Journal journal(SupportFolder {qEnvironmentVariable("VARNOK_CRASH_SUPPORT"), false});
    const QString root = qEnvironmentVariable("VARNOK_CRASH_ROOT");
    // The target may hold several parts: "other/out" leads into a file system mounted inside the
    // root.
    const QString target = root + QLatin1Char('/') + qEnvironmentVariable("VARNOK_TARGET");
    // Only the presence of the variable counts; a value of "0" would spread the files too.
    const bool spread = qEnvironmentVariableIsSet("VARNOK_SPREAD");
    QStringList names = FileSystem::entries(root + QStringLiteral("/in")).value_or(QStringList());
    names.sort();
    std::vector<Mover::Pair> pairs;
    for (qsizetype i = 0; i < names.size(); ++i)
        pairs.push_back({root + QStringLiteral("/in/") + names[i], spread ? target + QStringLiteral("/%1").arg(i) : target});
    // No callback is passed, so the moment of death is up to the parent. A return from here means
    // the kill came too late.
    Mover::perform(journal, pairs, QStringLiteral("Killed"), root);
    return 0;
}

const bool registeredUntilKilled = TestSupport::registerChildMode("moves-until-killed", movesUntilKilled);

} // namespace

using CrashTest = MovesTest;

// The checkpoint, the run's log and the files on disk each tell a different part of the story;
// undo must work from all the moves that landed, not only from the recorded ones.
TEST_F(CrashTest, UndoInAFreshProcessRestoresEveryFileOfAKilledBatch)
{
    ASSERT_TRUE(registered);
    const int files = 40;
    const int killedAfter = 37; // past the checkpoint at 25, so 12 moves are unrecorded
    // The content is the file's own number, so a file restored under the wrong name is noticed.
    for (int i = 0; i < files; ++i)
        file(QStringLiteral("in/file%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    const QString support = temp.path() + QStringLiteral("/support");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VARNOK_CHILD_MODE"), QStringLiteral("moves-killed-mid-batch"));
    environment.insert(QStringLiteral("VARNOK_CRASH_SUPPORT"), support);
    environment.insert(QStringLiteral("VARNOK_CRASH_ROOT"), root);
    environment.insert(QStringLiteral("VARNOK_CRASH_AFTER"), QString::number(killedAfter));
    environment.insert(QStringLiteral("TMPDIR"), temp.path()); // the killed child cannot clean up
    child.setProcessEnvironment(environment);
    // The same executable is started without arguments; VARNOK_CHILD_MODE alone makes it a child
    // instead of a second test run.
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Qt reports CrashExit for a process ended by a signal, which tells the kill from an early
    // return.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    const auto batch = journal.lastUndoable();
    ASSERT_TRUE(batch);
    // This reads the journal file directly, past whatever lastUndoable() adds. The file still says
    // 25 while the batch in memory says 37, so the lookup merges the log without rewriting the
    // file.
    const auto written = Batch::fromJsonText(TestSupport::readFile(journal.fileOf(batch->id)));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->movedCount(), 25); // what the last checkpoint recorded
    // The run's log kept every move that landed, though the process had no
    // chance to flush anything.
    const QString log = journal.folder() + QLatin1Char('/') + batch->id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".running");
    const QByteArray logged = TestSupport::readFile(log);
    // The newlines on both sides make the match exact: without the closing one, "done 3" would
    // also be found in "done 36". Indices run from 0 to 36 for 37 moves.
    for (int i = 0; i < killedAfter; ++i)
        EXPECT_TRUE(logged.contains("\ndone " + QByteArray::number(i) + '\n')) << i;
    EXPECT_EQ(batch->movedCount(), killedAfter); // what really happened

    const auto result = Mover::undo(journal, *batch);
    EXPECT_EQ(int(result.restored.size()), killedAfter);
    EXPECT_TRUE(result.missing.isEmpty());
    // All 40 files are checked, so the three that never left their folder must be untouched as
    // well.
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(readRaw(root + QStringLiteral("/in/file%1.txt").arg(i, 2, 10, QLatin1Char('0'))), QByteArray::number(i)) << i;
    // The batch made this folder and its three subfolders, so undo has to take them away again
    // once they are empty.
    EXPECT_FALSE(FileSystem::exists(root + QStringLiteral("/out")));
    EXPECT_FALSE(journal.lastUndoable());
    EXPECT_FALSE(journal.isRunning(batch->id));
}

namespace {

QString support(const QTemporaryDir& temp) { return temp.path() + QStringLiteral("/support"); }

std::map<QString, QString> childVariables(const QTemporaryDir& temp, const QString& root, const QString& target)
{
    return {{QStringLiteral("VARNOK_CRASH_SUPPORT"), support(temp)}, {QStringLiteral("VARNOK_CRASH_ROOT"), root},
            {QStringLiteral("VARNOK_TARGET"), target}};
}

// Every folder below `path`, deepest last.
QStringList foldersBelow(const QString& path)
{
    // Each folder is listed ahead of those inside it, and one that cannot be read counts as empty.
    QStringList found;
    for (const QString& name : FileSystem::entries(path).value_or(QStringList())) {
        const QString child = path + QLatin1Char('/') + name;
        if (FileSystem::isFolder(child))
            found << child << foldersBelow(child);
    }
    return found;
}

} // namespace

TEST_F(CrashTest, AKillWhileFoldersAreMadeLeavesEveryFolderInTheJournal)
{
    ASSERT_TRUE(registeredUntilKilled);
    // Enough files that a test process starved by a busy machine still sees the
    // batch running when it looks.
    const int files = 12000;
    // With VARNOK_SPREAD each file gets a target folder of its own, so 12000 files mean 12000
    // folders and a long stretch in which the kill can land.
    for (int i = 0; i < files; ++i)
        file(QStringLiteral("in/f%1").arg(i, 5, 10, QLatin1Char('0')), "x");
    QProcess child;
    auto variables = childVariables(temp, root, QStringLiteral("out"));
    variables[QStringLiteral("VARNOK_SPREAD")] = QStringLiteral("1");
    startChild(child, "moves-until-killed", variables);
    // Killed once a folder below "out" exists: the kill must land among the
    // folders being made, not between making "out" and its first folder.
    ASSERT_TRUE(killWhen(child, [&] { return !FileSystem::entries(root + QStringLiteral("/out")).value_or(QStringList()).isEmpty(); }))
        << "the batch finished before it could be killed";

    // The child is dead by now, so this list can no longer grow while it is compared.
    const QStringList made = foldersBelow(root + QStringLiteral("/out"));
    ASSERT_FALSE(made.isEmpty());
    const auto batch = journal.lastUndoable();
    ASSERT_TRUE(batch) << "folders were made that no batch knows of";
    // The check goes one way only: each folder on disk must be in the journal, but the journal may
    // name folders that were not made yet. Recording a folder after making it would leave a gap
    // here.
    for (const QString& folder : made)
        EXPECT_TRUE(batch->createdFolders.contains(folder)) << qPrintable(folder);
    // The number of restored files is not checked, since the kill may come before any file has
    // moved.
    const auto result = Mover::undo(journal, *batch);
    EXPECT_TRUE(result.missing.isEmpty());
    EXPECT_FALSE(FileSystem::exists(root + QStringLiteral("/out")));
    EXPECT_EQ(FileSystem::entries(root + QStringLiteral("/in")).value_or(QStringList()).size(), files);
    EXPECT_FALSE(journal.isRunning(batch->id));
}

TEST_F(CrashTest, AKillDuringACopyAcrossFileSystemsLeavesNoCutFile)
{
    const auto other = mountTmpfs(QStringLiteral("other"));
    if (!other)
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs inside the root";
    QByteArray bytes(48 * 1024 * 1024, Qt::Uninitialized);
    char* data = bytes.data();
    // The term i * 7 alone repeats every 256 bytes. Adding i / 4093 shifts the pattern as it goes,
    // so blocks 4096 bytes apart differ and a misplaced one shows in the final comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = char(i * 7 + i / 4093);
    const QString big = file(QStringLiteral("in/big.bin"), bytes);
    const QString out = *other + QStringLiteral("/out");
    // Made here and not by the child, so the first entry to appear in it means that the copy has
    // begun.
    ASSERT_TRUE(FileSystem::makeFolder(out));
    QProcess child;
    startChild(child, "moves-until-killed", childVariables(temp, root, QStringLiteral("other/out")));
    ASSERT_TRUE(killWhen(child, [&] { return !FileSystem::entries(out).value_or(QStringList()).isEmpty(); }))
        << "the copy finished before it could be killed";

    // Two outcomes are allowed: the copy is still under another name, or it has its real name and
    // its full size.
    const QString landed = out + QStringLiteral("/big.bin");
    if (FileSystem::exists(landed)) {
        EXPECT_EQ(readRaw(landed).size(), bytes.size()) << "a cut copy carries the file's real name";
    }
    journal.recoverAll();
    const auto batch = journal.lastUndoable();
    // A batch may be missing here, as a kill during the only copy can leave no finished move to
    // undo.
    if (batch)
        Mover::undo(journal, *batch);
    EXPECT_TRUE(FileSystem::entries(out).value_or(QStringList()).isEmpty()) << "the unfinished copy was left behind";
    EXPECT_EQ(readRaw(big), bytes);
}

TEST_F(CrashTest, UndoReconcilesAFolderMoveKilledWhileItsSourceWasRemoved)
{
    const auto other = mountTmpfs(QStringLiteral("other"));
    if (!other)
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs inside the root";
    for (int i = 0; i < 4000; ++i)
        file(QStringLiteral("in/album/%1.txt").arg(i), QByteArray::number(i * 31));
    QProcess child;
    startChild(child, "moves-until-killed", childVariables(temp, root, QStringLiteral("other/out")));
    const QString copied = *other + QStringLiteral("/out/album");
    // The copy has its final name at this point while the source may be partly removed, so a file
    // can be in both places or only in the new one.
    ASSERT_TRUE(killWhen(child, [&] { return FileSystem::exists(copied); })) << "the move finished before it could be killed";

    const auto batch = journal.lastUndoable();
    ASSERT_TRUE(batch) << "undo has nothing to do although files are in two places";
    const auto result = Mover::undo(journal, *batch);
    EXPECT_TRUE(result.missing.isEmpty());
    // The whole album is a single move, hence moves[0] in the message.
    EXPECT_FALSE(FileSystem::exists(copied)) << FileSystem::entries(copied).value_or(QStringList()).mid(0, 5).join(QLatin1Char(' ')).toStdString()
        << " partial " << batch->moves[0].partial << " restored " << result.restored.size();
    // ASSERT stops at the first lost file instead of printing thousands of failures.
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ(readRaw(root + QStringLiteral("/in/album/%1.txt").arg(i)), QByteArray::number(i * 31)) << i;
    // The count also catches extra entries left among the restored files, which the loop above
    // would not see.
    EXPECT_EQ(FileSystem::entries(root + QStringLiteral("/in/album")).value_or(QStringList()).size(), 4000);
}

// The launch after a kill settles the run: its log goes, the journal keeps
// only what moved and how many were planned, and the folder's next opening
// hears of it once.
TEST_F(CrashTest, RecoveryAtLaunchSettlesAKilledSortAndItIsToldOnce)
{
    ASSERT_TRUE(registered);
    const int files = 30;
    const int killedAfter = 12;
    for (int i = 0; i < files; ++i)
        file(QStringLiteral("in/file%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    QProcess child;
    startChild(child, "moves-killed-mid-batch",
        {{QStringLiteral("VARNOK_CRASH_SUPPORT"), support(temp)}, {QStringLiteral("VARNOK_CRASH_ROOT"), root},
            {QStringLiteral("VARNOK_CRASH_AFTER"), QString::number(killedAfter)}});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QString folder = journal.folder();
    ASSERT_EQ(QDir(folder).entryList({QStringLiteral("*.running")}, QDir::Files).size(), 1);

    journal.recoverAll();
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.running")}, QDir::Files).isEmpty());
    const auto batch = journal.lastUndoable();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->movedCount(), killedAfter);
    // Equal to movedCount(), so the 18 files that never moved have no entry left; only cutShortOf
    // still remembers the planned 30.
    EXPECT_EQ(int(batch->moves.size()), killedAfter);
    EXPECT_EQ(batch->cutShortOf, files);

    // The notice belongs to the root handed to perform(), and asking for a folder below it must
    // not use it up.
    EXPECT_FALSE(journal.takeCutShort(root + QStringLiteral("/in"))) << "another folder hears nothing";
    const auto told = journal.takeCutShort(root);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->id, batch->id);
    EXPECT_EQ(told->cutShortOf, files);
    EXPECT_FALSE(journal.takeCutShort(root)) << "told only once";
    // Read again from the journal, to show that the taken notice was cleared there and not just in
    // the returned copy.
    EXPECT_FALSE(journal.batch(batch->id)->cutShortOf);

    // Undo still puts back every file that moved.
    EXPECT_EQ(int(Mover::undo(journal, *journal.lastUndoable()).restored.size()), killedAfter);
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(readRaw(root + QStringLiteral("/in/file%1.txt").arg(i, 2, 10, QLatin1Char('0'))), QByteArray::number(i)) << i;
}
