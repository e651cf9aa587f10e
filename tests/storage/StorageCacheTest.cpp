/*
 * Checks that a storage count survives the trip through a JSON file on disk, and that a damaged
 * file reads back as nothing. One constant UTC noon stamps the caches, so the freshness window and
 * the written date text can be compared exactly. The file tests save or write in a temporary
 * folder, load again, and compare either the whole value or just whether one came back.
 */
#include "storage/StorageCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

// The one segment has no bytes, so a round trip shows whether an absent size stays absent instead
// of turning into 0.
StorageCache sample()
{
    StoragePlace mac {QStringLiteral("mac"), StoragePlace::Kind::mac, QStringLiteral("This Mac"), QStringLiteral("Disk"),
        1'000, 600,
        {StorageSegment {QStringLiteral("documents"), QStringLiteral("Documents"), std::nullopt,
            QStringLiteral("/home/a/Documents"), 1, false, std::nullopt}},
        std::nullopt, false};
    return StorageCache {noon, mac, {}, true};
}

void writeText(const QString& path, const QByteArray& text)
{
    // The file is flushed and closed when `file` goes out of scope, so a load right after the call
    // sees the whole text. A failed assertion leaves this helper, not the test that called it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(StorageCache, FreshForJustUnderFourHoursAndNeverWhenStampedLater)
{
    const StorageCache cache {noon, std::nullopt, {}};
    EXPECT_TRUE(cache.isFresh(noon));
    EXPECT_TRUE(cache.isFresh(noon.addSecs(14'399)));
    EXPECT_FALSE(cache.isFresh(noon.addSecs(14'400)));
    EXPECT_FALSE(cache.isFresh(noon.addSecs(-1)));
}

TEST(StorageCache, SavesIntoAFolderItMakesAndReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("support/deeper/storage.json"));
    ASSERT_TRUE(sample().save(path));
    const auto read = StorageCache::load(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, sample());
    EXPECT_FALSE(read->mac->segments[0].bytes) << "not readable stays not readable";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains(R"("updated":"2026-03-01T12:00:00Z")"));
    // The names hold spaces of their own, as in "This Mac", so it is the colon followed by a space
    // that gives indented output away.
    EXPECT_FALSE(text.contains(' ') && text.contains(": ")) << "compact";

    // Saved over the first file: a `mac` left behind from sample() would show in the last check.
    const StorageCache noMac {noon, std::nullopt, {}};
    ASSERT_TRUE(noMac.save(path));
    ASSERT_TRUE(StorageCache::load(path));
    EXPECT_FALSE(StorageCache::load(path)->mac);
}

TEST(StorageCache, DamagedFilesAreUnreadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("storage.json"));
    const QByteArray good = R"({"updated":"2026-03-01T12:00:00Z","others":[]})";
    writeText(path, good);
    ASSERT_TRUE(StorageCache::load(path));
    EXPECT_TRUE(StorageCache::load(path)->others.empty());

    // The date has to be whole seconds with a literal Z; even +00:00, the same moment, is refused.
    // The truncated text ends after 30 bytes, inside the date. The deep nesting is balanced, and
    // must come back as unreadable without using up the stack.
    const std::vector<std::pair<const char*, QByteArray>> cases {
        {"truncated", good.left(30)},
        {"fractional seconds", R"({"updated":"2026-03-01T12:00:00.5Z","others":[]})"},
        {"an offset", R"({"updated":"2026-03-01T12:00:00+00:00","others":[]})"},
        {"no seconds", R"({"updated":"2026-03-01T12:00Z","others":[]})"},
        {"no such day", R"({"updated":"2026-02-30T12:00:00Z","others":[]})"},
        {"a number for the date", R"({"updated":1700000000,"others":[]})"},
        {"no others", R"({"updated":"2026-03-01T12:00:00Z"})"},
        {"others of the wrong kind", R"({"updated":"2026-03-01T12:00:00Z","others":{}})"},
        {"a place of an unknown kind",
            R"({"updated":"2026-03-01T12:00:00Z","others":[{"id":"x","kind":"moon","name":"x","used":1,"segments":[],"unlimited":false}]})"},
        {"mac without unlimited", R"({"updated":"2026-03-01T12:00:00Z","others":[],"mac":{"id":"mac","kind":"mac","name":"x","used":1,"segments":[]}})"},
        {"an array", "[]"},
        {"nested too deep", QByteArray(100'000, '[') + QByteArray(100'000, ']')},
    };
    for (const auto& [what, text] : cases) {
        writeText(path, text);
        EXPECT_FALSE(StorageCache::load(path)) << what;
    }
    EXPECT_FALSE(StorageCache::load(dir.filePath(QStringLiteral("missing.json"))));
    writeText(path, R"({"updated":"2026-03-01T12:00:00Z","others":[{"id":"volume:\/media\/x","kind":"volume","name":"x","used":1,"segments":[],"unlimited":false}]})");
    ASSERT_TRUE(StorageCache::load(path)) << "escaped slashes read as any JSON reader reads them";
    EXPECT_EQ(StorageCache::load(path)->others[0].id, QStringLiteral("volume:/media/x"));
}

TEST(StorageCache, AFolderThatCannotBeWrittenKeepsTheCountInMemoryOnly)
{
    QTemporaryDir dir;
    // A plain file stands where a folder is needed, so the save fails even for the superuser, whom
    // missing write rights would not stop.
    writeText(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(sample().save(dir.filePath(QStringLiteral("file/storage.json"))));
}
