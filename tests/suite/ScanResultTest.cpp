/*
 * Follows a scan result from file records to JSON on disk, and tests the reading step that
 * supplies the records. Fixture makes records, a plan and duplicate groups that refer to each
 * other by id; build joins them and encode turns the result into bytes, which are compared with a
 * golden file or parsed again. The write test uses a real temporary folder to check permissions
 * and the removal of old files. The reading tests put a fake analyser in a global through
 * AnalyserScope and count its calls from several threads.
 */
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "reading/AnalysisCache.h"
#include "reading/PlaceNamer.h"
#include "run/WorkPools.h"
#include "suite/ScanReading.h"
#include "suite/ScanResult.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

using ScanLink::Request;

const QString root = QStringLiteral("/home/sam/Scans");

// The record is marked as analysed and gets its text, dates and place from the caller, so no file
// is read for it.
DariVado record(const QString& name, DariVado::Kind kind, qint64 size)
{
    DariVado file(root + "/" + name, kind, size, std::nullopt, std::nullopt);
    file.analysed = true;
    return file;
}

// An offset in the text is kept, so "+02:00" gives a time two hours ahead of UTC, not one
// converted to it.
QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs); }

// A folder's worth of records, a plan and copies that touch every rule of the file.
struct Fixture {
    std::vector<DariVado> files;
    VizeVuzi plan;
    std::vector<DuplicateGroup> groups;
    std::vector<Scanner::Skipped> skipped {{root + "/.hidden", Scanner::Skip::hidden}, {root + "/Work", Scanner::Skip::folder}};

    Fixture()
    {
        // The capitals in the extension must survive the rename: the plan holds "Acme Invoice
        // 2291" and the result reads "Acme Invoice 2291.PDF".
        DariVado invoice = record("invoice.PDF", DariVado::Kind::pdf, 48213);
        invoice.modified = utc("2025-03-04T09:15:30.750+02:00");
        invoice.editFindings().text = "  \n Invoice 2291 from Acme / paid \n";
        invoice.editFindings().source = QStringLiteral("https://shop.example/orders?id=7");
        DariVado beach = record("IMG_0001.jpg", DariVado::Kind::photo, 2048000);
        beach.editFindings().photoDate = utc("2024-07-21T18:02:03Z");
        beach.editFindings().place = DariVado::Place {QStringLiteral("Barcelona"), QStringLiteral("Spain"), QStringLiteral("ES")};
        DariVado copy = record("IMG_0001 copy.jpg", DariVado::Kind::photo, 2048000);
        // Without a city the place is just the country, with no stray comma.
        copy.editFindings().place = DariVado::Place {std::nullopt, QStringLiteral("Spain"), QStringLiteral("ES")};
        DariVado bare = record("README", DariVado::Kind::other, 0);
        // 3999 letters, a family emoji and a letter with its mark: the cut ends after the emoji.
        DariVado long1 = record("long.txt", DariVado::Kind::text, 9000);
        // The family emoji is one character to a reader but eight UTF-16 units. A cut by units
        // would fall inside it.
        long1.editFindings().text = QString(3999, 'a') + QStringLiteral("👩‍👩‍👧") + QStringLiteral("بَ");
        // Exactly 4000 characters once the spaces around are gone.
        DariVado long2 = record("exact.txt", DariVado::Kind::text, 9000);
        // The last letter and its mark are one character in two units, so this text has 4001 units
        // but 4000 characters and must not be cut.
        long2.editFindings().text = QStringLiteral(" \n") + QString(3999, 'b') + QStringLiteral("بَ") + QStringLiteral("\n ");
        DariVado look1 = record("cat.png", DariVado::Kind::image, 100);
        DariVado look2 = record("cat-small.png", DariVado::Kind::image, 50);
        DariVado partly = record("stuck.mov", DariVado::Kind::video, 70);
        partly.readPartly = true;
        partly.isCloudOnly = true;
        // The tests address these records by position, so new ones belong at the end. They are
        // copied here, and later changes to the locals would not reach the list.
        files = {invoice, beach, copy, bare, long1, long2, look1, look2, partly};

        Bucket invoices(QStringLiteral("Invoices"), {invoice.id}, QStringLiteral("doc"), 0, QString());
        // The base lies under the scanned root, so the suggested folder shows the path from there:
        // "Work › Invoices".
        invoices.base = root + "/Work";
        Bucket trips(QStringLiteral("Trips"), {beach.id, copy.id}, QStringLiteral("photo"), 0, QString());
        // The photo is already in Trips. The first bucket that holds a file gives its suggested
        // folder.
        Bucket again(QStringLiteral("Later"), {beach.id}, QStringLiteral("photo"), 0, QString());
        plan.buckets = {invoices, trips, again};
        plan.newNames.insert(invoice.id, QStringLiteral("Acme Invoice 2291"));
        plan.newNames.insert(bare.id, QStringLiteral("README")); // its own name: nothing to suggest
        groups.emplace_back(DuplicateGroup::Kind::exact, std::vector<QUuid> {beach.id, copy.id}, beach.id);
        // The third member and the keeper are ids of no file. The group must still list its two
        // real paths, with an empty "keep" and neither file marked as kept.
        groups.emplace_back(DuplicateGroup::Kind::lookAlike, std::vector<QUuid> {look1.id, look2.id, QUuid::createUuid()},
            QUuid::createUuid());
    }
};

