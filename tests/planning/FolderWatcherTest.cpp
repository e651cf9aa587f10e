#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "planning/FolderWatcher.h"
#include "planning/RuleStore.h"
#include "planning/Scanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

using TestSupport::writeFile;

namespace {

Rule rule(const QString& pattern, const QString& folder)
{
    Rule r;
    r.pattern = pattern;
    r.folder = folder;
    return r;
}

// Runs the event loop until `done` or a few seconds have passed.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// One pass asked for by apply(), waited for on the event loop.
std::optional<Batch> applied(FolderWatcher& watcher, const QString& folder)
{
    bool over = false;
    std::optional<Batch> found;
    watcher.apply(folder, [&](const std::optional<Batch>& batch) {
        found = batch;
        over = true;
    });
    EXPECT_TRUE(waitFor([&] { return over; })) << qPrintable(folder);
    return found;
}

void setModified(const QString& path, const QDateTime& date)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
}

// A fake clock that starts at the real time, so files written now have the
// age the clock says.
struct FakeTime {
    FakeTime() { Clock::replace(&clock); }
    ~FakeTime() { Clock::replace(nullptr); }
    FakeClock clock {QDateTime::currentDateTimeUtc()};
};

struct Moved {
    Moved()
    {
        QObject::connect(&EventHub::shared(), &EventHub::watcherMoved, &context,
                         [this](const QUuid&, const QString& folder, const QVariant& batch) {
                             folders << folder;
                             batches.push_back(batch.value<Batch>());
                         });
    }
    QObject context;
    QStringList folders;
    std::vector<Batch> batches;
};

} // namespace

TEST(FolderWatcher, FilesANewPdfAfterTheQuietPeriodAndLeavesItAloneAfterAnUndo)
{
    QTemporaryDir dir;
    const QString downloads = dir.path() + "/Downloads";
    QDir().mkpath(downloads);
    // The stored rules of a support folder beside the watched one.
    const SupportFolder support {dir.path() + "/support", false};
    RuleStore(support).setRules({rule("*.pdf", "Invoices")});
    QThreadPool passes;
    FolderWatcher watcher(passes, support);
    watcher.settleSeconds = 0.3;
    Moved moved;
    watcher.start({downloads});
    ASSERT_EQ(watcher.watching(), QStringList {downloads});

    writeFile(downloads + "/bill.pdf", "%PDF-1.4");
    writeFile(downloads + "/notes.txt", "keep");
    ASSERT_TRUE(waitFor([&] { return !moved.batches.empty(); }));
    EXPECT_TRUE(QFile::exists(downloads + "/Invoices/bill.pdf"));
    EXPECT_TRUE(QFile::exists(downloads + "/notes.txt"));

    const Batch& batch = moved.batches.front();
    EXPECT_EQ(moved.folders, QStringList {downloads});
    EXPECT_EQ(batch.title, "Rules in Downloads");
    ASSERT_EQ(batch.moves.size(), 1u);
    EXPECT_TRUE(batch.moves[0].done);
    const std::optional<Batch> journaled = Journal(support).batch(batch.id);
    ASSERT_TRUE(journaled.has_value());
    EXPECT_EQ(journaled->moves, batch.moves);

    const Mover::UndoResult undone = Mover::undo(Journal(support), batch);
    ASSERT_EQ(undone.restored.size(), 1u);
    QStringList putBack;
    for (const auto& pair : undone.restored)
        putBack << pair.second;
    Q_EMIT EventHub::shared().filesPutBack(putBack);
    // The undo itself changes the folder; the pass that follows leaves the file.
    waitFor([] { return false; }, 1200);
    EXPECT_TRUE(QFile::exists(downloads + "/bill.pdf"));
    EXPECT_EQ(moved.batches.size(), 1u);
    watcher.stop();
}

