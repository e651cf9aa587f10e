/*
 * Compares StorageWalker::size() with the blocks that lstat() reports for trees made in a
 * temporary folder. Expected sizes are read from the file system and not worked out from file
 * lengths, because the space taken depends on how it allocates. The results keep two things apart:
 * 0 for nothing there, and no value for a root that cannot be read or a walk that was stopped.
 * Since the superuser is never denied a folder, the test of denied folders can start this program
 * again as a child with fewer rights.
 */
#include "storage/StorageWalker.h"

#include "common/ChildMode.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 blocksOf(const QString& path)
{
    // lstat() measures a link itself, not its target. On Linux st_blocks counts units of 512 bytes
    // whatever the file system's own block size is. The check is an EXPECT because gtest's fatal
    // assertions cannot be used in a function that returns a value.
    struct stat info {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return qint64(info.st_blocks) * 512;
}

void writeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// The sum of st_blocks × 512 of every entry below `root` that is not a folder.
qint64 expectedBelow(const QString& root)
{
    qint64 total = 0;
    // Hidden brings in names that start with a dot, System brings in pipes and broken links. Links
    // to folders are listed but not entered, so a loop ends.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // isDir() looks through a link, so a link to a folder has to be let in by the second test
        // to have its own blocks counted.
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
            total += blocksOf(path);
    }
    return total;
}

class StorageWalkerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString at(const QString& relative) const { return dir.filePath(relative); }
};

} // namespace

TEST_F(StorageWalkerTest, RootsOfEveryKind)
{
    writeFile(at("file"), 10'000);
    writeFile(at("empty-file"), 0);
    QDir().mkpath(at("empty"));
    writeFile(at("big/inner/a"), 70'000);
    ASSERT_TRUE(QFile::link(at("big"), at("link")));

    EXPECT_EQ(StorageWalker::size(at("missing")), 0) << "nothing there is 0, not unknown";
    EXPECT_EQ(StorageWalker::size(at("file/below")), 0) << "a path through a file is nothing there";
    EXPECT_EQ(StorageWalker::size(at("file")), blocksOf(at("file")));
    EXPECT_EQ(StorageWalker::size(at("empty-file")), 0);
    EXPECT_EQ(StorageWalker::size(at("empty")), 0);
    EXPECT_EQ(StorageWalker::size(at("link")), blocksOf(at("link"))) << "a link is never followed";
    EXPECT_EQ(StorageWalker::size(at("big")), blocksOf(at("big/inner/a")));
    // The ".." has to be resolved to the same folder without counting it twice.
    EXPECT_EQ(StorageWalker::size(at("big/inner/../inner")), blocksOf(at("big/inner/a")));
}

TEST_F(StorageWalkerTest, WholeTreeCountsEveryEntryButFoldersHiddenOnesAndOddNamesIncluded)
{
    writeFile(at("t/a"), 5'000);
    writeFile(at("t/.hidden/b"), 9'000);
    writeFile(at("t/c/d/e"), 123'456);
    // These bytes are not valid UTF-8 and would not survive a QString, so the folder is made,
    // filled and measured through plain C calls.
    const QByteArray odd = QFile::encodeName(at("t/c")) + "/caf\xe9-\xff";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    { FILE* f = ::fopen((odd + "/inside").constData(), "w"); ASSERT_TRUE(f); ::fputs(std::string(20000, 'y').c_str(), f); ::fclose(f); }
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("t/pipe")).constData(), 0600), 0) << "never opened, counts its own blocks";
    // The link points back to a folder above it; a walk that followed it would go round in
    // circles.
    ASSERT_TRUE(QFile::link(at("t/c"), at("t/c/d/loop")));
    // A sparse file counts what it takes on disk, not its length.
    {
        QFile sparse(at("t/sparse"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(50'000'000));
    }
    struct stat inside {};
    ASSERT_EQ(lstat((odd + "/inside").constData(), &inside), 0);
    // expectedBelow() works with QString paths and does not reach the file inside the oddly named
    // folder, so its blocks are added by hand.
    const qint64 expected = expectedBelow(at("t")) + qint64(inside.st_blocks) * 512;
    EXPECT_EQ(StorageWalker::size(at("t")), expected);
    // The data written comes to 5'000 + 9'000 + 123'456 + 20'000 = 157'456 bytes. Only a walk that
    // took the sparse file's length of 50'000'000 could pass this bound.
    EXPECT_LT(*StorageWalker::size(at("t")), 10'000'000);
    // QTemporaryDir cannot take down a name that is not UTF-8.
    ASSERT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), at("t")}), 0);
}

