/*
 * Results of file readings are kept in a JSON file under a key of path, size and modification
 * second, and these tests follow them out and back. Remembering puts a record in memory and starts
 * a delayed save on the given pool, while calling save writes at once. Recalling answers from
 * memory or, in a cache that has not loaded yet, from the file. A fake clock decides when the
 * delayed save is due, but the write itself runs on a pool thread in real time.
 */
#include "reading/AnalysisCache.h"

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "platform/ImageClassifier.h"
#include "reading/Analyzer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>

namespace {

class AnalysisCacheTest : public ::testing::Test {
protected:
    QTemporaryDir support;
    QTemporaryDir folder;
    FakeClock clock;
    QThreadPool saving;
    std::unique_ptr<AnalysisCache> cache;

    // The fake clock goes in before the cache is built, so that no wait of the cache is ever timed
    // by the real one.
    void SetUp() override
    {
        Clock::replace(&clock);
        cache = std::make_unique<AnalysisCache>(SupportFolder {support.path(), false});
    }
    // The order matters: pool jobs finish while the cache still exists, and the cache goes before
    // the fake clock it was timed by is taken out.
    void TearDown() override
    {
        saving.waitForDone();
        cache.reset();
        Clock::replace(nullptr);
    }

    QString cacheFile() const { return support.filePath(QStringLiteral("read-files.json")); }

    // Writes a real file whose eight bytes match the size given to the record. The time is fixed
    // and not read from the disk; its 999 ms show that the key drops fractions, as 1700000000999
    // becomes 1700000000.
    DariVado readFile(const QString& name, DariVado::Kind kind)
    {
        const QString path = folder.filePath(name);
        TestSupport::writeFile(path, "contents");
        DariVado file(path, kind, 8, std::nullopt, QDateTime::fromMSecsSinceEpoch(1700000000999, Qt::UTC));
        file.analysed = true;
        return file;
    }

