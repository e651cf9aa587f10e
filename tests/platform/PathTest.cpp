/*
 * Cleaning and comparing are checked on path text alone, while resolving is checked against real
 * folders and links on disk. Names must survive decoding and encoding byte for byte, since a Linux
 * file name need not be valid UTF-8. The last test covers private folders, where asking for a
 * fresh one empties a real folder but refuses a link.
 */
#include "platform/Path.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Path, CleansAsWrittenWithoutLookingAtLinks)
{
    const struct {
        const char* given;
        const char* clean;
    } cases[] = {
        {"/a/b/../c/./d/", "/a/c/d"}, {"//a//b", "/a/b"}, {"/..", "/"}, {"/a/..", "/"}, {"a/../../b", "../b"},
        {"./", "."}, {"/", "/"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Path::clean(QString::fromUtf8(c.given)), QString::fromUtf8(c.clean)) << c.given;
}

TEST(Path, BelowComparesWholeComponents)
{
    EXPECT_TRUE(Path::isBelow(QStringLiteral("/a/b"), QStringLiteral("/a/b")));
    EXPECT_TRUE(Path::isBelow(QStringLiteral("/a/b/c"), QStringLiteral("/a/b/")));
    // As plain strings "/a/bc" does start with "/a/b", so a bare prefix test would wrongly accept
    // it.
    EXPECT_FALSE(Path::isBelow(QStringLiteral("/a/bc"), QStringLiteral("/a/b")));
    EXPECT_FALSE(Path::isBelow(QStringLiteral("/A/b"), QStringLiteral("/a")));
}

TEST(Path, ResolvesLinksThenAppendsWhatDoesNotExistYet)
{
    QTemporaryDir temp;
    // The temporary folder may itself lie behind a link, so the expected path is made canonical
    // before comparing.
    const QString real = QDir(temp.path()).canonicalPath() + QStringLiteral("/real");
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/inner")));
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(temp.path() + QStringLiteral("/link")).constData()), 0);
    EXPECT_EQ(Path::resolved(temp.path() + QStringLiteral("/link/inner/new/file.txt")), real + QStringLiteral("/inner/new/file.txt"));
    // ".." after a link climbs from where the link leads, as the kernel does.
    EXPECT_EQ(Path::resolved(temp.path() + QStringLiteral("/link/inner/..")), real);
}

TEST(Path, NamesKeepTheirExactBytes)
{
    // The second name holds bytes that are never valid in UTF-8, the third ends inside a
    // three-byte character.
    for (const QByteArray& bytes : {QByteArray("caf\xc3\xa9 \xf0\x9f\x93\x84.pdf"), QByteArray("bad \xff\xfe end"), QByteArray("cut \xe2\x82")})
        EXPECT_EQ(Path::encode(Path::decode(bytes)), bytes);
}

TEST(PrivateFolder, AFreshFolderThatIsALinkIsRefusedAndItsTargetKept)
{
    const auto base = PrivateFolder::base();
    ASSERT_TRUE(base);
    QTemporaryDir victim;
    ASSERT_TRUE(QFile(victim.filePath("keep.txt")).open(QIODevice::WriteOnly));
    // The process id keeps test runs at the same time from sharing a name under the common base.
    const QString name = QStringLiteral("linked-%1").arg(::getpid());
    const QString link = *base + QLatin1Char('/') + name;
    ASSERT_EQ(::symlink(QFile::encodeName(victim.path()).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(PrivateFolder::make(name, true));
    EXPECT_TRUE(QFile::exists(victim.filePath("keep.txt")));
    ::unlink(QFile::encodeName(link).constData());

    // A real folder of ours is emptied and made again, private.
    const auto fresh = PrivateFolder::make(name, true);
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(QFile(*fresh + QStringLiteral("/old.txt")).open(QIODevice::WriteOnly));
    EXPECT_EQ(PrivateFolder::make(name, true), fresh);
    EXPECT_FALSE(QFile::exists(*fresh + QStringLiteral("/old.txt")));
    QDir(*fresh).removeRecursively();
}
