#include "planning/Remembered.h"
#include "run/TidyRun.h"

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "moves/Journal.h"
#include "moves/PutBack.h"
#include "planning/Duplicates.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitFor;

using TestSupport::contents;

// Members are destroyed in reverse order of declaration, so the run goes before the remembered
// projects, the pools, the defaults and the temporary folders declared above it. Keep new members
// that the run uses above it too.
class TidyRunMovesTest : public ::testing::Test {
protected:
    // Builds a run whose reading is instant: the analyse hook hands back a copy marked as
    // analysed, and place names stay empty. The signal handlers capture the fixture without a
    // receiver object, so the connections end when the run is destroyed.
    void SetUp() override
    {
        // The swap comes before the run is made, so whatever the run takes from the standard
        // defaults while it is built already comes from the fixture's object.
        Defaults::replaceStandard(&defaults);
        run = std::make_unique<TidyRun>(pools, remembered, support());
        run->analyse = [](const DariVado& file) {
            DariVado read = file;
            read.analysed = true;
            return read;
        };
        run->namePlace = [](double, double) { return std::nullopt; };
        QObject::connect(run.get(), &TidyRun::sortFinished, [this](const TidyRun::SortResult& result) { sorts.push_back(result); });
        QObject::connect(run.get(), &TidyRun::undoFinished, [this](const TidyRun::UndoResult& result) { undos.push_back(result); });
        QObject::connect(run.get(), &TidyRun::fileMoved, [this](const QUuid& id, const QString&, const QString& to) { landed[id] = to; });
        QObject::connect(run.get(), &TidyRun::fileReturned, [this](const QUuid& id, const QString&, const QString&) { returned << id; });
        QObject::connect(run.get(), &TidyRun::notice, [this](const QString& text, const QString&) { toasts << text; });
        QObject::connect(run.get(), &TidyRun::refused, [this](const QString& text) { warnings << text; });
    }
    // The run goes first, while the pools it was given still exist. The defaults are a member of
    // this fixture, so the global pointer has to be cleared before the members are destroyed.
    void TearDown() override
    {
        run.reset();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }
    // Notes and archives plan into two folders; two of the notes are exact copies.
    QString messy()
    {
        const QString folder = dir.path() + QStringLiteral("/Messy");
        // The padding makes the notes 6, 16, 26, 36, 46 and 56 bytes long, and the two reports are
        // 15 bytes each. The reports are therefore the one pair that shares a size. Even numbers
        // become txt and odd ones zip, which with the reports makes five text files and three
        // archives.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/note %1.%2").arg(i).arg(i % 2 ? QStringLiteral("zip") : QStringLiteral("txt")),
                QByteArray("note ") + QByteArray::number(i) + QByteArray(i * 10, 'x')));
        EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/report.txt"), "the same report"));
        EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/report copy.txt"), "the same report"));
        return folder;
    }
    // A failed ASSERT in this helper, and in the two after it, returns from the helper alone; the
    // calling test carries on with its next line.
    void openReady(const QString& folder)
    {
        ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
        ASSERT_FALSE(run->plan().buckets.empty());
    }
    void sortAndWait()
    {
        // Counting the results first lets the helper serve a second sort in the same test, when
        // the list already holds an earlier result. The sort call merely reports that the sort has
        // started; the outcome comes later through the signal.
        const size_t before = sorts.size();
        ASSERT_TRUE(run->sort());
        ASSERT_TRUE(waitFor([&] { return sorts.size() > before; }));
    }
    void undoAndWait()
    {
        const size_t before = undos.size();
        ASSERT_TRUE(run->undo());
        ASSERT_TRUE(waitFor([&] { return undos.size() > before; }));
    }

    // The run's own support folder, apart from the folders it opens.
    QTemporaryDir supportDir;
    SupportFolder support() const { return {supportDir.path(), false}; }
    QTemporaryDir dir;
    Defaults defaults;
    WorkPools pools;
    // The run changes this very object: the project test adds a name here before opening and reads
    // the list again after the undo.
    Remembered remembered;
    std::unique_ptr<TidyRun> run;
    std::vector<TidyRun::SortResult> sorts;
    std::vector<TidyRun::UndoResult> undos;
    std::map<QUuid, QString> landed;
    QList<QUuid> returned;
    QStringList toasts, warnings;
};