// The golden file, or writes it when VARNOK_UPDATE_GOLDEN is set.
void expectGolden(const QByteArray& bytes, const QString& name)
{
    const QString path = TestSupport::fixture("scans/" + name);
    // In update mode the file is written and then read back, so the comparison passes. Any changes
    // have to be looked at in the golden file itself.
    if (qEnvironmentVariableIsSet("VARNOK_UPDATE_GOLDEN"))
        TestSupport::writeFile(path, bytes);
    EXPECT_EQ(bytes, TestSupport::readFile(path)) << name.toStdString();
}

void setAge(const QString& path, int minutes)
{
    // Sets both the access and the modification time, in seconds: 59 minutes means 3540 seconds
    // ago. utime follows links, so a link's own age has to be set another way.
    const time_t when = time(nullptr) - minutes * 60;
    const utimbuf times {when, when};
    utime(QFile::encodeName(path).constData(), &times);
}

mode_t modeOf(const QString& path)
{
    // Starts zeroed, so a path that cannot be read gives mode 0 and fails the comparison. lstat
    // looks at a link itself, not at its target.
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// The analyser replaced for one test; the real one comes back after.
struct AnalyserScope {
    // The four globals are saved here before the constructor body changes them.
    std::function<DariVado(const DariVado&)> old = ScanLink::analyser;
    double oldLimit = ScanLink::stallLimit;
    bool oldSmart = ScanLink::smartNames;
    bool oldPlaces = ScanLink::namePlaces;
    explicit AnalyserScope(std::function<DariVado(const DariVado&)> analyser)
    {
        // The stall limit is left alone. A test may set it afterwards, and the destructor still
        // restores it.
        ScanLink::analyser = std::move(analyser);
        ScanLink::smartNames = false;
        ScanLink::namePlaces = false;
    }
    ~AnalyserScope()
    {
        ScanLink::analyser = old;
        ScanLink::stallLimit = oldLimit;
        ScanLink::smartNames = oldSmart;
        ScanLink::namePlaces = oldPlaces;
    }
};

} // namespace

TEST(ScanResult, TheFileReadsAsTheGoldenOne)
{
    const Fixture fixture;
    // A fixed time with its own offset and milliseconds keeps the output the same on each run. The
    // fixture also contains random ids, so the golden bytes can match only if ids stay out of the
    // file.
    const QDateTime finished = utc("2026-12-17T15:03:11.600+01:00");
    const ScanLink::ScanResult result = ScanLink::build(fixture.files, fixture.plan, fixture.groups, fixture.skipped,
        Request {root, "varnok-mestra", false}, false, finished);
    expectGolden(ScanLink::encode(result), "result.json");

    // No files at all, but the skipped list is still passed, so the shape of an empty result is
    // pinned too.
    const ScanLink::ScanResult withSubfolders = ScanLink::build({}, {}, {}, fixture.skipped,
        Request {root, "varnok-mestra", true}, true, finished);
    expectGolden(ScanLink::encode(withSubfolders), "empty-with-subfolders.json");
}