    // Exceptions are turned off for parsing, so a missing or broken file gives a discarded value
    // and fails the checks that follow instead of throwing.
    nlohmann::json stored() const
    {
        return nlohmann::json::parse(TestSupport::readFile(cacheFile()).toStdString(), nullptr, false);
    }
};

TEST_F(AnalysisCacheTest, EveryFieldSurvivesTheFileExactly)
{
    DariVado file = readFile(QStringLiteral("IMG_1.png"), DariVado::Kind::screenshot);
    file.editFindings().photoDate = QDateTime::fromMSecsSinceEpoch(978307210500, Qt::UTC); // 10.5 s after 2001-01-01
    file.editFindings().latitude = 48.8584;
    file.editFindings().longitude = -2.2945;
    // The city is left out on purpose: the entry must then have no such key at all, not one
    // holding null.
    file.editFindings().place = DariVado::Place {std::nullopt, QStringLiteral("France"), QStringLiteral("FR")};
    file.editFindings().cameraMake = QStringLiteral("Canon");
    file.editFindings().labels = {QStringLiteral("beach"), QStringLiteral("sea")};
    file.editFindings().text = QStringLiteral("Hello\nمرحبا");
    file.editFindings().screenshotGroup = DariVado::ScreenshotGroup::website;
    file.editFindings().sha256 = QString(64, QLatin1Char('a'));
    file.editFindings().dHash = 0xFEDCBA9876543211ULL; // above 2^63: a double would lose the last bits
    file.editFindings().source = QStringLiteral("https://example.org/a.png");
    // The length is given because these bytes begin with a zero, at which a plain C string would
    // end.
    file.editFindings().faces = {DariVado::Face {{0.1, 0.2, 0.3, 0.4}, QByteArray("\x00\x00\x80\x3f", 4)}};
    file.editFindings().look = QByteArray("\x01\x02\x03\x04", 4);
    cache->remember(file, saving);
    ASSERT_TRUE(cache->save());

    const nlohmann::json json = stored();
    const nlohmann::json& entry = json[AnalysisCache::key(file).toStdString()];
    EXPECT_EQ(entry["dHash"].get<std::uint64_t>(), 0xFEDCBA9876543211ULL);
    EXPECT_DOUBLE_EQ(entry["photoDate"].get<double>(), 10.5);
    EXPECT_EQ(entry["reader"], AnalysisCache::reader);
    EXPECT_EQ(entry["kind"], "screenshot");
    EXPECT_FALSE(entry["place"].contains("city"));
    EXPECT_EQ(AnalysisCache::key(file), file.url + QStringLiteral("|8|1700000000"));

    // This calls the cache's own reset, which makes it forget what it holds and load the file
    // again. With a dot in place of the arrow it would destroy the object.
    cache->reset(); // the next run
    // Same path, size and time but a plain image without findings, as a folder listing would give
    // it. The kind is no part of the key, so the lookup succeeds and the stored screenshot kind
    // replaces this one.
    DariVado listed(file.url, DariVado::Kind::image, 8, std::nullopt, file.modified);
    const std::optional<DariVado> back = cache->recall(listed);
    ASSERT_TRUE(back);
    // The answer takes the id of the record that was asked about, so the caller can match the two.
    EXPECT_EQ(back->id, listed.id);
    EXPECT_TRUE(back->analysed);
    EXPECT_EQ(back->kind, file.kind);
    EXPECT_EQ(back->findings().photoDate, file.findings().photoDate);
    EXPECT_EQ(back->findings().latitude, file.findings().latitude);
    EXPECT_EQ(back->findings().longitude, file.findings().longitude);
    EXPECT_EQ(back->findings().place, file.findings().place);
    EXPECT_EQ(back->findings().cameraMake, file.findings().cameraMake);
    EXPECT_EQ(back->findings().labels, file.findings().labels);
    EXPECT_EQ(back->findings().text, file.findings().text);
    EXPECT_EQ(back->findings().screenshotGroup, file.findings().screenshotGroup);
    EXPECT_EQ(back->findings().sha256, file.findings().sha256);
    EXPECT_EQ(back->findings().dHash, file.findings().dHash);
    EXPECT_EQ(back->findings().source, file.findings().source);
    EXPECT_EQ(back->findings().faces, file.findings().faces);
    EXPECT_EQ(back->findings().look, file.findings().look);
}

TEST_F(AnalysisCacheTest, AChangedFileOrAnUnfinishedReadingIsNotAnswered)
{
    DariVado file = readFile(QStringLiteral("notes.txt"), DariVado::Kind::text);
    cache->remember(file, saving);
    EXPECT_TRUE(cache->recall(file));

    DariVado grown = file;
    grown.size = 9;
    DariVado touched = file;
    // One second is the smallest change the key can show, as it holds whole seconds.
    touched.modified = file.modified->addSecs(1);
    EXPECT_FALSE(cache->recall(grown));
    EXPECT_FALSE(cache->recall(touched));

    DariVado partly = readFile(QStringLiteral("partly.txt"), DariVado::Kind::text);
    // The file was only partly read, so storing it would make the incomplete findings stand for
    // the whole file on later runs.
    partly.readPartly = true;
    DariVado unread = readFile(QStringLiteral("unread.txt"), DariVado::Kind::text);
    unread.analysed = false;
    cache->remember(partly, saving);
    cache->remember(unread, saving);
    EXPECT_FALSE(cache->recall(partly));
    EXPECT_FALSE(cache->recall(unread));

    // Without a modification time the key ends in 0, so such a file is told apart by path and size
    // alone.
    DariVado undated(file.url, file.kind, 8, std::nullopt, std::nullopt);
    EXPECT_TRUE(AnalysisCache::key(undated).endsWith(QStringLiteral("|8|0")));
}

TEST_F(AnalysisCacheTest, OlderReadingsOfMediaAreReadAgainAndDamagedEntriesSkipped)
{
    const DariVado photo = readFile(QStringLiteral("a.jpg"), DariVado::Kind::photo);
    const DariVado pdf = readFile(QStringLiteral("b.pdf"), DariVado::Kind::pdf);
    const DariVado video = readFile(QStringLiteral("c.mp4"), DariVado::Kind::video);
    const DariVado broken = readFile(QStringLiteral("d.txt"), DariVado::Kind::text);
    nlohmann::json json = nlohmann::json::object();
    json[AnalysisCache::key(photo).toStdString()] = {{"kind", "photo"}, {"labels", nlohmann::json::array()}, {"text", ""}, {"reader", 1}};
    const std::string oldDigest(64, 'a');
    // This entry has no reader number and no faces, and its source is null. It must still be
    // recalled, with the gaps read as absent or empty.
    json[AnalysisCache::key(pdf).toStdString()] = {{"kind", "pdf"}, {"labels", {"x"}}, {"text", "old"}, {"source", nullptr}, {"sha256", oldDigest}};
    json[AnalysisCache::key(video).toStdString()] = {
        {"kind", "video"}, {"labels", nlohmann::json::array()}, {"text", "v"}, {"reader", 2}, {"sha256", oldDigest}};
    // No kind goes by this name, so the entry cannot be turned into a record and counts as
    // damaged.
    json[AnalysisCache::key(broken).toStdString()] = {{"kind", "nonsense"}, {"labels", nlohmann::json::array()}, {"text", ""}};
    // SetUp built the cache before this file existed, so the entries below can be found only
    // because loading waits for the first use.
    TestSupport::writeFile(cacheFile(), QByteArray::fromStdString(json.dump()));

    EXPECT_FALSE(cache->recall(photo));
    const std::optional<DariVado> oldPdf = cache->recall(pdf);
    ASSERT_TRUE(oldPdf);
    EXPECT_EQ(oldPdf->findings().text, QStringLiteral("old"));
    EXPECT_FALSE(oldPdf->findings().source);
    EXPECT_TRUE(oldPdf->findings().faces.empty());
    const std::optional<DariVado> cachedVideo = cache->recall(video);
    ASSERT_TRUE(cachedVideo);
    EXPECT_EQ(cachedVideo->kind, DariVado::Kind::video);
    // Digests of older readings were made another way: both are taken again.
    EXPECT_FALSE(oldPdf->findings().sha256);
    EXPECT_FALSE(cachedVideo->findings().sha256);
    EXPECT_FALSE(cache->recall(broken));
    // The damaged entry is dropped at the next save, never without a copy.
    const QByteArray before = TestSupport::readFile(cacheFile());
    // Remembering gives the cache something new to write. The bytes were taken just before, so the
    // copy can be compared with the file as it was before the save replaced it.
    cache->remember(photo, saving);
    (void)cache->save();
    EXPECT_EQ(TestSupport::readFile(cacheFile() + QStringLiteral(".damaged")), before);
}

// A big folder's texts are kept once: the cache shares the record's text and
// cuts it only where it writes or recalls it.
TEST_F(AnalysisCacheTest, TextIsKeptOnceAndCutToWholeCharacters)
{
    DariVado file = readFile(QStringLiteral("long.txt"), DariVado::Kind::text);
    const QString accented = QStringLiteral("e\u0301"); // one character, two code units
    // 3000 repeats make 6000 code units. The limit counts characters, so the cut text has twice
    // textLimit units, and cutting by units would keep only half of it.
    file.editFindings().text = accented.repeated(3000);
    const QString cut = accented.repeated(AnalysisCache::textLimit);
    cache->remember(file, saving);
    EXPECT_FALSE(file.findings().text.isDetached()) << "the cache made a copy of its own";
    ASSERT_TRUE(cache->save());
    EXPECT_EQ(QString::fromStdString(stored()[AnalysisCache::key(file).toStdString()]["text"].get<std::string>()), cut);
    // The caller's record keeps its full text; the cut applies to the stored and recalled copies.
    EXPECT_EQ(file.findings().text.toString().size(), 6000);
    EXPECT_EQ(cache->recall(file)->findings().text, cut);
    // A second cache on the same folder has nothing in memory, so this answer comes from the file.
    EXPECT_EQ(AnalysisCache(SupportFolder {support.path(), false}).recall(file)->findings().text, cut);
}

TEST_F(AnalysisCacheTest, ABurstOfRemembersIsWrittenOnceItPauses)
{
    DariVado first = readFile(QStringLiteral("1.txt"), DariVado::Kind::text);
    DariVado second = readFile(QStringLiteral("2.txt"), DariVado::Kind::text);
    cache->remember(first, saving);
    // The save is due 2000 ms after the last remember. The second one comes at 1500, so at 3000
    // only 1500 have passed and nothing is written; the last 500 bring the clock to 3500 and start
    // the save.
    clock.advance(1500);
    cache->remember(second, saving); // restarts the wait
    EXPECT_EQ(clock.pending(), 1);   // one timer however many files a reading remembers
    clock.advance(1500);
    // A real pause, so that a save started too early on the pool would have time to show up as a
    // file.
    QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(cacheFile()));
    clock.advance(500);
    // The write happens on a pool thread that the fake clock does not drive, so the test polls for
    // up to 5 seconds. It parses the file as soon as it appears, and so relies on the file
    // appearing whole.
    for (int i = 0; i < 500 && !QFile::exists(cacheFile()); ++i)
        QThread::msleep(10);
    const nlohmann::json json = stored();
    EXPECT_TRUE(json.contains(AnalysisCache::key(first).toStdString()));
    EXPECT_TRUE(json.contains(AnalysisCache::key(second).toStdString()));
    EXPECT_EQ(clock.pending(), 0);
}