TEST_F(TidyRunMovesTest, ZuroMovesEveryPlannedFileInOneBatchAndUndoPutsEachBackByteForByte)
{
    const QString folder = messy();
    // The snapshot maps names to bytes. It serves twice: for the content of single files after the
    // sort, and for the whole folder after the undo.
    const auto before = contents(folder);
    openReady(folder);
    const auto planned = run->movesInside();
    ASSERT_FALSE(planned.empty());
    const TidyScore::Assessment scored = run->assessScore(); // as the window asks once the plan is shown

    sortAndWait();
    ASSERT_EQ(sorts.size(), 1u);
    const TidyRun::SortResult& result = sorts.front();
    EXPECT_EQ(run->phase(), TidyRun::Phase::sorted);
    EXPECT_EQ(result.batch.title, QStringLiteral("Sorted Messy"));
    EXPECT_EQ(run->journal().batch(result.batch.id)->title, QStringLiteral("Sorted Messy"));
    EXPECT_EQ(result.away.size(), qsizetype(planned.size()));
    EXPECT_TRUE(result.failed.empty());
    EXPECT_EQ(landed.size(), planned.size()); // one fileMoved per landed file
    // The planned moves were taken before the sort, so their item still carries the old path,
    // which must be gone from the disk. The run's own record of the same id must already point to
    // the new path.
    for (const VizeVuzi::Move& move : planned) {
        const QString at = move.folder + QLatin1Char('/') + move.name;
        EXPECT_EQ(TestSupport::readFile(at), before.at(move.item.name())) << at.toStdString();
        EXPECT_FALSE(QFileInfo::exists(move.item.url));
        EXPECT_EQ(landed[move.item.id], at);
        EXPECT_EQ(run->item(move.item.id)->url, at);
    }
    const QString files = QString::number(planned.size());
    // The amount of time saved is left open: the text is checked up to that point and again from
    // the full stop after it.
    EXPECT_TRUE(result.detail.startsWith(files + QStringLiteral(" files moved into ") + QString::number(result.folderCount) + QStringLiteral(" folders, saving you ")))
        << result.detail.toStdString();
    EXPECT_TRUE(result.detail.endsWith(QStringLiteral(". Nothing was deleted, and Undo puts everything back.")));
    EXPECT_TRUE(run->presentFiles().empty() || run->presentFiles().size() == run->items().size() - planned.size());

    const auto question = run->undoQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->message, QStringLiteral("Undo “Sorted Messy”?"));
    EXPECT_EQ(question->detail, files + QStringLiteral(" files go back where they were."));

    undoAndWait();
    EXPECT_EQ(run->phase(), TidyRun::Phase::ready);
    EXPECT_TRUE(undos.front().ours);
    EXPECT_EQ(returned.size(), qsizetype(planned.size()));
    EXPECT_EQ(toasts.back(), QStringLiteral("Put back ") + files + QStringLiteral(" files."));
    EXPECT_EQ(contents(folder), before); // the made folders are gone too: nothing else is left
    EXPECT_TRUE(run->movedAway().isEmpty());
    EXPECT_FALSE(run->undoQuestion()); // nothing left to undo
    // Everything is back as it was, and so is its score: no finding of the sort lingers.
    EXPECT_EQ(run->lastScore(), scored.score);
    // The sizes must agree before the loop, because it uses one index for both lists.
    ASSERT_EQ(run->lastAssessment().findings.size(), scored.findings.size());
    for (size_t i = 0; i < scored.findings.size(); ++i)
        EXPECT_EQ(run->lastAssessment().findings[i].title, scored.findings[i].title);
}