TEST(FolderWatcher, WritesInARowCauseOnePassAfterTheLastAndYoungFilesWait)
{
    FakeTime time;
    QTemporaryDir dir;
    QThreadPool passes;
    FolderWatcher watcher(passes, SupportFolder::standard(), [] { return std::vector<Rule> {rule("*.pdf", "PDFs")}; });
    Moved moved;
    watcher.start({dir.path()});
    // Waits until the folder's events have reached the watcher (each one
    // schedules a pass on the fake clock), then lets any stragglers in.
    const auto delivered = [&] {
        const int before = time.clock.pending();
        waitFor([&] { return time.clock.pending() > before; });
        waitFor([] { return false; }, 50);
    };

    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        writeFile(dir.path() + "/" + name, "x");
        delivered();
        time.clock.advance(1000);
    }
    time.clock.advance(999); // 1999 ms after the last write
    EXPECT_TRUE(moved.batches.empty());
    time.clock.advance(1);
    ASSERT_TRUE(waitFor([&] { return !moved.batches.empty(); }));
    ASSERT_EQ(moved.batches.size(), 1u);
    EXPECT_EQ(moved.batches[0].movedCount(), 3);

    // Written "just now": the pass waits until it is older than the settle time.
    writeFile(dir.path() + "/d.pdf", "x");
    setModified(dir.path() + "/d.pdf", time.clock.now().addMSecs(500));
    delivered();
    time.clock.advance(2000);
    // The pass finds the file young and asks for another one.
    ASSERT_TRUE(waitFor([&] { return !watcher.isPassRunning() && time.clock.pending() > 0; }));
    EXPECT_TRUE(QFile::exists(dir.path() + "/d.pdf"));
    time.clock.advance(2000);
    ASSERT_TRUE(waitFor([&] { return moved.batches.size() == 2; }));
    EXPECT_TRUE(QFile::exists(dir.path() + "/PDFs/d.pdf"));
    EXPECT_EQ(moved.batches.size(), 2u);

    // A date far in the future is a wrong clock, not a file being written.
    writeFile(dir.path() + "/e.pdf", "x");
    setModified(dir.path() + "/e.pdf", time.clock.now().addDays(400));
    EXPECT_TRUE(applied(watcher, dir.path()).has_value());
    EXPECT_TRUE(QFile::exists(dir.path() + "/PDFs/e.pdf"));
    watcher.stop();
}

TEST(FolderWatcher, RulePassesAndTheirLimits)
{
    FakeTime time;
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString folder = dir.path() + "/in";
    const auto file = [&](const QString& name) {
        writeFile(folder + "/" + name, "x");
        setModified(folder + "/" + name, time.clock.now().addSecs(-60));
        return folder + "/" + name;
    };
    QThreadPool passes;
    std::vector<Rule> rules;
    FolderWatcher watcher(passes, SupportFolder::standard(), [&] { return rules; });

    // No enabled rule: nothing is listed or moved.
    Rule off = rule("*", "All");
    off.isEnabled = false;
    rules = {off};
    file("a.pdf");
    EXPECT_FALSE(applied(watcher, folder).has_value());

    // A protected target stops the file even where a later rule matches.
    rules = {rule("*.pdf", "/etc/varnok"), rule("a", "Later")};
    EXPECT_FALSE(applied(watcher, folder).has_value());
    EXPECT_TRUE(QFile::exists(folder + "/a.pdf"));

    // A target outside the folder widens the root to the deepest common folder.
    rules = {rule("*.pdf", elsewhere.path() + "/Papers")};
    const std::optional<Batch> out = applied(watcher, folder);
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/Papers/a.pdf"));
    EXPECT_EQ(out->root, FolderWatcher::common(Scanner::resolved(folder), Scanner::resolved(elsewhere.path())));
    EXPECT_EQ(FolderWatcher::common("/a/b/c", "/a/b/d/e"), "/a/b");
    EXPECT_EQ(FolderWatcher::common("/srv/x", "/home/y"), "/");

    // Ignored files stay until they are gone once; then rules apply again.
    rules = {rule("*.pdf", "Sorted")};
    const QString kept = file("kept.pdf");
    watcher.ignore({kept});
    EXPECT_FALSE(applied(watcher, folder).has_value());
    QFile::remove(kept);
    EXPECT_FALSE(applied(watcher, folder).has_value());
    file("kept.pdf");
    EXPECT_TRUE(applied(watcher, folder).has_value());
    EXPECT_TRUE(QFile::exists(folder + "/Sorted/kept.pdf"));

    // A rule whose folder is the watched folder itself changes nothing.
    rules = {rule("*.pdf", folder)};
    file("here.pdf");
    EXPECT_FALSE(applied(watcher, folder).has_value());
    EXPECT_TRUE(QFile::exists(folder + "/here.pdf"));

    // Protected and missing folders are not watched.
    watcher.start({"/etc", QDir::homePath(), dir.path() + "/missing", folder});
    EXPECT_EQ(watcher.watching(), QStringList {folder});
    watcher.stop();
    EXPECT_TRUE(watcher.watching().isEmpty());
}