TEST_F(AnalysisCacheTest, AFailedSaveSaysWhyAndKeepsWhatIsRemembered)
{
    const DariVado file = readFile(QStringLiteral("kept.txt"), DariVado::Kind::text);
    // A support folder that cannot be made: its parent is a file.
    TestSupport::writeFile(support.filePath(QStringLiteral("blocker")), "x");
    AnalysisCache blocked(SupportFolder {support.filePath(QStringLiteral("blocker/inside")), false});
    blocked.remember(file, saving);
    const Outcome outcome = blocked.save();
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(outcome.failure.contains(QStringLiteral("blocker/inside"))) << outcome.failure.toStdString();
    EXPECT_TRUE(blocked.recall(file));

    ASSERT_TRUE(QFile::remove(support.filePath(QStringLiteral("blocker"))));
    // Nothing new was remembered since the failure, yet this save must write the entry: a failed
    // save may not mark it as written.
    ASSERT_TRUE(blocked.save());
    const QByteArray written = TestSupport::readFile(support.filePath(QStringLiteral("blocker/inside/read-files.json")));
    EXPECT_TRUE(written.contains(AnalysisCache::key(file).toUtf8()));
    // This cache is local and ends with the test, before TearDown waits, so its pool jobs must be
    // finished here.
    saving.waitForDone();
}