// A sort ends when two things are done: the files are moved and the animation has called its
// callback. The test runs both orders and expects one result from each, with the phase staying at
// sorting until the later half is in.
TEST_F(TidyRunMovesTest, TheFinishRunsExactlyOnceWhicheverHalfEndsFirst)
{
    for (const bool flightsLast : {true, false}) {
        SCOPED_TRACE(flightsLast);
        // A new folder for each pass, because the first pass leaves its files sorted.
        QTemporaryDir place;
        const QString folder = place.path() + QStringLiteral("/Messy");
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/n%1.%2").arg(i).arg(i % 2 ? QStringLiteral("zip") : QStringLiteral("txt")), "x"));
        openReady(folder);
        std::function<void()> land;
        std::shared_ptr<MoveCounter> counter;
        // The hook captures locals of this pass by reference, so it is taken off the run again
        // before the pass ends. In the second pass it calls the callback from inside the hook
        // itself, so the run must cope with that half ending during its own call.
        run->animate = [&](const TidyRun::Motion& motion, std::function<void()> done) {
            counter = motion.counter;
            if (flightsLast)
                land = std::move(done);
            else
                done(); // the flights end before the mover has even begun
        };
        const size_t before = sorts.size();
        ASSERT_TRUE(run->sort());
        EXPECT_EQ(run->phase(), TidyRun::Phase::sorting);
        EXPECT_FALSE(run->sort()); // a second press while sorting starts nothing
        if (flightsLast) {
            // The counter is still null until the run calls the hook, which happens after the sort
            // call has returned, so the condition tests the pointer first.
            ASSERT_TRUE(waitFor([&] { return counter && counter->value() >= MoveCounter::finishedMark; }));
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(sorts.size(), before); // the batch is back, the flights are not
            EXPECT_EQ(run->phase(), TidyRun::Phase::sorting);
            land();
        }
        ASSERT_TRUE(waitFor([&] { return sorts.size() > before; }));
        // The result has arrived by now; the extra turns give a second one the chance to show up
        // before the count is compared.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(sorts.size(), before + 1);
        EXPECT_EQ(run->phase(), TidyRun::Phase::sorted);
        run->animate = nullptr;
    }
}

TEST_F(TidyRunMovesTest, WhileMovesAreWorkedOutNothingElseStartsAndAPlanTheGateEmptiesMovesNothing)
{
    const QString folder = messy();
    openReady(folder);
    // Every planned folder lies outside the open one.
    VizeVuzi plan = run->plan();
    // The new base is a sibling of the open folder, so the planned destinations fall outside it
    // and the gate lets none of them through. The folder moves are cleared as well, leaving the
    // buckets as the plan's source of moves.
    for (Bucket& bucket : plan.buckets)
        bucket.base = dir.path() + QStringLiteral("/Outside");
    plan.folderMoves.clear();
    run->show(plan);
    const auto before = contents(folder);
    bool shown = false;
    run->animate = [&](const TidyRun::Motion&, std::function<void()> done) {
        shown = true;
        done();
    };
    // The sort still reports a start, because the moves are worked out later. No events are
    // handled between this call and the refusals below, so the phase is still sorting for each of
    // them.
    ASSERT_TRUE(run->sort());
    EXPECT_EQ(run->phase(), TidyRun::Phase::sorting);
    EXPECT_EQ(run->open(dir.path()), TidyRun::OpenResult::refused);
    EXPECT_FALSE(run->goHome());
    EXPECT_FALSE(run->undo());
    // With nothing to move, the phase goes back to ready and not on to sorted, and neither the
    // animation nor a result follows.
    ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::ready; }));
    EXPECT_EQ(run->folder(), folder);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(sorts.empty());
    EXPECT_EQ(contents(folder), before);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/Outside")));
    run->animate = nullptr;
}