TEST(ScanResult, EveryFileRecordFollowsTheRules)
{
    const Fixture fixture;
    const auto result = ScanLink::build(fixture.files, fixture.plan, fixture.groups, fixture.skipped,
        Request {root, "varnok-mestra", false}, false, QDateTime::currentDateTimeUtc());
    // Parses the encoded bytes rather than looking at the struct, so the key names and value types
    // are checked as a reader would get them.
    const nlohmann::json json = nlohmann::json::parse(ScanLink::encode(result).toStdString());
    const auto& files = json["files"];
    EXPECT_EQ(files[0]["suggestedName"], "Acme Invoice 2291.PDF");
    EXPECT_EQ(files[0]["suggestedFolder"], "Work › Invoices");
    EXPECT_EQ(files[0]["text"], "Invoice 2291 from Acme / paid");
    EXPECT_EQ(files[1]["place"], "Barcelona, Spain");
    EXPECT_EQ(files[1]["suggestedFolder"], "Trips");
    EXPECT_EQ(files[2]["place"], "Spain");
    // README has no text, place, date or group, so only the nine fixed keys remain. Optional
    // values are left out, not written as null or empty.
    EXPECT_EQ(files[3].size(), 9u) << files[3].dump();
    EXPECT_FALSE(files[3].contains("suggestedName"));
    EXPECT_EQ(files[4]["textCut"], true);
    // The text ends with the emoji intact, and the letter after it is dropped as character 4001.
    EXPECT_TRUE(QString::fromStdString(files[4]["text"].get<std::string>()).endsWith(QStringLiteral("a👩‍👩‍👧")));
    EXPECT_EQ(files[5]["textCut"], false);
    EXPECT_TRUE(QString::fromStdString(files[5]["text"].get<std::string>()).endsWith(QStringLiteral("bبَ")));
    // One keeper per group, groups counted from 1.
    EXPECT_EQ(files[1]["duplicateGroup"], 1);
    EXPECT_EQ(files[1]["keepInGroup"], true);
    EXPECT_EQ(files[2]["keepInGroup"], false);
    // The second group has the number 2 in the file records but index 1 in the duplicates list.
    EXPECT_EQ(files[6]["duplicateGroup"], 2);
    EXPECT_EQ(files[7]["keepInGroup"], false);
    EXPECT_EQ(json["duplicates"][1]["keep"], "");
    EXPECT_EQ(json["duplicates"][1]["paths"].size(), 2u);
    EXPECT_EQ(json["skipped"].size(), 2u);
}

TEST(ScanResult, StrangeNamesStayValidJson)
{
    // The name holds a control character, half of a surrogate pair, a quote and a backslash. The
    // half pair has no UTF-8 form, so it cannot be written out as it stands.
    DariVado odd(root + "/bell\x07" + QChar(0xDC80) + QStringLiteral("\"quote\\.txt"), DariVado::Kind::text, 1,
        std::nullopt, std::nullopt);
    const auto result = ScanLink::build({odd}, {}, {}, {}, Request {root, "varnok-mestra", false}, false,
        QDateTime::currentDateTimeUtc());
    const QByteArray bytes = ScanLink::encode(result);
    EXPECT_TRUE(bytes.contains("\\u0007"));
    EXPECT_FALSE(bytes.endsWith('\n'));
    EXPECT_TRUE(nlohmann::json::accept(bytes.toStdString()));
}

