/*
 * Checks how a TidyRun opens a folder: listing, reading on pool threads, planning, and what it
 * remembers for the next opening. The fixture's reader counts its calls and can be held at a
 * semaphore, so a test can stop the reading at a chosen file and look at the run in the middle.
 * Results come back through the event loop, which is why the tests wait by turning it, and a fake
 * clock takes the place of real waiting where timing decides. Later tests edit a plan directly and
 * compare the counts the run reports with a fresh walk over that plan.
 */
#include "planning/Remembered.h"
#include "run/TidyRun.h"

#include "common/FaceFixtures.h"
#include "common/TestSupport.h"
#include "core/L.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "platform/FaceDetector.h"
#include "platform/SpeechRecognizer.h"
#include "reading/Analyzer.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Turns the event loop until `done` holds (results come back queued from the pools).
using TestSupport::waitFor;

// ASSERT macros need a function that returns nothing. This wrapper lets helpers with a return
// value, such as the one that fills a folder, use the check; a failure ends the wrapper and not
// its caller.
void write(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(TestSupport::writeFile(path, bytes)); }

// Half a second of a tone, 16 kHz mono 16-bit PCM in a WAV file.
QByteArray tone()
{
    // Half a second gives 8,000 samples of two bytes, so the data part is 16,000 bytes, the RIFF
    // size field is 16,036 and the whole file is 16,044.
    constexpr int rate = 16000, count = rate / 2;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // QDataStream writes big-endian unless told otherwise, while the numbers in a WAV file are
    // little-endian. The tags go through writeRawData because it adds no length in front of them.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + count * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(count * 2);
    for (int i = 0; i < count; ++i)
        out << qint16(8000.0 * std::sin(2 * M_PI * 440.0 * i / rate));
    return wav;
}

// Compares the beginning of a line, so callers can leave out the part that varies, such as counts
// or folder names.
bool said(const TidyRun& run, const QString& start)
{
    for (const TidyRun::Line& line : run.lines())
        if (line.text.startsWith(start))
            return true;
    return false;
}

class TidyRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        run = std::make_unique<TidyRun>(pools, remembered, support());
        // A quick stand-in reader: what the listing knew, marked read. Counts calls per name.
        run->analyse = [this](const DariVado& file) {
            // The reader is called on pool threads, hence the atomic counter. The blocked name is
            // a plain string without a lock, so set it before an opening and change it again once
            // the reading pool is idle.
            calls.fetch_add(1);
            if (!blockedName.isEmpty() && file.url.toString().endsWith(blockedName))
                gate.acquire();
            DariVado read = file;
            read.analysed = true;
            return read;
        };
        run->namePlace = [](double, double) { return std::nullopt; };
    }
    void TearDown() override
    {
        // A reading thread may still be held at the gate when a test ends early. Without these
        // permits, shutting down the pools could wait for it for ever.
        gate.release(100);
        run.reset();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }
    QString folderWith(int files, const QString& name = QStringLiteral("Messy"))
    {
        const QString folder = dir.path() + QLatin1Char('/') + name;
        // Makes the folder even when no files are asked for. The padding grows with the number, so
        // no two of these files have the same size: numbers 9 and 10 give 15 and 17 bytes.
        QDir().mkpath(folder);
        for (int i = 0; i < files; ++i)
            write(folder + QStringLiteral("/note %1.%2").arg(i).arg(i % 2 ? QStringLiteral("zip") : QStringLiteral("txt")),
                QByteArray("note ") + QByteArray::number(i) + QByteArray(i, 'x'));
        return folder;
    }
    // The ready phase alone proves nothing here, because the run may still be ready from the
    // folder before, or from the same folder opened earlier. The wait therefore also asks for a
    // higher generation than the one noted before the call.
    bool openAndSettle(const QString& folder)
    {
        const quint64 before = run->generation();
        return run->open(folder) == TidyRun::OpenResult::listing && waitFor([this, folder, before] {
            return run->generation() > before && run->folder() == folder && run->phase() == TidyRun::Phase::ready;
        });
    }

    // The run's own support folder, apart from the folders it opens.
    QTemporaryDir supportDir;
    SupportFolder support() const { return {supportDir.path(), false}; }
    QTemporaryDir dir;
    Defaults defaults;
    WorkPools pools;
    Remembered remembered;
    std::unique_ptr<TidyRun> run;
    std::atomic<int> calls {0};
    QString blockedName;
    QSemaphore gate;
};

} // namespace