TEST_F(TidyRunMovesTest, AFileThatCannotMoveStaysWhereItWasAndIsCountedAsFailed)
{
    const QString folder = messy();
    openReady(folder);
    const auto planned = run->movesInside();
    // A plain file where the planned folder should be: the folder cannot be
    // made, so that folder's files cannot land (root ignores permission bits).
    const QString blocked = planned.front().folder;
    // The obstacle is written after planning, so the plan still counts on that folder. The sort
    // then has to deal with the failure while moving.
    ASSERT_TRUE(TestSupport::writeFile(blocked, "in the way"));
    int meant = 0;
    for (const VizeVuzi::Move& move : planned)
        meant += move.folder == blocked;

    sortAndWait();
    const TidyRun::SortResult& result = sorts.front();
    EXPECT_EQ(int(result.failed.size()), meant);
    for (const QUuid& id : result.failed) {
        // A failed file keeps its old path in the run's record, and that path must still exist on
        // the disk.
        EXPECT_TRUE(QFileInfo::exists(run->item(id)->url));
        EXPECT_FALSE(run->movedAway().contains(id));
    }
    EXPECT_EQ(TestSupport::readFile(blocked), QByteArray("in the way"));
}

TEST_F(TidyRunMovesTest, APlannedFolderJoinsAnExistingOneSpelledInOtherCapitals)
{
    const QString folder = messy();
    openReady(folder);
    const auto planned = run->movesInside();
    const QString wanted = planned.front().folder;
    // Keeps the parent path and puts the last part in capitals: a planned Documents would become
    // DOCUMENTS. It is made after planning, so the plan still carries the first spelling.
    const QString twin = QFileInfo(wanted).path() + QLatin1Char('/') + QFileInfo(wanted).fileName().toUpper();
    ASSERT_NE(twin, wanted);
    ASSERT_TRUE(QDir().mkpath(twin));

    sortAndWait();
    // This check relies on a file system that tells capitals apart, where the two spellings are
    // two different paths.
    EXPECT_FALSE(QFileInfo::exists(wanted)); // no second folder beside the existing one
    for (const VizeVuzi::Move& move : planned) {
        if (move.folder == wanted) {
            EXPECT_TRUE(QFileInfo::exists(twin + QLatin1Char('/') + move.name)) << move.name.toStdString();
        }
    }
}

// A sort that made "Projects / Orion" teaches Orion the next time the folder
// is opened; undoing that sort takes the folder away and the lesson with it.
TEST_F(TidyRunMovesTest, UndoingASortForgetsTheProjectsOnlyItsFoldersTaught)
{
    const QString folder = dir.path() + QStringLiteral("/Work");
    // The three text files share the word orion, which yields the project folder; the archive does
    // not belong to it. Each file's content includes its own name, so no two are copies.
    for (const char* name : {"orion brief.txt", "orion budget.txt", "orion contract.txt", "holiday.zip"})
        ASSERT_TRUE(TestSupport::writeFile(folder + QLatin1Char('/') + QString::fromUtf8(name), QByteArray("words of ") + name));
    remembered.projects.remember(QStringLiteral("Acme")); // the person's own
    openReady(folder);
    ASSERT_TRUE(std::any_of(run->plan().buckets.begin(), run->plan().buckets.end(),
        [](const Bucket& bucket) { return bucket.name == QStringLiteral("Projects / Orion"); }));
    sortAndWait();
    ASSERT_TRUE(QFileInfo(folder + QStringLiteral("/Projects/Orion")).isDir());
    // Opened again, the folder teaches its project.
    ASSERT_EQ(run->open(folder), TidyRun::OpenResult::listing);
    // The phase was sorted when the opening began, so reaching ready means that the new plan is
    // there.
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
    const auto names = [this] {
        QStringList out;
        for (const KnownProjects::Project& project : remembered.projects.all())
            out << project.name;
        return out;
    };
    EXPECT_EQ(names(), (QStringList {"Acme", "Orion"}));

    // The sort can still be undone although the folder was opened again in between. The undo
    // removes the parent folder Projects along with Orion, and Acme stays because it was
    // remembered before the sort.
    undoAndWait();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Projects")));
    EXPECT_EQ(names(), QStringList {"Acme"});
}

