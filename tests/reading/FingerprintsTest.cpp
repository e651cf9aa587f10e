#include "reading/Analyzer.h"

#include "common/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class FingerprintsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QThreadPool pool;

    DariVado file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return DariVado(path, DariVado::kindOf(path), bytes.size(), std::nullopt, std::nullopt);
    }

    static QByteArray pattern(int size, char seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char(seed + i * 31 + i / 251);
        return bytes;
    }
};

QString sha(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

TEST_F(FingerprintsTest, QuickPrintCoversSizeHeadAndTailOnlyAboveTwoSpans)
{
    struct Case {
        int size;
        bool tailCounts;
    };
    for (const Case c : {Case {1000, false}, Case {65537, false}, Case {131072, false}, Case {131073, true}, Case {400000, true}}) {
        const QByteArray bytes = pattern(c.size, 'a');
        const DariVado record = file(QStringLiteral("q.bin"), bytes);
        QByteArray expected = QByteArray::number(c.size) + bytes.left(65536);
        if (c.tailCounts)
            expected += bytes.right(65536);
        EXPECT_EQ(Analyzer::quickPrint(record.url), sha(expected)) << c.size;
        EXPECT_EQ(Analyzer::sha256(record.url), sha(bytes)) << c.size;
    }
    EXPECT_FALSE(Analyzer::quickPrint(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(Analyzer::sha256(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(FingerprintsTest, OnlySharedQuickPrintsAreHashedInFull)
{
    const QByteArray same = pattern(200000, 'x');
    QByteArray headDiffers = same;
    headDiffers[10] = '!';
    // Same first 64 KiB and same size, but different in the middle: one quick print, two digests.
    QByteArray a = pattern(100000, 'm');
    QByteArray b = a;
    b[90000] = '?';
    std::vector<DariVado> files {
        file(QStringLiteral("one.bin"), same), file(QStringLiteral("two.bin"), same), file(QStringLiteral("three.bin"), headDiffers),
        file(QStringLiteral("a.bin"), a), file(QStringLiteral("b.bin"), b), file(QStringLiteral("alone.bin"), pattern(12345, 'z')),
    };
    DariVado cloud = file(QStringLiteral("cloud.bin"), pattern(12345, 'z'));
    cloud.isCloudOnly = true;
    files.push_back(cloud);
    files.push_back(file(QStringLiteral("empty1"), {}));
    files.push_back(file(QStringLiteral("empty2"), {}));

    EXPECT_EQ(Analyzer::sameSizeCount(files), 5);
    std::atomic<int> calls {0};
    Analyzer::fingerprintSameSizes(files, pool, [&](const QUuid&) { ++calls; });
    EXPECT_EQ(calls.load(), 5);

    EXPECT_EQ(files[0].sha256, sha(same));
    EXPECT_EQ(files[1].sha256, sha(same));
    EXPECT_FALSE(files[2].sha256);
    EXPECT_EQ(files[3].sha256, sha(a));
    EXPECT_EQ(files[4].sha256, sha(b));
    for (size_t i = 5; i < files.size(); ++i)
        EXPECT_FALSE(files[i].sha256) << i;
}

TEST_F(FingerprintsTest, KnownDigestOrUnreadableMemberForcesFullHashing)
{
    const QByteArray x = pattern(5000, 'x');
    const QByteArray y = pattern(5000, 'y');
    std::vector<DariVado> files {file(QStringLiteral("x.bin"), x), file(QStringLiteral("y.bin"), y), file(QStringLiteral("x2.bin"), x)};
    files[2].sha256 = sha(x); // from the cache
    DariVado gone = file(QStringLiteral("gone.bin"), x);
    QFile::remove(gone.url);
    files.push_back(gone);

    Analyzer::fingerprintSameSizes(files, pool);
    EXPECT_EQ(files[0].sha256, sha(x));
    EXPECT_EQ(files[1].sha256, sha(y));
    EXPECT_FALSE(files[3].sha256);
}

TEST_F(FingerprintsTest, NoDigestWhenTheFileCannotBeReadThrough)
{
    // This file opens, but reading its first bytes fails: a digest of the bytes
    // read so far (none) must not stand for it.
    EXPECT_FALSE(Analyzer::sha256(QStringLiteral("/proc/self/mem")));
}

TEST(FingerprintDistance, CountsDifferingBits)
{
    EXPECT_EQ(Analyzer::distance(0x1234, 0x1234), 0);
    EXPECT_EQ(Analyzer::distance(0, ~quint64(0)), 64);
    EXPECT_EQ(Analyzer::distance(0b1010, 0b0110), 2);
}

} // namespace