// A save on a full disk fails with its reason and leaves the cache file it
// would replace whole.
TEST_F(AnalysisCacheTest, ASaveOnAFullDiskFailsAndKeepsTheOldFileWhole)
{
    // Mounting a small file system needs rights that not every machine gives, so the test is
    // skipped where it fails.
    const TestSupport::SmallDisk small(support.filePath(QStringLiteral("small")));
    if (!small.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    AnalysisCache onSmall(SupportFolder {support.filePath(QStringLiteral("small")), false});
    const DariVado first = readFile(QStringLiteral("first.txt"), DariVado::Kind::text);
    onSmall.remember(first, saving);
    // The first save has to succeed, otherwise there would be no older file to protect when the
    // disk is full.
    ASSERT_TRUE(onSmall.save());
    const QString path = support.filePath(QStringLiteral("small/read-files.json"));
    const QByteArray kept = TestSupport::readFile(path);
    small.fillUp();

    onSmall.remember(readFile(QStringLiteral("second.txt"), DariVado::Kind::text), saving);
    const Outcome outcome = onSmall.save();
    EXPECT_FALSE(outcome);
    EXPECT_FALSE(outcome.failure.isEmpty());
    EXPECT_EQ(TestSupport::readFile(path), kept) << "a cut copy replaced the cache file";
    saving.waitForDone();
}

TEST_F(AnalysisCacheTest, AboveTheLimitEntriesOfVanishedFilesAreDropped)
{
    const DariVado kept = readFile(QStringLiteral("kept.txt"), DariVado::Kind::text);
    nlohmann::json json = nlohmann::json::object();
    const nlohmann::json entry = {{"kind", "text"}, {"labels", nlohmann::json::array()}, {"text", ""}};
    // These fill the cache exactly to its limit with paths that do not exist. The entry for the
    // real file below takes it one over, which is what sets off the clearing.
    for (int i = 0; i < AnalysisCache::maxEntries; ++i)
        json[(folder.filePath(QStringLiteral("gone-%1.txt").arg(i)) + QStringLiteral("|1|2")).toStdString()] = entry;
    json[(kept.url + QStringLiteral("|1|2")).toStdString()] = entry; // stale size and time, but the file exists
    TestSupport::writeFile(cacheFile(), QByteArray::fromStdString(json.dump()));

    // No remember comes first, so save itself must load the file and clear it. An entry stays if
    // its path exists, even when its size and time no longer match; the test for stale keys is
    // left to recall.
    ASSERT_TRUE(cache->save());
    const nlohmann::json after = stored();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.contains((kept.url + QStringLiteral("|1|2")).toStdString()));
}

