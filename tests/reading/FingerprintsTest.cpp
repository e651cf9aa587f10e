/*
 * Checks how Analyzer prints files and decides which ones are copies. The tests write byte
 * patterns to a temporary directory, wrap them in DariVado records, and pass the vector to
 * fingerprintSameSizes, which fills in findings().sha256 in place. A digest is expected only where
 * at least two files hold the same bytes, so an absent digest matters as much as a present one.
 * Expected prints are built here from the raw bytes with Xxh3, apart from Analyzer's own reading.
 * Results are looked up by position, so the order in which files are pushed is part of each test.
 */
#include "reading/Analyzer.h"

#include "common/TestSupport.h"
#include "platform/Xxh3.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

class FingerprintsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first: its destructor waits for running tasks, and
    // only then is the directory they read from removed.
    QThreadPool pool;

    // The record keeps the size the bytes had at this moment. A test that later rewrites or
    // removes the file leaves the record stale on purpose.
    DariVado file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return DariVado(path, DariVado::kindOf(path), bytes.size(), std::nullopt, std::nullopt);
    }

    // Deterministic bytes that don't repeat every 256 positions, because i / 251 shifts the
    // sequence. Two seeds give arrays that differ at every index, since the seed is added to each
    // byte: 'x' and 'y' patterns are one apart throughout.
    static QByteArray pattern(int size, char seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 31 + i / 251);
        return bytes;
    }
};

QString xxh(const QByteArray& bytes)
{
    Xxh3 hasher;
    hasher.add(bytes.constData(), bytes.size());
    return hasher.hex();
}

// The digest copies carry: the print of their size and whole contents.
QString content(const QByteArray& bytes) { return xxh(QByteArray::number(bytes.size()) + bytes); }

