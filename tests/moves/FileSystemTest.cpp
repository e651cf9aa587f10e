/*
 * Exercises the file operations below the mover on real files: exact names, moves that refuse to
 * overwrite, moves by copy, the guard that notices folders changing and the log that must survive
 * a kill. Tests that need a second file system use /dev/shm and skip themselves if it is missing,
 * not writable or on the same device as the root. What they put there lies outside the fixture's
 * directory, so they remove it themselves.
 */
#include "MovesFixture.h"

#include "platform/AppendLog.h"
#include "platform/FolderGuard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat statOf(const QString& path)
{
    // lstat describes a link itself and not its target, which the check for a copied link relies
    // on.
    struct stat st {};
    ::lstat(FileSystem::encodeName(path).constData(), &st);
    return st;
}

void setModified(const QString& path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, FileSystem::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

using FileSystemTest = MovesTest;

TEST_F(FileSystemTest, NamesKeepTheirExactBytes)
{
    // Names on disk are bytes and need not be valid UTF-8. The samples hold stray bytes, an
    // overlong form, a sequence cut short and an encoded surrogate; a decoder that replaced any of
    // them would yield a name that no longer opens the file.
    for (const QByteArray& bytes : {QByteArray("plain.txt"), QByteArray("caf\xc3\xa9 \xf0\x9f\x93\x84.pdf"), QByteArray("bad \xff\xfe end"),
                                    QByteArray("overlong \xc0\xaf and cut \xe2\x82"), QByteArray("surrogate \xed\xa0\x80")}) {
        const QString name = FileSystem::decodeName(bytes);
        EXPECT_EQ(FileSystem::encodeName(name), bytes);
    }
    // A round trip alone would also pass with a private encoding, so valid UTF-8 must come out as
    // ordinary text.
    EXPECT_EQ(FileSystem::decodeName("caf\xc3\xa9"), QStringLiteral("café"));
}

TEST_F(FileSystemTest, MovesNeverReplaceAnything)
{
    const QString from = file(QStringLiteral("from.txt"), "from");
    const QString taken = file(QStringLiteral("taken.txt"), "taken");
    const QString folder = file(QStringLiteral("folder/inside.txt"), "inside");
    // Refusal is tested for the plain move and for the copying one, with a file and with a folder
    // as source. Both sides must keep their content after each failed call.
    EXPECT_FALSE(FileSystem::moveNoReplace(from, taken));
    EXPECT_FALSE(FileSystem::moveByCopy(from, taken));
    EXPECT_FALSE(FileSystem::moveByCopy(root + QStringLiteral("/folder"), taken));
    EXPECT_EQ(readRaw(from), "from");
    EXPECT_EQ(readRaw(taken), "taken");
    EXPECT_EQ(readRaw(folder), "inside");
}

TEST_F(FileSystemTest, CopyMoveKeepsContentModesAndTimes)
{
    const QString file1 = file(QStringLiteral("tree/a.txt"), QByteArray(300000, 'a'));
    const QString script = file(QStringLiteral("tree/sub/run.sh"), "#!/bin/sh\n");
    ASSERT_EQ(::chmod(FileSystem::encodeName(script).constData(), 0750), 0);
    // The target is relative, so the link finds the a.txt beside it after the move, though the old
    // tree is gone.
    ASSERT_EQ(::symlink("a.txt", FileSystem::encodeName(root + QStringLiteral("/tree/link")).constData()), 0);
    setModified(file1, 1700000000);
    // Set after run.sh was written, since adding an entry updates the folder's time. A copy faces
    // the same order: the folder's time has to be set after its contents are in place.
    setModified(root + QStringLiteral("/tree/sub"), 1600000000);

    const QString to = root + QStringLiteral("/moved");
    ASSERT_TRUE(FileSystem::moveByCopy(root + QStringLiteral("/tree"), to));
    EXPECT_FALSE(FileSystem::exists(root + QStringLiteral("/tree")));
    EXPECT_EQ(readRaw(to + QStringLiteral("/a.txt")), QByteArray(300000, 'a'));
    EXPECT_EQ(statOf(to + QStringLiteral("/a.txt")).st_mtim.tv_sec, 1700000000);
    EXPECT_EQ(statOf(to + QStringLiteral("/sub")).st_mtim.tv_sec, 1600000000);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(statOf(to + QStringLiteral("/sub/run.sh")).st_mode & 07777, 0750u);
    EXPECT_TRUE(S_ISLNK(statOf(to + QStringLiteral("/link")).st_mode));
    EXPECT_EQ(readRaw(to + QStringLiteral("/link")), QByteArray(300000, 'a'));
}

TEST_F(FileSystemTest, MovesAcrossFileSystems)
{
    const QString other = QStringLiteral("/dev/shm");
    if (!FileSystem::isFolder(other) || statOf(other).st_dev == statOf(root).st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    const QString from = file(QStringLiteral("across.txt"), "across");
    setModified(from, 1700000000);
    // The process id keeps test runs going on at the same time from meeting on one name in the
    // shared folder.
    const QString to = other + QStringLiteral("/varnok-moves-%1.txt").arg(::getpid());
    // A rename cannot cross file systems, so this call has to fall back to copying, and the old
    // modification time must come along.
    ASSERT_TRUE(FileSystem::moveNoReplace(from, to));
    EXPECT_EQ(readRaw(to), "across");
    EXPECT_EQ(statOf(to).st_mtim.tv_sec, 1700000000);
    EXPECT_FALSE(FileSystem::exists(from));
    (void)FileSystem::removeFile(to);
}

TEST_F(FileSystemTest, AFolderMovedAcrossFileSystemsLeavesWhatChangedDuringItsCopy)
{
    const QString other = QStringLiteral("/dev/shm");
    if (!FileSystem::isFolder(other) || statOf(other).st_dev == statOf(root).st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    file(QStringLiteral("album/kept.txt"), "kept");
    const QString log = file(QStringLiteral("album/log.txt"), "line 1\n");
    file(QStringLiteral("album/sub/deep.txt"), "deep");
    const QString from = root + QStringLiteral("/album");
    const QString to = other + QStringLiteral("/varnok-album-%1").arg(::getpid());
    QString temporary;
    FileSystem::CopySteps steps;
    // begun reports the temporary path the copy is written to; placed runs when the copy is
    // complete but the source has not been removed yet. That gap is where a change by someone else
    // could be lost.
    steps.begun = [&](const QString& path) { temporary = path; };
    // The person keeps working while the copy is made: a line appended and a file saved.
    steps.placed = [&] {
        // A failed ASSERT leaves only this lambda; the move around it would still go on.
        ASSERT_TRUE(writeRaw(log, "line 1\nline 2\n"));
        ASSERT_TRUE(writeRaw(from + QStringLiteral("/sub/new.txt"), "new"));
    };

    const FileSystem::Result moved = FileSystem::moveByCopy(from, to, steps);
    ASSERT_TRUE(moved) << moved.reason().toStdString();
    // The move succeeds yet is flagged as partial, because some entries stayed at the source.
    EXPECT_TRUE(moved.partial);
    // A temporary on the target's file system can take its final name by a rename, which would not
    // work from the source's side.
    EXPECT_TRUE(temporary.startsWith(other + QLatin1Char('/')));
    EXPECT_FALSE(FileSystem::exists(temporary));
    EXPECT_EQ(readRaw(to + QStringLiteral("/kept.txt")), "kept");
    EXPECT_EQ(readRaw(to + QStringLiteral("/sub/deep.txt")), "deep");
    EXPECT_FALSE(FileSystem::exists(root + QStringLiteral("/album/kept.txt")));
    // What changed stays at the source, whole, and only there.
    EXPECT_EQ(readRaw(log), "line 1\nline 2\n");
    EXPECT_EQ(readRaw(from + QStringLiteral("/sub/new.txt")), "new");
    // The copied log.txt holds only the first line, so it is taken back; otherwise two differing
    // versions would exist.
    EXPECT_FALSE(FileSystem::exists(to + QStringLiteral("/log.txt")));
    (void)FileSystem::removeTree(to);
}

TEST_F(FileSystemTest, AFileChangedDuringItsCopyStaysWhereItWas)
{
    const QString other = QStringLiteral("/dev/shm");
    if (!FileSystem::isFolder(other) || statOf(other).st_dev == statOf(root).st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    const QString from = file(QStringLiteral("notes.txt"), "draft");
    const QString to = other + QStringLiteral("/varnok-notes-%1.txt").arg(::getpid());
    FileSystem::CopySteps steps;
    steps.placed = [&] { ASSERT_TRUE(writeRaw(from, "draft, then more")); };
    const FileSystem::Result moved = FileSystem::moveByCopy(from, to, steps);
    // A folder can move in part, but a single file cannot: one change fails the whole move and its
    // copy is removed.
    EXPECT_FALSE(moved);
    EXPECT_EQ(readRaw(from), "draft, then more");
    EXPECT_FALSE(FileSystem::exists(to));
}

TEST_F(FileSystemTest, TheFolderGuardHearsOfEveryFolderOnThePathMovingOrVanishing)
{
    // Only changes to the watched folder or to one above it should disturb the guard. A new file
    // inside it or a renamed neighbour leaves the path valid.
    const struct {
        const char* change;
        std::function<bool(const QString& base)> make; // done below a fresh base folder
        bool disturbs;
    } cases[] = {
        {"the folder renamed", [](const QString& base) { return bool(FileSystem::moveNoReplace(base + "/a/b", base + "/a/moved")); }, true},
        {"a folder above renamed", [](const QString& base) { return bool(FileSystem::moveNoReplace(base + "/a", base + "/moved")); }, true},
        {"the folder removed", [](const QString& base) { return bool(FileSystem::removeFolder(base + "/a/b")); }, true},
        {"a file made inside", [](const QString& base) { return TestSupport::writeFile(base + "/a/b/new.txt", "x"); }, false},
        {"a neighbour renamed", [](const QString& base) { return bool(FileSystem::moveNoReplace(base + "/a/c", base + "/a/d")); }, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString base = root + QStringLiteral("/case%1").arg(n++);
        ASSERT_TRUE(FileSystem::makePath(base + QStringLiteral("/a/b")));
        ASSERT_TRUE(FileSystem::makePath(base + QStringLiteral("/a/c")));
        auto guard = FileSystem::FolderGuard::make();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(guard->watch(base + QStringLiteral("/a/b")));
        EXPECT_FALSE(guard->changed()) << c.change;
        ASSERT_TRUE(c.make(base)) << c.change;
        EXPECT_EQ(guard->changed(), c.disturbs) << c.change;
        // Asking does not use up the answer: it stays the same until forget().
        EXPECT_EQ(guard->changed(), c.disturbs) << c.change << " (asked again)";
        guard->forget();
        EXPECT_FALSE(guard->changed()) << c.change << " (after forget)";
    }
    // A link on the way cannot be watched: the caller walks that path itself.
    auto guard = FileSystem::FolderGuard::make();
    // case0/a still exists, as the first case renamed only the folder b inside it. The refusal
    // below is therefore due to the link and not to a missing path.
    ASSERT_EQ(::symlink(FileSystem::encodeName(root + QStringLiteral("/case0")).constData(),
                        FileSystem::encodeName(root + QStringLiteral("/link")).constData()), 0);
    EXPECT_FALSE(guard->watch(root + QStringLiteral("/link/a")));
}

TEST_F(FileSystemTest, AnAppendLogLineIsInTheFileAsSoonAsItIsAdded)
{
    const QString path = root + QStringLiteral("/run.log");
    const int fd = ::open(FileSystem::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    auto log = FileSystem::AppendLog::adopt(fd);
    QByteArray expected;
    // Past the room reserved at a time, so the log grows while lines arrive.
    for (int i = 0; expected.size() < 3 * 1024 * 1024; ++i) {
        // Every 1000th line is about 3000 bytes longer, so the log has to cope with short and long
        // lines in turn.
        const QByteArray line = "done " + QByteArray::number(i) + (i % 1000 == 0 ? " " + QByteArray(3000, 'p') : QByteArray()) + '\n';
        ASSERT_TRUE(log.append(line));
        expected += line;
        // Reading the whole file after each line would be far too slow, so only the first two
        // lines and every 20000th are checked.
        if (i % 20000 == 0 || i == 1) {
            // Read while the log is open, as a run's reader after a kill would.
            const QByteArray seen = TestSupport::readFile(path);
            ASSERT_GE(seen.size(), expected.size());
            EXPECT_EQ(seen.left(expected.size()), expected) << i;
            // Room is reserved ahead of the writing, so the file may be longer than its text; the
            // rest must be all zero bytes for a reader to see where the lines end.
            EXPECT_EQ(seen.mid(expected.size()).count('\0'), seen.size() - expected.size()) << "only unused room follows";
        }
    }
    ASSERT_TRUE(log.sync());
    log.close();
    EXPECT_EQ(TestSupport::readFile(path), expected) << "closing gives the unused room back";
}