TEST(ScanResult, TheResultsFolderIsPrivateAndOldFilesGo)
{
    QTemporaryDir base;
    const QString folder = base.path() + "/Varnok Dossa Scans";
    QDir().mkpath(folder);
    // Starts readable by others, so the 0700 found later shows that write tightens a folder that
    // already exists.
    chmod(QFile::encodeName(folder).constData(), 0755);
    TestSupport::writeFile(folder + "/scan-recent.json", "{}");
    TestSupport::writeFile(folder + "/scan-old.json", "{}");
    QFile::link("/nonexistent-target", folder + "/old-link");
    // The two ages sit on either side of one hour: at 59 minutes a file stays, at 61 it goes.
    setAge(folder + "/scan-recent.json", 59);
    setAge(folder + "/scan-old.json", 61);
    // Two hours old, set with AT_SYMLINK_NOFOLLOW because the link's target does not exist. The
    // link is therefore judged by its own age.
    const timespec old[2] {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(folder + "/old-link").constData(), old, AT_SYMLINK_NOFOLLOW);

    const ScanLink::Written written = ScanLink::write(ScanLink::ScanResult {}, folder, QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(written.outcome) << written.outcome.failure.toStdString();
    EXPECT_TRUE(QFileInfo(written.file).fileName().startsWith("scan-"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(written.file), 0600u);
    EXPECT_TRUE(QFileInfo::exists(folder + "/scan-recent.json"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/scan-old.json"));
    // QFileInfo::exists follows links and would be false for this one even if it were still there,
    // so the test asks about the link itself.
    EXPECT_FALSE(QFileInfo(folder + "/old-link").isSymLink());
    EXPECT_EQ(TestSupport::readFile(written.file), ScanLink::encode(ScanLink::ScanResult {}));

    // A results folder that is a link, even to a private folder, is refused.
    const QString linked = base.path() + "/linked";
    QFile::link(folder, linked);
    EXPECT_FALSE(ScanLink::write(ScanLink::ScanResult {}, linked, QDateTime::currentDateTimeUtc()).outcome);
}

TEST(ScanReading, FilesComeBackInTheirOrderAndAStallMarksTheRest)
{
    QSemaphore stuck;
    // Atomic because the analyser runs on several pool threads at once.
    std::atomic<int> calls = 0;
    AnalyserScope scope([&](const DariVado& file) {
        ++calls;
        DariVado read = file;
        read.analysed = true;
        read.editFindings().text = file.name();
        // Sizes 0 to 4 sleep 50 down to 30 milliseconds, so the first file tends to finish last
        // and results gathered by finish time would come out reversed. "never.txt" holds its
        // thread until the test releases it.
        if (file.name() == "never.txt")
            stuck.acquire();
        else
            QThread::msleep(5 * (10 - file.size)); // the later files finish first
        return read;
    });
    // Five threads let all five files start together, which the reversed finish order depends on.
    QThreadPool readers;
    readers.setMaxThreadCount(5);
    // An empty list returns at once and the analyser is not called.
    EXPECT_TRUE(ScanLink::analyse({}, readers).empty());
    EXPECT_EQ(calls, 0);

    std::vector<DariVado> five;
    for (int index = 0; index < 5; ++index)
        five.push_back(record(QString("%1.txt").arg(index), DariVado::Kind::text, index));
    const std::vector<DariVado> read = ScanLink::analyse(five, readers);
    ASSERT_EQ(read.size(), 5u);
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(read[index].findings().text, QString("%1.txt").arg(index));

    // Well above the longest sleep of 50 milliseconds, so only the stuck file should reach it.
    ScanLink::stallLimit = 0.2;
    std::vector<DariVado> withStuck = five;
    withStuck.insert(withStuck.begin() + 2, record("never.txt", DariVado::Kind::text, 1));
    const std::vector<DariVado> partly = ScanLink::analyse(withStuck, readers);
    ASSERT_EQ(partly.size(), 6u);
    // The stalled file keeps its place in the list, marked both as analysed and as only partly
    // read, with no text. The others, before and after it, come back whole.
    EXPECT_TRUE(partly[2].readPartly);
    EXPECT_TRUE(partly[2].analysed);
    EXPECT_TRUE(partly[2].findings().text.isEmpty());
    for (size_t index : {0, 1, 3, 4, 5})
        EXPECT_FALSE(partly[index].readPartly) << index;
    // The stuck reader is still waiting on a local semaphore. It must be let go and finished
    // before the locals are destroyed, or the pool would wait for it forever.
    stuck.release();
    readers.waitForDone();
}

TEST(ScanReading, ASecondScanOfAnUnchangedFolderReadsNothing)
{
    QTemporaryDir support;
    QTemporaryDir scanned;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        TestSupport::writeFile(scanned.path() + "/" + name, QByteArray("words of ") + name);
    // One file sits one level down and another two levels down, to show how deep a scan with
    // subfolders goes.
    QDir().mkpath(scanned.path() + "/Sub/Deeper");
    TestSupport::writeFile(scanned.path() + "/Sub/inner.txt", "inside");
    TestSupport::writeFile(scanned.path() + "/Sub/Deeper/deep.txt", "too deep");
    std::atomic<int> calls = 0;
    AnalyserScope scope([&](const DariVado& file) {
        ++calls;
        DariVado read = file;
        read.analysed = true;
        read.editFindings().text = QStringLiteral("read ") + file.name();
        return read;
    });
    // The pools, the readings and the folder are shared by the three scans below. The kept
    // readings are what lets the second scan skip the analyser.
    WorkPools pools;
    const SupportFolder folder {support.path(), false};
    AnalysisCache readings(folder);
    PlaceNamer places(folder);
    const ScanLink::Tools tools {pools, readings, places, folder};

    const ScanLink::ScanResult first = ScanLink::read(Request {scanned.path(), "varnok-mestra", false}, tools);
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(first.files.size(), 3u);
    EXPECT_EQ(first.files[0].text, "read a.txt");
    // Without subfolders, "Sub" is reported as one skipped entry, and what is inside it is not
    // listed.
    EXPECT_EQ(first.skipped.size(), 1u);

    const ScanLink::ScanResult second = ScanLink::read(Request {scanned.path(), "varnok-mestra", false}, tools);
    // The count is still 3, yet the texts are there, so they came from the stored readings.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(second.files[2].text, "read c.txt");

    const ScanLink::ScanResult deeper = ScanLink::read(Request {scanned.path(), "varnok-mestra", true}, tools);
    QStringList names;
    for (const auto& file : deeper.files)
        names << file.name;
    // Subfolders means one level: "Sub/inner.txt" is included, while "Sub/Deeper/deep.txt" is not,
    // and the skipped list stays empty all the same.
    EXPECT_EQ(names, (QStringList {"a.txt", "b.txt", "c.txt", "inner.txt"}));
    EXPECT_TRUE(deeper.skipped.empty());
    // The pools were declared first and would be destroyed last, so they are shut down while the
    // readings and places still exist.
    pools.shutdown();
}