// The main window's road for each listed file: the cache first, reading only
// for what it cannot answer.
int openFolder(AnalysisCache& cache, const QStringList& paths, QThreadPool& saving)
{
    int reads = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Size and time are taken fresh from the disk, so a file changed since the last opening
        // gets another key, misses the cache and is counted as a read.
        const DariVado listed(path, DariVado::kindOf(path), info.size(), std::nullopt, info.lastModified().toUTC());
        if (cache.recall(listed))
            continue;
        ++reads;
        cache.remember(Analyzer::analyse(listed), saving);
    }
    return reads;
}

// Gives the same single label for every picture and counts its calls, so the labels are known in
// advance and a repeated reading shows up in the count.
class CountingClassifier : public ImageClassifier {
public:
    std::optional<std::vector<Classification>> classify(const QImage&) override
    {
        ++calls;
        return std::vector<Classification> {{QStringLiteral("beach"), 0.9}};
    }
    int calls = 0;
};

TEST_F(AnalysisCacheTest, ASecondOpeningReadsNothingAndAChangedFileIsReadAgain)
{
    CountingClassifier classifier;
    ImageClassifier::replace(&classifier);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QStringList paths {folder.filePath(QStringLiteral("beach.jpg")), folder.filePath(QStringLiteral("notes.txt")),
                             folder.filePath(QStringLiteral("list.csv"))};
    ASSERT_TRUE(picture.save(paths[0]));
    TestSupport::writeFile(paths[1], "Meeting notes");
    TestSupport::writeFile(paths[2], "a,b\n1,2\n");

    EXPECT_EQ(openFolder(*cache, paths, saving), 3);
    // The number of calls for one picture is left open; what matters is that it is above zero now
    // and does not grow at the second opening.
    const int picturesRead = classifier.calls;
    EXPECT_GT(picturesRead, 0);
    ASSERT_TRUE(cache->save());

    cache->reset(); // the next run loads the file
    EXPECT_EQ(openFolder(*cache, paths, saving), 0);
    EXPECT_EQ(classifier.calls, picturesRead);
    // The record is built anew from the disk, so the label can only have come from the cache.
    EXPECT_EQ(cache->recall(DariVado(paths[0], DariVado::Kind::image, QFileInfo(paths[0]).size(), std::nullopt,
                                             QFileInfo(paths[0]).lastModified().toUTC()))
                  ->findings().labels,
              QStringList {QStringLiteral("beach")});

    // The new text is longer, 22 bytes against 13, so the key changes even if both writes fall
    // within the same second.
    TestSupport::writeFile(paths[1], "Meeting notes, changed");
    EXPECT_EQ(openFolder(*cache, paths, saving), 1);
    // The classifier lives on this test's stack, so it is taken out of its global place before the
    // test returns.
    ImageClassifier::replace(nullptr);
}

} // namespace