TEST_F(TidyRunTest, OpeningGoesThroughReadingAndPlanningToReadyAndReopeningReadsNothing)
{
    const QString folder = folderWith(3);
    // The hidden file is not among the three files; it is the one that the second line reports as
    // left alone.
    write(folder + QStringLiteral("/.hidden"), "x");
    std::vector<TidyRun::Phase> phases;
    QObject::connect(run.get(), &TidyRun::phaseChanged, [&phases](TidyRun::Phase phase) { phases.push_back(phase); });

    ASSERT_TRUE(openAndSettle(folder));
    EXPECT_EQ(phases, (std::vector {TidyRun::Phase::reading, TidyRun::Phase::planning, TidyRun::Phase::ready}));
    EXPECT_EQ(run->readCount(), 3);
    EXPECT_EQ(calls.load(), 3);
    ASSERT_GE(run->lines().size(), 3u);
    EXPECT_EQ(run->lines()[0].text, QStringLiteral("Looking in Messy: 3 files"));
    EXPECT_EQ(run->lines()[1].text, QStringLiteral("Leaving 1 alone: folders, apps, code projects and cloud files"));
    EXPECT_TRUE(said(*run, QStringLiteral("Reading every file on this Mac. Nothing is uploaded.")));
    EXPECT_FALSE(said(*run, QStringLiteral("Remembered")));
    EXPECT_TRUE(said(*run, QStringLiteral("Suggested ")));
    const quint64 first = run->generation();
    const QUuid firstID = run->items().front().id;

    ASSERT_TRUE(openAndSettle(folder));
    EXPECT_EQ(calls.load(), 3) << "files read in this process are not read again";
    EXPECT_GT(run->generation(), first);
    EXPECT_EQ(run->items().front().id, firstID) << "a remembered file keeps its id";
    EXPECT_TRUE(said(*run, QStringLiteral("Remembered every file from last time, so there's nothing new to read")));

    // A changed file is read again; the rest are remembered.
    write(folder + QStringLiteral("/note 0.txt"), "a longer note than before");
    ASSERT_TRUE(openAndSettle(folder));
    // Three calls from the first opening, none from the second and one for the changed note.
    EXPECT_EQ(calls.load(), 4);
    EXPECT_TRUE(said(*run, QStringLiteral("Remembered 2 files from last time. Reading the 1 new ones.")));
}

TEST_F(TidyRunTest, AnEmptyFolderIsReadyAtOnce)
{
    const QString folder = folderWith(0, QStringLiteral("Empty"));
    std::vector<TidyRun::Phase> phases;
    QObject::connect(run.get(), &TidyRun::phaseChanged, [&phases](TidyRun::Phase phase) { phases.push_back(phase); });
    ASSERT_TRUE(openAndSettle(folder));
    EXPECT_EQ(phases, (std::vector {TidyRun::Phase::ready, TidyRun::Phase::planning, TidyRun::Phase::ready}))
        << "an empty listing is ready at once; the plan of nothing follows";
    EXPECT_EQ(run->lines().front().text, QStringLiteral("Looking in Empty: 0 files"));
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(TidyRunTest, ProtectedMissingAndBusyOpeningsChangeNothing)
{
    QStringList toasts;
    QObject::connect(run.get(), &TidyRun::refused, [&toasts](const QString& text) { toasts << text; });
    const QString code = folderWith(1, QStringLiteral("Tool"));
    write(code + QStringLiteral("/package.json"), "{}");
    write(code + QStringLiteral("/.git/HEAD"), "ref: main");

    EXPECT_EQ(run->open(code), TidyRun::OpenResult::refused);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(TestSupport::seen(toasts[0]), QStringLiteral("Tool is a system or code folder, so it's left alone."));
    // A path that does not exist and a path that leads to a file give the same answer. Like the
    // refusal before them, they leave the run empty and its generation at 0.
    EXPECT_EQ(run->open(dir.path() + QStringLiteral("/nothing here")), TidyRun::OpenResult::missing);
    EXPECT_EQ(run->open(code + QStringLiteral("/package.json")), TidyRun::OpenResult::missing);
    EXPECT_EQ(run->phase(), TidyRun::Phase::empty);
    EXPECT_EQ(run->generation(), 0u);

    // While files move, neither another folder nor home may replace the run.
    const QString folder = folderWith(2);
    ASSERT_TRUE(openAndSettle(folder));
    // Sets the phase by hand in place of a real sort; the guards being tested go by the phase.
    run->setPhase(TidyRun::Phase::sorting);
    const quint64 generation = run->generation();
    EXPECT_EQ(run->open(folderWith(1, QStringLiteral("Other"))), TidyRun::OpenResult::refused);
    EXPECT_FALSE(run->goHome());
    // Lets anything the two calls may have queued arrive before the state is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(run->generation(), generation);
    EXPECT_EQ(run->folder(), folder);
    // One message came from the code folder. The calls after it add just one more between them.
    EXPECT_EQ(toasts.size(), 2);
}

TEST_F(TidyRunTest, ResultsOfALeftRunNeverReachTheNewOne)
{
    const QString first = folderWith(4, QStringLiteral("First"));
    const QString second = folderWith(2, QStringLiteral("Second"));
    // The folder is part of the blocked name because both folders hold a note 0.txt, and the
    // second one must be read to the end.
    blockedName = QStringLiteral("First/note 0.txt");
    ASSERT_EQ(run->open(first), TidyRun::OpenResult::listing);
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::reading; }));
    ASSERT_TRUE(openAndSettle(second));
    gate.release(); // the first folder's stalled reading arrives late
    // First the pool finishes, so the late result has been handed over; then one round of events
    // gives it the chance to arrive. Had it been counted, the read count would be 3 and not 2.
    pools.pool(WorkPools::Pool::reading).waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(run->folder(), second);
    EXPECT_EQ(run->items().size(), 2u);
    EXPECT_EQ(run->readCount(), 2);
    for (const DariVado& file : run->items())
        EXPECT_TRUE(file.url.toString().startsWith(second));
}