TEST(FolderWatcher, StopsFilesThatRulesSendBackAndForthAfterOneRoundTrip)
{
    FakeTime time;
    QTemporaryDir dir;
    const QString a = dir.path() + "/A";
    const QString b = dir.path() + "/B";
    QDir().mkpath(a);
    QDir().mkpath(b);
    // Each folder's "Sorted" is the other folder.
    ASSERT_TRUE(QFile::link(b, a + "/Sorted"));
    ASSERT_TRUE(QFile::link(a, b + "/Sorted"));
    writeFile(a + "/x.pdf", "x");
    setModified(a + "/x.pdf", time.clock.now().addSecs(-60));

    QThreadPool passes;
    FolderWatcher watcher(passes, SupportFolder::standard(), [] { return std::vector<Rule> {rule("*.pdf", "Sorted")}; });
    QStringList stopped;
    QObject context;
    QObject::connect(&EventHub::shared(), &EventHub::watcherStoppedRoundTrip, &context,
                     [&](const QString&, const QStringList& files) { stopped += files; });

    EXPECT_TRUE(applied(watcher, a).has_value());
    EXPECT_TRUE(QFile::exists(b + "/x.pdf"));
    EXPECT_TRUE(applied(watcher, b).has_value());
    EXPECT_TRUE(QFile::exists(a + "/x.pdf"));
    EXPECT_FALSE(applied(watcher, a).has_value());
    EXPECT_TRUE(QFile::exists(a + "/x.pdf"));
    EXPECT_EQ(stopped, QStringList {Scanner::resolved(a + "/x.pdf")});
    EXPECT_FALSE(applied(watcher, a).has_value());
    EXPECT_EQ(stopped.size(), 1); // said once
    EXPECT_EQ(TestSupport::seen(FolderWatcher::roundTripWords(stopped)),
              "Your rules kept moving x.pdf between two watched folders, so it was left where it is now.");
}

TEST(FolderWatcher, RoundTripWordsAgreeWithTheirCount)
{
    struct Case {
        QStringList files;
        bool arabic;
        QString words;
    };
    const Case cases[] = {
        {{"/a/photo (2).jpg"}, false, "Your rules kept moving photo (2).jpg between two watched folders, so it was left where it is now."},
        {{"/a/x", "/a/y", "/a/z"}, false, "Your rules kept moving 3 files between two watched folders, so they were left where they are now."},
        {{"/a/photo (2).jpg"}, true, "تنقّل photo (2).jpg ذهابًا وإيابًا بين مجلدين مراقبين بسبب قواعدك، فتُرك في مكانه الحالي."},
        {{"/a/x", "/a/y"}, true, "تنقّل ملفان ذهابًا وإيابًا بين مجلدين مراقبين بسبب قواعدك، فتُركا في مكانهما الحالي."},
        {{"/a/x", "/a/y", "/a/z"}, true, "تنقّل ٣ ملفات ذهابًا وإيابًا بين مجلدين مراقبين بسبب قواعدك، فتُركت في مكانها الحالي."},
    };
    for (const Case& c : cases) {
        L::fixLanguageForRun(c.arabic);
        EXPECT_EQ(TestSupport::seen(FolderWatcher::roundTripWords(c.files)), c.words) << c.files.size() << c.arabic;
    }
    L::fixLanguageForRun(false);
}

TEST(FolderWatcher, APassListsAndMovesOnAWorkerWhileTheEventLoopKeepsTurning)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/slow.pdf", "%PDF-1.4");
    QThreadPool passes;
    QSemaphore ticked;
    std::atomic<bool> movedOffMainThread {false};
    std::atomic<bool> sawATick {false};
    // A mover slow enough to freeze a window: it waits for the event loop to
    // turn before it moves, and gives up after a while if it never does.
    FolderWatcher watcher(passes, SupportFolder::standard(), [] { return std::vector<Rule> {rule("*.pdf", "PDFs")}; },
                          [&](const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root) {
                              movedOffMainThread = QThread::currentThread() != QCoreApplication::instance()->thread();
                              sawATick = ticked.tryAcquire(1, 3000);
                              return Mover::perform(Journal(SupportFolder::standard()), pairs, title, root);
                          });
    watcher.settleSeconds = 0;
    Moved moved;

    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (watcher.isPassRunning())
            ticked.release();
    });
    ticker.start();
    watcher.start({dir.path()}); // every started folder gets one pass
    ASSERT_TRUE(waitFor([&] { return !moved.batches.empty(); }));
    EXPECT_TRUE(movedOffMainThread.load());
    EXPECT_TRUE(sawATick.load());
    EXPECT_TRUE(QFile::exists(dir.path() + "/PDFs/slow.pdf"));
    watcher.stop();
    // A pass the first move's own events started must not take the next file.
    ASSERT_TRUE(waitFor([&] { return !watcher.isPassRunning(); }));

    // A pass asked for directly takes the same road.
    movedOffMainThread = false;
    sawATick = false;
    writeFile(dir.path() + "/later.pdf", "%PDF-1.4");
    ASSERT_TRUE(applied(watcher, dir.path()).has_value());
    EXPECT_TRUE(movedOffMainThread.load());
    EXPECT_TRUE(sawATick.load());
    EXPECT_TRUE(QFile::exists(dir.path() + "/PDFs/later.pdf"));
}