// The boundary is 131072 bytes, twice 65536. Up to there the quick print hashes the size text and
// the whole file, so it equals the content print. At 131073 the head and tail no longer meet, and
// the single byte at index 65536 is left out.
TEST_F(FingerprintsTest, QuickPrintCoversSmallFilesWholeAndBigOnesAtTheirEnds)
{
    struct Case {
        int size;
        bool whole;
    };
    for (const Case c : {Case {1000, true}, Case {65537, true}, Case {131072, true}, Case {131073, false}, Case {400000, false}}) {
        const QByteArray bytes = pattern(c.size, 'a');
        const DariVado record = file(QStringLiteral("q.bin"), bytes);
        const QByteArray sizeText = QByteArray::number(c.size);
        const QByteArray expected = c.whole ? sizeText + bytes : sizeText + bytes.left(65536) + bytes.right(65536);
        EXPECT_EQ(Analyzer::quickPrint(record.url), xxh(expected)) << c.size;
        EXPECT_EQ(Analyzer::contentPrint(record.url), content(bytes)) << c.size;
    }
    // A file that can't be opened gives an empty optional, not the print of zero bytes.
    EXPECT_FALSE(Analyzer::quickPrint(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(Analyzer::contentPrint(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(FingerprintsTest, OnlyFilesWithTheSameContentsGetADigest)
{
    const QByteArray same = pattern(200000, 'x');
    // Index 10 lies in the first 65536 bytes, so this file has the size of the other two but a
    // different quick print.
    QByteArray headDiffers = same;
    headDiffers[10] = '!';
    // Same size and same ends, different in the middle: one quick print, no digest.
    QByteArray middle = pattern(300000, 'm');
    QByteArray otherMiddle = middle;
    // For 300000 bytes the quick print skips indexes 65536 to 234463, so a change at 150000 shows
    // up only when the contents are compared.
    otherMiddle[150000] = '?';
    // Small files differing anywhere differ in their print, which covers them whole.
    QByteArray a = pattern(100000, 's');
    QByteArray b = a;
    b[90000] = '?';
    const QByteArray small = pattern(70000, 'c');
    std::vector<DariVado> files {
        file(QStringLiteral("one.bin"), same), file(QStringLiteral("two.bin"), same), file(QStringLiteral("three.bin"), headDiffers),
        file(QStringLiteral("m1.bin"), middle), file(QStringLiteral("m2.bin"), otherMiddle),
        file(QStringLiteral("a.bin"), a), file(QStringLiteral("b.bin"), b),
        file(QStringLiteral("c1.bin"), small), file(QStringLiteral("c2.bin"), small),
        file(QStringLiteral("alone.bin"), pattern(12345, 'z')),
    };
    // Has the size and bytes of alone.bin. Being cloud only, it must not count as a partner, so
    // both stay without a digest.
    DariVado cloud = file(QStringLiteral("cloud.bin"), pattern(12345, 'z'));
    cloud.isCloudOnly = true;
    files.push_back(cloud);
    files.push_back(file(QStringLiteral("empty1"), {}));
    files.push_back(file(QStringLiteral("empty2"), {}));

    // Three files of 200000 bytes and two each of 300000, 100000 and 70000 make 9. The lone local
    // file, the cloud file and the two empty ones are left out. The callback below must come once
    // for each of the same 9.
    EXPECT_EQ(Analyzer::sameSizeCount(files), 9);
    // Atomic because the callback may run on several pool threads at once.
    std::atomic<int> calls {0};
    Analyzer::fingerprintSameSizes(files, pool, [&](const QUuid&) { ++calls; });
    EXPECT_EQ(calls.load(), 9);

    EXPECT_EQ(files[0].findings().sha256, content(same));
    EXPECT_EQ(files[1].findings().sha256, content(same));
    // At 70000 bytes the quick print already covers the whole file, so it serves as the digest
    // unchanged.
    EXPECT_EQ(files[7].findings().sha256, Analyzer::quickPrint(files[7].url));
    EXPECT_EQ(files[8].findings().sha256, files[7].findings().sha256);
    for (size_t i : {2, 3, 4, 5, 6, 9, 10, 11, 12})
        EXPECT_FALSE(files[i].findings().sha256) << i;
}

TEST_F(FingerprintsTest, NewFilesTakeTheDigestOfKnownCopiesTheyMatchByteForByte)
{
    const QByteArray x = pattern(5000, 'x');
    const QByteArray y = pattern(5000, 'y');
    const QByteArray big = pattern(200000, 'B');
    QByteArray bigOther = big;
    bigOther[100000] = '!';
    std::vector<DariVado> files {file(QStringLiteral("x.bin"), x), file(QStringLiteral("y.bin"), y), file(QStringLiteral("x2.bin"), x),
                                 file(QStringLiteral("big1.bin"), big), file(QStringLiteral("big2.bin"), bigOther),
                                 file(QStringLiteral("big3.bin"), big)};
    // Digests from the cache: copies found in an earlier run keep theirs.
    files[2].editFindings().sha256 = Analyzer::quickPrint(files[2].url);
    // Deliberately not a real print. It shows that a known digest is kept as it stands and handed
    // to big1.bin, not worked out again.
    files[5].editFindings().sha256 = QStringLiteral("digest-from-an-earlier-run");
    // Its record still says 5000 bytes, so it joins the group of x.bin although nothing can be
    // read from it.
    DariVado gone = file(QStringLiteral("gone.bin"), x);
    QFile::remove(gone.url);
    files.push_back(gone);

    Analyzer::fingerprintSameSizes(files, pool);
    EXPECT_EQ(files[0].findings().sha256, files[2].findings().sha256);
    EXPECT_EQ(files[3].findings().sha256, files[5].findings().sha256);
    EXPECT_EQ(files[5].findings().sha256, QStringLiteral("digest-from-an-earlier-run"));
    for (size_t i : {1, 4, 6})
        EXPECT_FALSE(files[i].findings().sha256) << i;
}

TEST_F(FingerprintsTest, BigFilesWithTheSameEndsAreSplitWhereverTheirBytesDiffer)
{
    // Bytes past the quick print's ends, at and around the edges of the blocks
    // read side by side.
    const int size = 3 * 1048576;
    const QByteArray base = pattern(size, 'b');
    std::vector<DariVado> files {file(QStringLiteral("base.bin"), base), file(QStringLiteral("copy.bin"), base)};
    // 65536 is the first byte after the head and size - 65537 the last before the tail. 1048575
    // and 1048576 sit on either side of a block edge, and the remaining offset falls inside the
    // third block.
    for (const int at : {65536, 1048575, 1048576, 2 * 1048576 + 7, size - 65537}) {
        QByteArray changed = base;
        // Flipping one bit changes the byte whatever its value, which a fixed replacement
        // character would not guarantee.
        changed[at] = char(changed[at] ^ 1);
        files.push_back(file(QStringLiteral("at%1.bin").arg(at), changed));
    }
    // A group of three where one differs only in its last byte.
    const QByteArray tail = pattern(500000, 't');
    QByteArray lastByte = tail;
    lastByte[lastByte.size() - 1] = '!';
    files.push_back(file(QStringLiteral("t1.bin"), tail));
    files.push_back(file(QStringLiteral("t2.bin"), lastByte));
    files.push_back(file(QStringLiteral("t3.bin"), tail));

    Analyzer::fingerprintSameSizes(files, pool);
    EXPECT_EQ(files[0].findings().sha256, content(base));
    EXPECT_EQ(files[1].findings().sha256, content(base));
    for (size_t i = 2; i < 7; ++i)
        EXPECT_FALSE(files[i].findings().sha256) << files[i].url.toString().toStdString();
    EXPECT_EQ(files[7].findings().sha256, content(tail));
    EXPECT_FALSE(files[8].findings().sha256);
    EXPECT_EQ(files[9].findings().sha256, content(tail));
}

TEST_F(FingerprintsTest, FilesChangedOrMadeUnreadableAfterTheirQuickPrintAreNoCopies)
{
    const QByteArray bytes = pattern(300000, 'c');
    std::vector<DariVado> files;
    for (const char* name : {"keep1", "keep2", "middle", "longer", "shorter", "pipe", "gone"})
        files.push_back(file(QString::fromLatin1(name), bytes));
    const auto pathOf = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    // Edits to make once a file's callback arrives, keyed by record id. Each one leaves the record
    // and the quick print already taken out of step with the disk.
    QHash<QUuid, std::function<void()>> change;
    change[files[2].id] = [&] {
        QByteArray middle = bytes;
        middle[150000] = '?';
        TestSupport::writeFile(pathOf("middle"), middle);
    };
    // The first 300000 bytes still match the others, so only noticing that the file goes on past
    // its recorded size tells it apart.
    change[files[3].id] = [&] { TestSupport::writeFile(pathOf("longer"), bytes + "more"); };
    change[files[4].id] = [&] { TestSupport::writeFile(pathOf("shorter"), bytes.left(bytes.size() - 1)); };
    // Opening a pipe for reading normally blocks until a writer appears, so a comparison that
    // simply reopened this path would hang the test. The old file goes first because mkfifo fails
    // on an existing name.
    change[files[5].id] = [&] {
        QFile::remove(pathOf("pipe"));
        ASSERT_EQ(mkfifo(QFile::encodeName(pathOf("pipe")).constData(), 0600), 0);
    };
    change[files[6].id] = [&] { QFile::remove(pathOf("gone")); };
    std::mutex lock;

    Analyzer::fingerprintSameSizes(files, pool, [&](const QUuid& id) {
        // Callbacks may overlap on pool threads. The lock keeps the lookup in the shared hash and
        // the edit itself to one thread at a time.
        const std::lock_guard guard(lock);
        if (change.contains(id))
            change[id]();
    });
    EXPECT_EQ(files[0].findings().sha256, content(bytes));
    EXPECT_EQ(files[1].findings().sha256, content(bytes));
    for (size_t i = 2; i < files.size(); ++i)
        EXPECT_FALSE(files[i].findings().sha256) << files[i].url.toString().toStdString();
}

TEST_F(FingerprintsTest, MoreCopiesThanCanBeOpenedAtOnceAreStillSortedByTheirBytes)
{
    // 41 files of one size and the same ends, in three contents, interleaved so
    // that every turn of comparison holds all three.
    const QByteArray a = pattern(140000, 'm');
    // In a file of 140000 bytes the quick print skips indexes 65536 to 74463. The changes at 70000
    // and 70001 both fall there, so all 41 files start out in one group.
    QByteArray b = a;
    b[70000] = 'B';
    QByteArray lone = a;
    lone[70001] = 'L';
    std::vector<DariVado> files;
    for (int i = 0; i < 40; ++i)
        files.push_back(file(QStringLiteral("f%1.bin").arg(i), i % 2 ? b : a));
    files.push_back(file(QStringLiteral("lone.bin"), lone));

    Analyzer::fingerprintSameSizes(files, pool);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(files[i].findings().sha256, content(i % 2 ? b : a)) << i;
    EXPECT_FALSE(files[40].findings().sha256);
}

TEST_F(FingerprintsTest, NoDigestWhenTheFileCannotBeReadThrough)
{
    // This file opens, but reading its first bytes fails: a print of the bytes
    // read so far (none) must not stand for it.
    EXPECT_FALSE(Analyzer::contentPrint(QStringLiteral("/proc/self/mem")));
}

// The distance is the number of set bits in the exclusive or of both values: 1010 against 0110
// gives 1100, hence 2.
TEST(FingerprintDistance, CountsDifferingBits)
{
    EXPECT_EQ(Analyzer::distance(0x1234, 0x1234), 0);
    EXPECT_EQ(Analyzer::distance(0, ~quint64(0)), 64);
    EXPECT_EQ(Analyzer::distance(0b1010, 0b0110), 2);
}

} // namespace