TEST_F(TidyRunTest, TheWorkingLineMovesOnEverySeventhResultAndTheLast)
{
    // Files are let through one at a time, so each result arrives on its own.
    run->analyse = [this](const DariVado& file) {
        gate.acquire();
        DariVado read = file;
        read.analysed = true;
        return read;
    };
    std::vector<QString> working;
    std::vector<double> progress;
    QObject::connect(run.get(), &TidyRun::working, [&working](const QString& text) { working.push_back(text); });
    QObject::connect(run.get(), &TidyRun::progressChanged, [&progress](double value) { progress.push_back(value); });
    ASSERT_EQ(run->open(folderWith(20)), TidyRun::OpenResult::listing);
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::reading; }));
    for (int read = 1; read <= 20; ++read) {
        gate.release();
        // Waiting for each count before the next release keeps two results from arriving together,
        // which could skip a step of the working line.
        ASSERT_TRUE(waitFor([this, read] { return run->readCount() == read; })) << read;
    }
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
    const std::vector<QString> expected {QStringLiteral("Reading"), QStringLiteral("Reading 7 of 20"), QStringLiteral("Reading 14 of 20"),
        QStringLiteral("Reading 20 of 20")};
    ASSERT_GE(working.size(), expected.size());
    // With 20 files the line moves at 7, at 14 and at the last one, after a first text without
    // numbers. Further working texts may follow once the reading is over, so just the first four
    // are compared.
    EXPECT_EQ(std::vector(working.begin(), working.begin() + 4), expected);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(TidyRunTest, AStalledReaderSaysSoGoesOnAndTheFileIsReadAgainNextTime)
{
    FakeClock clock;
    // The clock is replaced before the new run is made, so the run works with the fake time from
    // its start. The new run has none of the hooks set up by the fixture, so they are given again.
    Clock::replace(&clock);
    run = std::make_unique<TidyRun>(pools, remembered, support());
    run->analyse = [this](const DariVado& file) {
        calls.fetch_add(1);
        if (!blockedName.isEmpty() && file.url.toString().endsWith(blockedName))
            gate.acquire();
        DariVado read = file;
        read.analysed = true;
        return read;
    };
    run->namePlace = [](double, double) { return std::nullopt; };
    const QString folder = folderWith(3);
    blockedName = QStringLiteral("note 2.txt");
    ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
    // Two of the three files are read; the third holds its thread, and from here on no further
    // result comes.
    ASSERT_TRUE(waitFor([this] { return run->readCount() == 2; }));

    clock.advance(5000);
    EXPECT_FALSE(said(*run, QStringLiteral("Getting the Mac's text reader ready")));
    clock.advance(5000); // 10 s without a result
    EXPECT_TRUE(said(*run, QStringLiteral("Getting the Mac's text reader ready. The first time can take a minute.")));
    clock.advance(20000); // 30 s: not yet more than 30
    EXPECT_EQ(run->phase(), TidyRun::Phase::reading);
    // The steps add up to 5, 10, 30 and now 35 seconds. The text reader line appears at 10, and
    // the run still waits at exactly 30.
    clock.advance(5000);
    EXPECT_TRUE(said(*run,
        QStringLiteral("Your Mac's picture reader is slow right now, so 1 file is planned from names and dates. It's read properly next time.")));
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
    // Points into the run's own list, so it is used up before the folder is opened again.
    const DariVado* partly = nullptr;
    for (const DariVado& file : run->items())
        if (file.url.toString().endsWith(blockedName))
            partly = &file;
    ASSERT_NE(partly, nullptr);
    EXPECT_TRUE(partly->readPartly);
    // A file planned from its name and date is kept neither in memory nor in the stored readings.
    // Otherwise the next opening would take the makeshift record for a real one and not read the
    // file.
    EXPECT_FALSE(run->memory().contains(TidyRun::memoryKey(*partly)));
    EXPECT_FALSE(run->readings().recall(*partly).has_value());

    // The late real reading is dropped; the next opening reads the file properly.
    gate.release();
    // The thread must be done before the blocked name is cleared, because the reader looks at that
    // string.
    pools.pool(WorkPools::Pool::reading).waitForDone();
    blockedName.clear();
    const int before = calls.load();
    ASSERT_TRUE(openAndSettle(folder));
    EXPECT_EQ(calls.load(), before + 1);
    EXPECT_TRUE(said(*run, QStringLiteral("Remembered 2 files from last time. Reading the 1 new ones.")));
}