namespace {

// What a walk meets where it is denied, from a process that is denied; the
// number of checks that failed, each named on stderr.
int unreadableChecks(const QString& base)
{
    // Plain checks instead of gtest's, since this also runs in a child process that reports back
    // through its exit code.
    int failed = 0;
    const auto check = [&](bool holds, const char* what) {
        if (!holds) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failed;
        }
    };
    struct stat open {};
    check(lstat(QFile::encodeName(base + "/t/open/a").constData(), &open) == 0, "the readable file is there");
    // Being denied below the root only leaves that folder out, so the sum is that of open/a alone;
    // being denied at the root, as in the next check, gives no value.
    check(StorageWalker::size(base + "/t") == qint64(open.st_blocks) * 512, "an unreadable subfolder is passed over");
    check(!StorageWalker::size(base + "/closed"), "a root that cannot be listed is not readable");
    check(!StorageWalker::readable(base + "/closed"), "readable() of an unlistable folder");
    check(StorageWalker::readable(base + "/t"), "readable() of a listable folder");
    // lstat inside a folder without the search right fails with EACCES: that
    // is not knowing, which must not read as an empty folder.
    check(!StorageWalker::size(base + "/locked/inside"), "a folder out of reach is not readable");
    check(!StorageWalker::size(base + "/locked/inside/d"), "a file out of reach is not readable");
    check(StorageWalker::size(base + "/missing/inside") == 0, "nothing there is 0");
    return failed;
}

// Runs in the child process and returns its exit code. 99 is far above the number of checks, so
// failing to give up the rights cannot be mistaken for failed checks.
int walkerAsNobody()
{
    constexpr uid_t nobody = 65534;
    // The group goes first: once the user is changed, the process no longer has the right to
    // change its group.
    if (setgid(nobody) != 0 || setuid(nobody) != 0)
        return 99;
    return unreadableChecks(qEnvironmentVariable("VARNOK_WALKER_BASE"));
}

// Registered while globals are initialized, before main() runs, so the mode is already known when
// the child starts up.
const bool registeredNobody = TestSupport::registerChildMode("storage-walker-as-nobody", walkerAsNobody);

} // namespace