// A typed folder name is held as the gate made it, and that is where the files land.
TEST_F(TidyRunMovesTest, TypedFolderNamesLandAsThePlanShowsThem)
{
    const QString folder = messy();
    openReady(folder);
    ASSERT_GE(run->plan().buckets.size(), 2u);
    const QUuid first = run->plan().buckets[0].id;
    const QUuid second = run->plan().buckets[1].id;
    // Looks the bucket up by id on each call, since its name is what changes here. An unknown id
    // gives an empty string.
    const auto nameOf = [this](const QUuid& id) {
        for (const Bucket& bucket : run->plan().buckets)
            if (bucket.id == id)
                return bucket.name;
        return QString();
    };
    const QString before = nameOf(first);
    // Names that climb out of the folder and names made of blanks are turned down, and the bucket
    // keeps the name it had.
    for (const QString& refused : {QStringLiteral(".."), QStringLiteral("../../../outside-root"), QStringLiteral("  ")}) {
        EXPECT_FALSE(run->renameBucket(first, refused)) << refused.toStdString();
        EXPECT_EQ(nameOf(first), before);
    }
    // The text direction mark U+202E is dropped and the 260 letters are cut to 255, a common limit
    // for one file name.
    ASSERT_TRUE(run->renameBucket(first, QString(QChar(0x202E)) + QString(260, 'L')));
    EXPECT_EQ(nameOf(first), QString(255, 'L'));
    // The slash and the colon both become hyphens, so the typed text names one folder and not a
    // nested path.
    ASSERT_TRUE(run->renameBucket(second, QStringLiteral("Clients/Acme : 2025")));
    EXPECT_EQ(nameOf(second), QStringLiteral("Clients-Acme - 2025"));

    const auto planned = run->movesInside();
    sortAndWait();
    for (const VizeVuzi::Move& move : planned) {
        // This local hides the fixture's map of the same name. The prefix below ends in a slash,
        // so a sibling folder whose name merely begins like the open one would not pass.
        const QString landed = move.folder + QLatin1Char('/') + move.name;
        EXPECT_TRUE(QFileInfo::exists(landed)) << landed.toStdString();
        EXPECT_TRUE(landed.startsWith(folder + QLatin1Char('/'))) << landed.toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + QString(255, 'L')).isDir());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Clients-Acme - 2025")).isDir());
}

TEST_F(TidyRunMovesTest, UndoTellsOfFilesMovedSinceAndNeverPutsABatchBackTwice)
{
    const QString folder = messy();
    openReady(folder);
    sortAndWait();
    const Batch batch = sorts.front().batch;
    // One file wandered off after the sort.
    const Batch::Move& wandered = batch.moves.front();
    // The file leaves its sorted place behind the run's back, so the undo finds nothing at the
    // path the batch recorded and must report one file as left alone.
    ASSERT_TRUE(QFile::rename(wandered.to, dir.path() + QStringLiteral("/elsewhere")));
    undoAndWait();
    EXPECT_TRUE(toasts.back().endsWith(QStringLiteral(" 1 had been moved since, so they were left where they are."))) << toasts.back().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/elsewhere")));

    // A second sort, put back from elsewhere (the activity window) before Undo is pressed here.
    openReady(folder);
    sortAndWait();
    const Batch second = sorts.back().batch;
    const PutBack::Request request {second.id, std::nullopt};
    // Claim, run and release belong together in this order, and the claim has to succeed first.
    // The work goes through the journal and not through the run's undo, so the run has to learn
    // from the journal that this batch is already back.
    ASSERT_TRUE(PutBack::claim(request));
    PutBack::run(run->journal(), request);
    PutBack::release(request);
    const auto chosen = run->undoableBatch();
    EXPECT_TRUE(!chosen || chosen->id != second.id);
    // Undo here then takes an older batch, never the one already put back.
    const size_t before = undos.size();
    // Either answer is accepted: there may be no older batch left to undo. If one is taken, it
    // must not be the second.
    if (run->undo()) {
        ASSERT_TRUE(waitFor([&] { return undos.size() > before; }));
        EXPECT_NE(undos.back().batch.id, second.id);
    }
}