// Once nobody waits for the files left (the watchdog went on without them, or
// the program quits), the reading threads finish the file in hand and read
// no other: reading on held the quit for many minutes on a big folder.
TEST_F(TidyRunTest, ReadingStopsAfterTheFilesInHandWhenNobodyWaitsForTheRest)
{
    for (const bool quitting : {false, true}) {
        FakeClock clock;
        Clock::replace(&clock);
        run = std::make_unique<TidyRun>(pools, remembered, support());
        // The count starts again for each pass, and each pass uses a folder of its own, so nothing
        // remembered from the first can spare the second its reading.
        calls = 0;
        run->analyse = [this](const DariVado& file) {
            calls.fetch_add(1);
            gate.acquire();
            DariVado read = file;
            read.analysed = true;
            return read;
        };
        run->namePlace = [](double, double) { return std::nullopt; };
        constexpr int files = 12;
        const QString folder = folderWith(files, quitting ? QStringLiteral("Quitting") : QStringLiteral("Stalled"));
        const int lanes = std::min(files, pools.pool(WorkPools::Pool::reading).maxThreadCount());
        // There must be more files than reading threads, or no file would be left whose reading
        // could be prevented.
        ASSERT_LT(lanes, files);
        ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
        ASSERT_TRUE(waitFor([this, lanes] { return calls.load() == lanes; })) << quitting;
        if (quitting) {
            run->stopReading();
        } else {
            // Seven steps of 5 seconds make 35, so the watchdog gives up on the files that are
            // held.
            for (int step = 0; step < 7; ++step)
                clock.advance(5000); // past 30 s without a result
            ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
        }
        // Enough permits for all twelve files. If the threads went on reading, the test would end
        // with too high a count and not hang.
        gate.release(files);
        pools.pool(WorkPools::Pool::reading).waitForDone();
        EXPECT_EQ(calls.load(), lanes) << quitting;
        // The run goes while its clock still exists, since the clock is local to this pass. The
        // permits left over are then taken back, so that the readers of the next pass are held
        // again.
        run.reset();
        gate.acquire(gate.available());
        Clock::replace(nullptr);
    }
}

// The speech model is some 100 MB: it goes once the last sound is heard, not
// when the whole folder is read, so it never sits beside the pictures after it.
TEST_F(TidyRunTest, TheSpeechModelGoesOnceTheLastSoundIsHeard)
{
    if (!SpeechRecognizer::isAvailable())
        GTEST_SKIP() << "the speech model is not installed";
    const QString folder = dir.path() + QStringLiteral("/Sounds");
    QDir().mkpath(folder);
    write(folder + QStringLiteral("/hum.wav"), tone());
    // Bigger than the sound, so read after it (smallest first).
    for (int i = 0; i < 3; ++i)
        write(folder + QStringLiteral("/notes %1.txt").arg(i), QByteArray(64 * 1024, 'n'));
    // Written on a reading thread and polled by the test, hence atomic.
    std::atomic<bool> heard = false;
    run->analyse = [&](const DariVado& file) {
        if (!Analyzer::listensTo(file)) {
            gate.acquire(); // the folder stays unread until the test has looked
            return file;
        }
        DariVado read = Analyzer::analyse(file);
        // Noted right after the sound is analysed, while the model should still be loaded. Without
        // this, the later check that it is gone would also pass if it had never been loaded.
        heard = SpeechRecognizer::holdsModel();
        return read;
    };
    ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
    ASSERT_TRUE(waitFor([&] { return heard.load(); }, 60000)) << "the sound was not heard with the model";
    EXPECT_TRUE(waitFor([] { return !SpeechRecognizer::holdsModel(); }, 10000));
    // The three notes are still held at the gate, so the folder cannot be finished. That shows the
    // model went after the sound and not at the end of the reading.
    EXPECT_NE(run->phase(), TidyRun::Phase::ready);
    gate.release(3);
    EXPECT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
}