TEST_F(StorageWalkerTest, UnreadableFoldersAndRoots)
{
    writeFile(at("t/open/a"), 8'000);
    writeFile(at("t/shut/b"), 8'000);
    writeFile(at("closed/c"), 8'000);
    writeFile(at("locked/inside/d"), 8'000);
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // QTemporaryDir makes its folder for the owner alone. Others need to list and pass through it,
    // or the child would be denied everything and not just the three folders below.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), all));
    for (const char* each : {"t/shut", "closed", "locked"})
        ASSERT_TRUE(QFile::setPermissions(at(each), QFileDevice::Permissions()));

    if (geteuid() != 0) {
        EXPECT_EQ(unreadableChecks(QDir::cleanPath(dir.path())), 0);
    } else {
        // The superuser reads every folder: the walk runs as nobody instead.
        ASSERT_TRUE(registeredNobody);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The first variable picks the registered mode, the second hands over the folder to check.
        environment.insert(QStringLiteral("VARNOK_CHILD_MODE"), QStringLiteral("storage-walker-as-nobody"));
        environment.insert(QStringLiteral("VARNOK_WALKER_BASE"), QDir::cleanPath(dir.path()));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    // The rights come back so that QTemporaryDir can list and remove these folders at the end.
    for (const char* each : {"t/shut", "closed", "locked"})
        QFile::setPermissions(at(each), all);
}

TEST_F(StorageWalkerTest, StopIsAskedAtEvery2000thItem)
{
    for (int i = 0; i < 1999; ++i)
        writeFile(at(QStringLiteral("small/%1").arg(i)), 0);
    for (int i = 0; i < 4500; ++i)
        writeFile(at(QStringLiteral("large/%1").arg(i)), 0);
    int asked = 0;
    const auto counting = [&] { ++asked; return false; };
    // 1'999 items stay one short of the first question, while 4'500 items lead to two, at 2'000
    // and at 4'000.
    EXPECT_EQ(StorageWalker::size(at("small"), {}, {}, counting), 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(StorageWalker::size(at("large"), {}, {}, counting), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(StorageWalker::size(at("large"), {}, {}, [] { return true; }));
    // A stop that would say yes changes nothing here, because so small a walk never asks.
    EXPECT_EQ(StorageWalker::size(at("small"), {}, {}, [] { return true; }), 0);
}

TEST_F(StorageWalkerTest, SkippedFoldersAndOtherDevicesAddNothing)
{
    writeFile(at("h/keep/a"), 30'000);
    writeFile(at("h/skip/b"), 30'000);
    writeFile(at("h/skipper/c"), 30'000);
    writeFile(at("h/mount/d"), 30'000);
    const qint64 keep = blocksOf(at("h/keep/a"));
    const qint64 skipper = blocksOf(at("h/skipper/c"));
    const qint64 mount = blocksOf(at("h/mount/d"));

    EXPECT_EQ(StorageWalker::size(at("h"), {at("h/skip")}), keep + skipper + mount)
        << "a sibling that merely starts with the skipped path still counts";
    EXPECT_EQ(StorageWalker::size(at("h"), {at("h/skip/")}), keep + skipper + mount) << "paths compare clean";

    const QString foreign = QDir::cleanPath(at("h/mount"));
    // Only the mount folder is on device 2. Its device differs from the root's, so what lies below
    // it is left out although it is not in the skip list.
    const auto fakeDevices = [&](const QString& path) -> std::optional<qint64> { return path == foreign ? 2 : 1; };
    EXPECT_EQ(StorageWalker::size(at("h"), {at("h/skip")}, fakeDevices), keep + skipper);
    const auto noDevices = [](const QString&) -> std::optional<qint64> { return std::nullopt; };
    EXPECT_EQ(StorageWalker::size(at("h"), {}, noDevices), keep + skipper + mount + blocksOf(at("h/skip/b")))
        << "two absent devices count as the same";
    // The root has no device while everything below has device 1, so nothing matches the root and
    // the sum is 0.
    const auto rootOnly = [&](const QString& path) -> std::optional<qint64> {
        if (path == QDir::cleanPath(at("h")))
            return std::nullopt;
        return 1;
    };
    EXPECT_EQ(StorageWalker::size(at("h"), {}, rootOnly), 0) << "absent and present differ";
}

TEST_F(StorageWalkerTest, AVeryDeepTreeNeitherCrashesNorRunsOutOfFolders)
{
    // Deeper than any path the system takes whole, and than the descriptors
    // a process may hold open; each folder is made relative to its parent.
    constexpr int depth = 1500; // × 4 bytes a level: longer than PATH_MAX
    QByteArray root = QFile::encodeName(at("deep"));
    ASSERT_EQ(::mkdir(root.constData(), 0700), 0);
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "ddd", 0700), 0);
        // The child is opened before its parent is closed, so at most two of the 1'500 levels are
        // open at once.
        const int next = ::openat(fd, "ddd", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, std::string(9000, 'z').data(), 9000), 9000);
    ::fsync(file);
    // Measured after fsync(), because a file system may allocate blocks only when data is written
    // out; the count could otherwise still change before the walk.
    struct stat info {};
    ASSERT_EQ(::fstat(file, &info), 0);
    ::close(file);
    ::close(fd);
    // The path to the file is about 6'000 bytes long against a PATH_MAX of 4'096 on Linux, so a
    // walk that handed whole paths to the system would be refused on the way down.
    EXPECT_EQ(StorageWalker::size(at("deep")), qint64(info.st_blocks) * 512);
    // QTemporaryDir cannot remove a path this long; take it down from the top.
    ASSERT_EQ(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QFile::decodeName(root)}), 0);
}