TEST_F(TidyRunMovesTest, DuplicatesMoveOnlyWhenReadyOrSortedAndUndoBringsThemBack)
{
    const QString folder = messy();
    openReady(folder);
    EXPECT_EQ(run->duplicateExtras(), 1);
    const auto groups = Duplicates::find(run->presentFiles());
    ASSERT_EQ(groups.size(), 1u);
    // The id and name are noted before anything moves. The groups are reused after the sort and
    // its undo, which works because the files keep their ids.
    const QUuid extra = groups.front().extras().front();
    const QString name = run->item(extra)->name();

    // Not while a batch runs.
    std::function<void()> land;
    // Keeps the callback instead of calling it, so the sort stays unfinished until the test calls
    // it.
    run->animate = [&](const TidyRun::Motion&, std::function<void()> done) { land = std::move(done); };
    ASSERT_TRUE(run->sort());
    EXPECT_FALSE(run->moveDuplicates(groups)); // while the moves are worked out
    ASSERT_TRUE(waitFor([&] { return bool(land); }));
    EXPECT_FALSE(run->moveDuplicates(groups)); // and while they fly
    land();
    ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::sorted; }));
    run->animate = nullptr;
    undoAndWait();
    ASSERT_EQ(run->phase(), TidyRun::Phase::ready);

    ASSERT_TRUE(run->moveDuplicates(groups));
    ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::ready; }));
    EXPECT_EQ(toasts.back(), QStringLiteral("Moved 1 copy to the Duplicates folder. Nothing was deleted."));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Duplicates/") + name));
    EXPECT_TRUE(run->movedToDuplicates().contains(extra));
    // The copy in the Duplicates folder no longer counts as an extra, so the count falls from 1 to
    // 0.
    EXPECT_EQ(run->duplicateExtras(), 0);
    EXPECT_EQ(run->lastBatch()->title, QStringLiteral("Duplicates in Messy"));

    undoAndWait();
    EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/Duplicates")));
    EXPECT_FALSE(run->movedToDuplicates().contains(extra));
}

TEST_F(TidyRunMovesTest, CopiesThatCannotMoveAreSaidPlainlyNotAsZeroMoved)
{
    const QString folder = messy();
    openReady(folder);
    // A plain file now has the name the folder needs, so the folder cannot be made. The call below
    // still reports a start; the failure arrives later, as a refusal and not as a notice.
    ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/Duplicates"), "a file, not a folder"));
    ASSERT_TRUE(run->moveDuplicates(Duplicates::find(run->presentFiles())));
    ASSERT_TRUE(waitFor([&] { return run->phase() == TidyRun::Phase::ready; }));
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_EQ(warnings.back(), QStringLiteral("No copy could be moved to the Duplicates folder. Every file stayed where it was."));
    EXPECT_TRUE(run->movedToDuplicates().isEmpty());
    for (const QString& toast : toasts)
        EXPECT_FALSE(toast.startsWith(QStringLiteral("Moved 0")));
}

} // namespace

TEST_F(TidyRunMovesTest, ThePlanDescriptionKeepsAFolderNameThatLooksLikeAPlaceholder)
{
    // The name contains Qt's own placeholder marks. If the description were built by chained arg
    // calls, a later call could replace the %2 inside the name that an earlier one had put in.
    const QString odd = dir.path() + QStringLiteral("/Messy %2 %5");
    ASSERT_TRUE(QDir().rename(messy(), odd));
    openReady(odd);
    const QString first = run->describePlan().section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(first.startsWith(QStringLiteral("PLAN Messy %2 %5 · "))) << first.toStdString();
}