// The face landmark model is some 80 MB: it goes once the folder is read, so
// the plan and the moves after the reading run without it.
TEST_F(TidyRunTest, TheFaceModelGoesOnceTheFolderIsRead)
{
    const QString folder = dir.path() + QStringLiteral("/Faces");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(FaceFixtures::portrait(2, 0), folder + QStringLiteral("/john.jpg")));
    std::atomic<bool> held = false;
    run->analyse = [&](const DariVado& file) {
        DariVado read = Analyzer::analyse(file);
        // Asked on the reading thread just after the picture is analysed. It proves that the model
        // was in use, so its absence after the ready phase means it was let go.
        held = FaceDetector::holdsModel();
        return read;
    };
    ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }, 60000));
    ASSERT_TRUE(held.load()) << "the face was not printed with the model";
    EXPECT_FALSE(FaceDetector::holdsModel());
}

TEST_F(TidyRunTest, AFirstLookComesOnlyForMoreThanElevenUnreadFiles)
{
    FakeClock clock;
    Clock::replace(&clock);
    // 1,200: a big folder's files reach the first look through the copy made a slice per turn.
    for (int files : {11, 12, 1200}) {
        run = std::make_unique<TidyRun>(pools, remembered, support());
        // Exactly one file matches, so the run stops one result short of the end: 10 of 11, 11 of
        // 12 or 1,199 of 1,200.
        blockedName = QStringLiteral("note 0.txt"); // keeps the run reading
        run->analyse = [this](const DariVado& file) {
            if (!blockedName.isEmpty() && file.url.toString().endsWith(blockedName))
                gate.acquire();
            DariVado read = file;
            read.analysed = true;
            return read;
        };
        const QString folder = folderWith(files, QStringLiteral("Look %1").arg(files));
        ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
        ASSERT_TRUE(waitFor([this, files] { return run->readCount() == files - 1; }));
        clock.advance(1200);
        // The result of the wait is ignored on purpose. For 11 files it is expected to run out, so
        // it is kept at 300 ms; the larger folders get up to 15 seconds for their first look.
        waitFor([this] { return !run->plan().buckets.empty(); }, files >= 12 ? 15000 : 300);
        EXPECT_EQ(said(*run, QStringLiteral("First look: ")), files >= 12) << files;
        EXPECT_EQ(run->plan().buckets.empty(), files == 11) << files;
        gate.release();
        // The next pass sets the blocked name and makes a new run, so the threads of this one have
        // to be finished.
        pools.pool(WorkPools::Pool::reading).waitForDone();
    }
}

