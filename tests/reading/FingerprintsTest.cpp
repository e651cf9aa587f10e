#include "reading/Analyzer.h"

#include "common/TestSupport.h"
#include "platform/Xxh3.h"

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

QString xxh(const QByteArray& bytes)
{
    Xxh3 hasher;
    hasher.add(bytes.constData(), bytes.size());
    return hasher.hex();
}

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
        EXPECT_EQ(Analyzer::sha256(record.url), sha(bytes)) << c.size;
    }
    EXPECT_FALSE(Analyzer::quickPrint(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(Analyzer::sha256(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(FingerprintsTest, OnlyFilesWithTheSameContentsGetADigest)
{
    const QByteArray same = pattern(200000, 'x');
    QByteArray headDiffers = same;
    headDiffers[10] = '!';
    // Same size and same ends, different in the middle: one quick print, no digest.
    QByteArray middle = pattern(300000, 'm');
    QByteArray otherMiddle = middle;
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
    DariVado cloud = file(QStringLiteral("cloud.bin"), pattern(12345, 'z'));
    cloud.isCloudOnly = true;
    files.push_back(cloud);
    files.push_back(file(QStringLiteral("empty1"), {}));
    files.push_back(file(QStringLiteral("empty2"), {}));

    EXPECT_EQ(Analyzer::sameSizeCount(files), 9);
    std::atomic<int> calls {0};
    Analyzer::fingerprintSameSizes(files, pool, [&](const QUuid&) { ++calls; });
    EXPECT_EQ(calls.load(), 9);

    EXPECT_EQ(files[0].sha256, sha(same));
    EXPECT_EQ(files[1].sha256, sha(same));
    EXPECT_EQ(files[7].sha256, Analyzer::quickPrint(files[7].url));
    EXPECT_EQ(files[8].sha256, files[7].sha256);
    for (size_t i : {2, 3, 4, 5, 6, 9, 10, 11, 12})
        EXPECT_FALSE(files[i].sha256) << i;
}

TEST_F(FingerprintsTest, KnownDigestOrUnreadableMemberForcesFullHashing)
{
    const QByteArray x = pattern(5000, 'x');
    const QByteArray y = pattern(5000, 'y');
    const QByteArray big = pattern(200000, 'B');
    QByteArray bigOther = big;
    bigOther[100000] = '!';
    std::vector<DariVado> files {file(QStringLiteral("x.bin"), x), file(QStringLiteral("y.bin"), y), file(QStringLiteral("x2.bin"), x),
                                 file(QStringLiteral("big1.bin"), big), file(QStringLiteral("big2.bin"), bigOther),
                                 file(QStringLiteral("big3.bin"), big)};
    // Digests from the cache, taken the way this run takes them.
    files[2].sha256 = Analyzer::quickPrint(files[2].url);
    files[5].sha256 = sha(big);
    DariVado gone = file(QStringLiteral("gone.bin"), x);
    QFile::remove(gone.url);
    files.push_back(gone);

    Analyzer::fingerprintSameSizes(files, pool);
    EXPECT_EQ(files[0].sha256, files[2].sha256);
    EXPECT_EQ(files[1].sha256, Analyzer::quickPrint(files[1].url));
    EXPECT_NE(files[1].sha256, files[0].sha256);
    EXPECT_EQ(files[3].sha256, sha(big));
    EXPECT_EQ(files[4].sha256, sha(bigOther));
    EXPECT_FALSE(files[6].sha256);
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