// The plan as plain text, and the single-file decisions, renames and people
// folders that change it, line for line.
TEST_F(TidyRunMovesTest, ThePlanDescriptionFollowsEveryDecisionExactly)
{
    const QString folder = messy();
    QDir().mkpath(folder + QStringLiteral("/Letters"));
    openReady(folder);
    auto idOf = [this](const QString& name) {
        for (const DariVado& file : run->items())
            if (file.name() == name)
                return file.id;
        return QUuid();
    };
    // The pointer leads into the current plan's bucket list, so use it before the next edit of the
    // plan.
    auto bucketNamed = [this](const QString& name) -> const Bucket* {
        for (const Bucket& bucket : run->plan().buckets)
            if (bucket.name == name)
                return &bucket;
        return nullptr;
    };
    run->assessScore(); // as the window does whenever a plan is shown
    // The five text files make up Documents and the five unsure ones, and the three archives bring
    // the total to eight. The empty Letters folder adds no file. The marks U+2068 and U+2069
    // around a destination isolate its text direction.
    EXPECT_EQ(run->describePlan().toStdString(), "PLAN Messy · 8 files · score 78 · 5 unsure · 0 clear names\n"
        "  READER 0 of 0 pictures read · 0 taken as they were · works false failed false slow false\n"
        "  5\tDocuments  (Text files)\n"
        "  3\tArchives  (Archive files)\n"
        "  0\tstay where they are\n"
        "  UNSURE note 0.txt → Documents · Going to \u2068Documents\u2069\n"
        "  UNSURE note 2.txt → Documents · Going to \u2068Documents\u2069\n"
        "  UNSURE note 4.txt → Documents · Going to \u2068Documents\u2069\n"
        "  UNSURE report copy.txt → Documents · Going to \u2068Documents\u2069\n"
        "  UNSURE report.txt → Documents · Going to \u2068Documents\u2069");

    // Into an existing folder of another spelling, into a new one, and left alone.
    run->reassign(idOf(QStringLiteral("note 0.txt")), QStringLiteral("letters"));
    run->reassign(idOf(QStringLiteral("note 2.txt")), QStringLiteral("Garden"));
    // No folder at all means the file stays: it joins the unticked files and belongs to no bucket.
    run->reassign(idOf(QStringLiteral("note 4.txt")), std::nullopt);
    ASSERT_NE(bucketNamed(QStringLiteral("Letters")), nullptr) << "the folder already there keeps its spelling";
    ASSERT_NE(bucketNamed(QStringLiteral("Projects / Garden")), nullptr);
    EXPECT_TRUE(run->plan().unticked.contains(idOf(QStringLiteral("note 4.txt"))));
    EXPECT_EQ(run->plan().bucket(idOf(QStringLiteral("note 4.txt"))), nullptr);

    // A renamed folder and a person's photos.
    EXPECT_TRUE(run->renameBucket(bucketNamed(QStringLiteral("Projects / Garden"))->id, QStringLiteral("Garden shed")));
    run->giveFolder(QStringLiteral("Ann"), {idOf(QStringLiteral("report.txt"))});
    run->assessScore();
    // Documents falls from 5 to 1, since note 0, note 2, note 4 and report.txt have left it. With
    // three archives, one file in each of the three chosen folders and one staying, the sum is
    // still eight. The unsure count drops to 4 because note 4 no longer goes anywhere.
    EXPECT_EQ(run->describePlan().toStdString(), "PLAN Messy · 8 files · score 78 · 4 unsure · 0 clear names\n"
        "  READER 0 of 0 pictures read · 0 taken as they were · works false failed false slow false\n"
        "  3\tArchives  (Archive files)\n"
        "  1\tDocuments  (Text files)\n"
        "  1\tLetters  (You chose it)\n"
        "  1\tGarden shed  (Renamed by you)\n"
        "  1\tPeople / Ann  (Photos of Ann)\n"
        "  1\tstay where they are\n"
        "  UNSURE note 0.txt → Letters · Going to \u2068Letters\u2069\n"
        "  UNSURE note 2.txt → Garden shed · Going to \u2068Garden shed\u2069\n"
        "  UNSURE report copy.txt → Documents · Going to \u2068Documents\u2069\n"
        "  UNSURE report.txt → People / Ann · Going to \u2068People › Ann\u2069");
}