TEST_F(TidyRunTest, ExactCopiesAreFingerprintedAndAnnouncedAfterReading)
{
    // A big folder's files are shared with the workers a slice per turn, and
    // thousands of prints (3,000 notes of one size, in pairs of copies) come
    // back into the records a slice per turn.
    struct Case {
        int others;
        bool sameSize;
    };
    for (const Case& each : {Case {0, false}, Case {1200, false}, Case {3000, true}}) {
        const int others = each.others;
        QString folder = dir.path() + QStringLiteral("/Copies %1").arg(others);
        if (each.sameSize) {
            QDir().mkpath(folder);
            for (int i = 0; i < others; ++i)
                write(folder + QStringLiteral("/note %1.txt").arg(i), QByteArray::number(100000 + i / 2));
        } else {
            // These notes all differ in size and stay below the 4,000 bytes of the smallest PDF,
            // so the two reports remain the one pair to compare.
            folder = folderWith(others, QStringLiteral("Copies %1").arg(others));
        }
        write(folder + QStringLiteral("/report.pdf"), QByteArray(5000, 'r'));
        write(folder + QStringLiteral("/report copy.pdf"), QByteArray(5000, 'r'));
        write(folder + QStringLiteral("/other.pdf"), QByteArray(4000, 'o'));
        ASSERT_TRUE(openAndSettle(folder)) << others;
        // With 3,000 notes of one size, 3,002 files are checked and 1,501 are extras: one from
        // each of the 1,500 pairs of notes and one report. In the other cases it is two files and
        // one extra.
        const int sameSize = each.sameSize ? 2 + others : 2;
        const int extras = each.sameSize ? 1 + others / 2 : 1;
        EXPECT_TRUE(said(*run, QStringLiteral("Checking ") + L::n(sameSize) + QStringLiteral(" files of the same size for exact copies"))) << others;
        EXPECT_TRUE(said(*run, QStringLiteral("Found ") + L::duplicates(extras) + QStringLiteral(" you may not need"))) << others;
        int hashed = 0;
        for (const DariVado& file : run->items())
            hashed += file.findings().sha256.has_value();
        // A file whose size no other file shares gets no fingerprint, so the number of hashes
        // equals the number of files checked.
        EXPECT_EQ(hashed, sameSize) << others;
        EXPECT_EQ(run->duplicateExtras(), extras) << others;
        // What the plan and the counts are made from is the files as they are now,
        // after the prints came in, and again after an opening that remembered them.
        for (int opening = 0; opening < 2; ++opening) {
            const std::vector<DariVado>& shared = run->presentFiles();
            ASSERT_EQ(shared.size(), run->items().size()) << others << opening;
            for (size_t i = 0; i < shared.size(); ++i) {
                EXPECT_EQ(shared[i].id, run->items()[i].id) << others << opening;
                EXPECT_EQ(shared[i].findings().sha256, run->items()[i].findings().sha256) << others << opening;
            }
            // The first pass looks at the files right after reading; opening the folder again here
            // makes the second pass look at remembered ones.
            if (opening == 0) {
                ASSERT_TRUE(openAndSettle(folder)) << others;
            }
        }
        EXPECT_EQ(run->duplicateExtras(), extras) << others;
    }
}

TEST_F(TidyRunTest, ADriveListingThatFailsLeavesTheRunOnScreenGoing)
{
    const QString folder = folderWith(2);
    const QString drive = dir.path() + QStringLiteral("/Drive");
    run->accountAt = [drive](const QString& path) -> std::optional<RemoteAccount> {
        // The slash keeps a neighbour such as Drive2 from counting as part of the drive. Other
        // paths get no account and are listed from the disk.
        if (path == drive || path.startsWith(drive + QLatin1Char('/')))
            return RemoteAccount {QStringLiteral("a"), CloudProvider::google, QStringLiteral("Google Drive")};
        return std::nullopt;
    };
    run->listDrive = [](const RemoteAccount&, const QString&, QString& failure) -> std::optional<Scanner::Result> {
        // The failure text goes back through the reference parameter, and the missing result marks
        // the listing as failed. The run passes the text on unchanged in its refusal.
        failure = QStringLiteral("The drive did not answer.");
        return std::nullopt;
    };
    QStringList toasts, notices;
    QObject::connect(run.get(), &TidyRun::refused, [&toasts](const QString& text) { toasts << text; });
    QObject::connect(run.get(), &TidyRun::notice, [&notices](const QString& text, const QString&) { notices << text; });
    blockedName = QStringLiteral("note 1.zip");
    ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::reading; }));

    // The opening is accepted at first, because the drive's answer comes later. Until then the
    // local folder stays on screen, its reading still held at one file.
    EXPECT_EQ(run->open(drive + QStringLiteral("/Work")), TidyRun::OpenResult::listing);
    ASSERT_TRUE(waitFor([&toasts] { return !toasts.isEmpty(); }));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(TestSupport::seen(notices[0]), QStringLiteral("Looking in Work on Google Drive…"));
    EXPECT_EQ(toasts.front(), QStringLiteral("The drive did not answer."));
    gate.release();
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; })) << "the folder on screen finishes its reading";
    EXPECT_EQ(run->folder(), folder);
}

TEST_F(TidyRunTest, PlanEditsKeepNamesSafeAndMovesInsideTheFolder)
{
    const QString folder = folderWith(3);
    ASSERT_TRUE(openAndSettle(folder));
    VizeVuzi plan;
    std::vector<QUuid> ids;
    for (const DariVado& file : run->items())
        ids.push_back(file.id);
    // A plan made by hand: two files in a folder inside the open one and the third in a folder
    // outside it. The last argument is the reason, which a rename replaces.
    plan.buckets.emplace_back(QStringLiteral("Notes"), std::vector<QUuid> {ids[0], ids[1]}, QStringLiteral("doc"), 0, QStringLiteral("Notes"));
    Bucket away(QStringLiteral("Away"), std::vector<QUuid> {ids[2]}, QStringLiteral("doc"), 1, QStringLiteral("Elsewhere"));
    away.base = dir.path() + QStringLiteral("/Outside"); // a base outside the open folder
    plan.buckets.push_back(away);
    run->show(plan);
    const QUuid notes = run->plan().buckets[0].id;

    // Folder names typed by the person go through the gate.
    EXPECT_FALSE(run->renameBucket(notes, QStringLiteral("  \t ")));
    EXPECT_FALSE(run->renameBucket(notes, QStringLiteral("Notes")));
    EXPECT_EQ(run->plan().buckets[0].reason, QStringLiteral("Notes"));
    // The control character is removed and the rest is kept, so the typed text becomes a name that
    // can be used.
    EXPECT_TRUE(run->renameBucket(notes, QStringLiteral("Old\u0007 notes")));
    EXPECT_EQ(run->plan().buckets[0].name, QStringLiteral("Old notes"));
    EXPECT_EQ(run->plan().buckets[0].reason, QStringLiteral("Renamed by you"));
    // A new file name that looks like a path is dropped, so no entry is stored for the file.
    run->setNewName(ids[0], QStringLiteral("../../etc"));
    EXPECT_FALSE(run->plan().newNames.contains(ids[0]));

    // Only pairs that stay inside the open folder reach the mover.
    const auto moves = run->movesInside();
    // Three files are planned, but the one whose folder has the outside base is left out.
    ASSERT_EQ(moves.size(), 2u);
    for (const auto& move : moves)
        EXPECT_TRUE(move.folder.startsWith(folder + QLatin1Char('/')));

    // Ticks and folder switches.
    EXPECT_EQ(run->includedCount(run->plan().buckets[0]), 2);
    EXPECT_TRUE(run->toggleItem(ids[0]));
    EXPECT_EQ(run->includedCount(run->plan().buckets[0]), 1);
    // The phase is set by hand; from here the plan counts as carried out, although nothing has
    // moved.
    run->setPhase(TidyRun::Phase::sorted);
    EXPECT_FALSE(run->toggleItem(ids[0])) << "single files stay as they are after a sort";
    EXPECT_TRUE(run->toggleBucket(notes)) << "folders switch in every phase";
    EXPECT_FALSE(run->plan().buckets[0].isEnabled);
}

TEST(TidyRunStatics, IncludedSubfoldersAndReaderWidth)
{
    // There is no fixture here, so the test puts in its own defaults and takes them out again
    // before the local object goes.
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    EXPECT_TRUE(TidyRun::includedSubfolders(QStringLiteral("/a")).isEmpty());
    // A stored value of the wrong kind reads as no subfolders, and the next write replaces it.
    defaults.set(QStringLiteral("includedSubfolders"), "not a dictionary");
    EXPECT_TRUE(TidyRun::includedSubfolders(QStringLiteral("/a")).isEmpty());
    TidyRun::setIncluded({QStringLiteral("/a/b")}, QStringLiteral("/a"));
    // An empty choice is stored too: the key for this folder exists afterwards, and the entry of
    // the other folder is untouched.
    TidyRun::setIncluded({}, QStringLiteral("/c"));
    EXPECT_EQ(TidyRun::includedSubfolders(QStringLiteral("/a")), QSet<QString> {QStringLiteral("/a/b")});
    EXPECT_TRUE(defaults.value(QStringLiteral("includedSubfolders")).contains("/c"));
    Defaults::replaceStandard(nullptr);

    // The width is half the number of cores, rounded down and kept between 2 and 4: 7 cores give
    // 3, 1 gives 2 and 64 gives 4.
    for (auto [cores, width] : std::vector<std::pair<int, int>> {{1, 2}, {3, 2}, {4, 2}, {6, 3}, {7, 3}, {8, 4}, {64, 4}})
        EXPECT_EQ(TidyRun::readerThreads(cores), width) << cores;

    DariVado file(QStringLiteral("/f/a.txt"), DariVado::Kind::text, 12, std::nullopt, std::nullopt);
    // The key joins path, size and time of change in seconds. A file without a time gets 0.0, and
    // 1,700,000,000,500 ms become 1700000000.5, so changes within the same second still differ.
    EXPECT_EQ(TidyRun::memoryKey(file), QStringLiteral("/f/a.txt|12|0.0"));
    file.modified = QDateTime::fromMSecsSinceEpoch(1700000000500, Qt::UTC);
    EXPECT_EQ(TidyRun::memoryKey(file), QStringLiteral("/f/a.txt|12|1700000000.5"));
}

TEST_F(TidyRunTest, ThePlanIsShownAndMadeReadyOnTurnsAfterItsNarration)
{
    // Each of these makes the window redraw: one loop turn holding two of them
    // would hold the window for both.
    int turn = 0;
    int narrated = -1;
    int shown = -1;
    int madeReady = -1;
    int ready = -1;
    QObject::connect(run.get(), &TidyRun::said, [&](const TidyRun::Line& line) {
        if (line.text.startsWith(QStringLiteral("Suggested ")))
            narrated = turn;
    });
    QObject::connect(run.get(), &TidyRun::planChanged, [&] { shown = turn; });
    QObject::connect(run.get(), &TidyRun::phaseChanged, [&](TidyRun::Phase phase) {
        if (phase == TidyRun::Phase::ready)
            madeReady = turn;
    });
    QObject::connect(run.get(), &TidyRun::planReady, [&] { ready = turn; });
    ASSERT_EQ(run->open(folderWith(4)), TidyRun::OpenResult::listing);
    QElapsedTimer waited;
    waited.start();
    // The loop ends with the last of the four signals, or after 20 seconds if that does not come.
    while (ready < 0 && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ++turn;
    }
    ASSERT_GE(ready, 0);
    EXPECT_LT(narrated, shown);
    EXPECT_LT(shown, madeReady);
    // The questions wait for the turn after the one that shows the ready plan.
    EXPECT_LT(madeReady, ready);
}

// The window asks for these on every refresh, so they are counted once per
// version of the plan and of the files: every edit and every new plan counts again.
TEST_F(TidyRunTest, TheMovingAndRenameCountsFollowEveryChangeOfThePlan)
{
    const QString folder = folderWith(6);
    ASSERT_TRUE(openAndSettle(folder));
    // Walks the plan afresh and compares the result with the counts the run hands out. A count
    // kept from before an edit would differ here, and the text names the edit.
    const auto expectWalked = [&](const char* after) {
        const VizeVuzi::Counts walked = run->plan().movingCount(run->presentFiles(), folder);
        EXPECT_EQ(run->movingCount().files, walked.files) << after;
        EXPECT_EQ(run->movingCount().folders, walked.folders) << after;
        EXPECT_EQ(run->renameCount(), run->plan().renameCount(run->presentFiles())) << after;
    };
    ASSERT_FALSE(run->plan().buckets.empty());
    expectWalked("ready");
    const VizeVuzi::Counts ready = run->movingCount();
    const qint64 renames = run->renameCount();
    // More than one moving file is needed, so that leaving one out still leaves something to
    // count.
    ASSERT_GT(ready.files, 1);
    const QUuid file = run->plan().buckets.front().itemIDs.front();

    ASSERT_TRUE(run->toggleItem(file));
    EXPECT_EQ(run->movingCount().files, ready.files - 1);
    expectWalked("a file left out");
    ASSERT_TRUE(run->toggleItem(file));
    EXPECT_EQ(run->movingCount().files, ready.files);

    // If the plan already renames this file, a new name replaces the old one and the count stays.
    // Otherwise it grows by one.
    const bool named = run->plan().newNames.contains(file) && !run->plan().keepNames.contains(file);
    run->setNewName(file, QStringLiteral("A clear name"));
    EXPECT_EQ(run->renameCount(), renames + (named ? 0 : 1));
    expectWalked("a new name");
    // Switching renames off brings the count to 0 without forgetting the names; they count again
    // once the switch is back on.
    run->setRenames(false);
    EXPECT_EQ(run->renameCount(), 0);
    run->setRenames(true);
    expectWalked("names back on");

    ASSERT_TRUE(run->toggleBucket(run->plan().buckets.front().id));
    expectWalked("a folder left out");
    EXPECT_LT(run->movingCount().files, ready.files);

    VizeVuzi none = run->plan();
    // Only the buckets are emptied, so the copied plan still holds the new name given above. It no
    // longer counts, because its file belongs to no folder.
    none.buckets.clear();
    run->show(none);
    EXPECT_EQ(run->movingCount().files, 0);
    EXPECT_EQ(run->renameCount(), 0);
}
