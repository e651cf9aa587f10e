// The window tells what really happened to the files: a sort that could not
// start, moved nothing or moved only part says so and why; a sort a crash cut
// off is told once; a batch put back by another program turns the window back.
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowFixture.h"

#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/VKMotion.h"
#include "design/VKToast.h"
#include "mainwindow/Tours.h"
#include "moves/ActivityHistory.h"
#include "moves/Journal.h"
#include "panels/PlacesBar.h"
#include "design/VKRow.h"
#include "views/BucketRow.h"
#include "planning/Remembered.h"
#include "run/WorkPools.h"
#include "sheets/QuestionsSheet.h"
#include "views/FolderMap.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using TestSupport::contents;
using TestSupport::waitFor;

// Opens files until none can be opened under a lowered limit, as a process
// that ran out of descriptors would be; gives them all back at the end.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        rlimit low = old_;
        low.rlim_cur = std::min<rlim_t>(old_.rlim_cur, 1024);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            held_.push_back(fd);
    }
    ~DescriptorsUsedUp()
    {
        for (const int fd : held_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &old_);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit old_ {};
    std::vector<int> held_;
};

class HonestOutcomesTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        defaults.set(VKMotion::reduceMotionKey, true);
        makeRun();
        makeWindow(windowSize);
    }
    void TearDown() override
    {
        window.reset();
        run.reset();
        pools.shutdown();
        for (const QString& mounted : mounts)
            ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
        WindowFixture::TearDown();
    }
    static constexpr QSize windowSize {1200, 800};
    void speak(bool arabic)
    {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        makeWindow(windowSize);
    }
    QString folderOf(const QString& name, int files = 6, qsizetype bytes = 20)
    {
        const QString folder = dir.path() + QLatin1Char('/') + name;
        for (int i = 0; i < files; ++i)
            EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/notes %1.txt").arg(i), QByteArray(bytes, char('a' + i))));
        EXPECT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/backup.zip"), QByteArray(300, 'z')));
        return folder;
    }
    void pressZuro()
    {
        auto* button = window->findChild<GlassButton*>(QStringLiteral("sortButton"));
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
    }
    QString toastText() const
    {
        const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
        return toast ? toast->accessibleName() : QString();
    }
    QString doneTitle() const { return window->findChild<QLabel*>(QStringLiteral("doneTitle"))->text(); }
    void shoot(const QString& name)
    {
        QApplication::processEvents();
        shootWindow(QStringLiteral("mainwindow"), name);
    }
    std::optional<QString> mountSmall(const QString& path, const char* size)
    {
        QDir().mkpath(path);
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, size) != 0)
            return std::nullopt;
        mounts << path;
        return path;
    }

    QStringList mounts;
};

} // namespace

// Nothing moved: the window says why, in the person's language, shows no done
// card, keeps the plan ready for another try, and Activity lists nothing.
TEST_F(HonestOutcomesTest, ASortThatMovesNothingSaysWhyAndLeavesThePlanReady)
{
    const struct {
        const char* name;
        bool arabic;
        bool descriptors; // else the folder is removed after planning
        QString said;
    } cases[] = {
        {"gone-en", false, false, QStringLiteral("Nothing was moved. The folder is no longer there.")},
        {"gone-ar", true, false, QStringLiteral("لم يُنقل أي ملف. لم يعد المجلد موجودًا.")},
        {"descriptors-en", false, true, QStringLiteral("The journal could not be written, so nothing was moved.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        speak(c.arabic);
        const QString folder = folderOf(QString::fromLatin1(c.name));
        const auto before = contents(folder);
        openReady(folder);
        std::optional<DescriptorsUsedUp> usedUp;
        if (c.descriptors)
            usedUp.emplace();
        else
            ASSERT_TRUE(QDir(folder).removeRecursively());
        pressZuro();
        EXPECT_EQ(run->phase(), TidyRun::Phase::sorting);
        const bool settled = waitFor([this] { return run->phase() == TidyRun::Phase::ready; });
        usedUp.reset();
        ASSERT_TRUE(settled);
        QApplication::processEvents();
        EXPECT_EQ(toastText(), c.said);
        EXPECT_FALSE(window->isDoneShown());
        EXPECT_FALSE(run->lastBatch());
        EXPECT_TRUE(run->movedAway().isEmpty());
        EXPECT_FALSE(run->movesInside().empty()) << "the plan is still there to try again";
        EXPECT_TRUE(ActivityHistory::list(run->journal().all(), {}).batches.empty());
        if (c.descriptors) {
            EXPECT_EQ(contents(folder), before);
        }
        shoot(QStringLiteral("nothing-moved-") + QString::fromLatin1(c.name));
    }
}

// A target that fills up half way: never "All tidy"; the card, the map and the
// toast name what stayed and why, and Activity counts only what moved.
TEST_F(HonestOutcomesTest, APartialSortIsNeverAllTidyAndNamesTheFullDisk)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        speak(arabic);
        const QString folder = folderOf(arabic ? QStringLiteral("Full-ar") : QStringLiteral("Full-en"), 8, 60 * 1024);
        openReady(folder);
        QSet<QString> targets;
        for (const VizeVuzi::Move& move : run->movesInside())
            targets.insert(move.folder);
        bool mounted = true;
        for (const QString& target : targets)
            mounted = mounted && mountSmall(target, "size=128k");
        if (!mounted)
            GTEST_SKIP() << "this machine does not let the test mount a small tmpfs as the target";
        const size_t planned = run->movesInside().size();
        pressZuro();
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
        QApplication::processEvents();
        const qint64 moved = run->movedAway().size();
        ASSERT_GT(moved, 0);
        ASSERT_LT(size_t(moved), planned);
        const qint64 stayed = qint64(planned) - moved;

        EXPECT_TRUE(window->isDoneShown());
        EXPECT_EQ(doneTitle(), arabic ? QStringLiteral("رُتّب جزئيًا") : QStringLiteral("Partly sorted"));
        EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("doneCheck"))->property("shownMark").toString(),
            QStringLiteral("exclamationmark.triangle.fill"));
        const QString reason = arabic ? QStringLiteral("القرص ممتلئ.") : QStringLiteral("The disk is full.");
        EXPECT_TRUE(window->doneDetail().contains(reason)) << window->doneDetail().toStdString();
        EXPECT_TRUE(toastText().contains(reason)) << toastText().toStdString();
        if (!arabic) {
            EXPECT_TRUE(window->doneDetail().startsWith(QStringLiteral("%1 files moved into").arg(moved))) << window->doneDetail().toStdString();
            EXPECT_TRUE(window->doneDetail().contains(QStringLiteral("%1 files stayed where they were.").arg(stayed)))
                << window->doneDetail().toStdString();
        }
        auto* map = dynamic_cast<FolderMap*>(&window->centreView(ViewMode::graph));
        ASSERT_TRUE(map);
        EXPECT_TRUE(waitFor([&] { return !map->captionShown().isEmpty(); }, 3000));
        EXPECT_FALSE(map->captionShown().contains(QStringLiteral("All tidy")) || map->captionShown().contains(QStringLiteral("كل شيء مرتب")))
            << map->captionShown().toStdString();
        EXPECT_FALSE(map->captionShown().contains(reason)) << "the warning says why once, the caption only counts";
        const ActivityHistory::Card card = ActivityHistory::card(*run->journal().batch(run->lastBatch()->id));
        EXPECT_EQ(card.moved, moved);
        EXPECT_EQ(card.notMoved, 0);
        // No piece of a copy was left in the full targets.
        int landed = 0;
        for (const QString& target : targets) {
            for (const QString& name : QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
                ++landed;
            }
        }
        EXPECT_EQ(landed, moved);
        // Every count says the same of the folder as it is now: the places
        // bar and the side list count what each folder took in, and the
        // button offers the files that stayed rather than call it sorted.
        auto* places = window->findChild<PlacesBar*>();
        ASSERT_TRUE(places);
        int counted = 0;
        for (BucketRow* row : window->findChildren<BucketRow*>()) {
            counted += row->count();
            for (VKRow* place : places->rows()) {
                if (place->titleLabel()->text() == row->name() && place->trailingLabel()) {
                    EXPECT_EQ(place->trailingLabel()->text(), L::n(row->count())) << row->name().toStdString();
                }
            }
        }
        EXPECT_EQ(counted, moved);
        auto* zuro = window->findChild<GlassButton*>(QStringLiteral("sortButton"));
        ASSERT_TRUE(zuro);
        EXPECT_TRUE(zuro->isEnabled()) << zuro->label().toStdString();
        EXPECT_TRUE(zuro->label().contains(L::files(stayed, L::Case::accusative)) || zuro->label().contains(L::files(stayed)))
            << zuro->label().toStdString();
        // The warning and the caption stand in one column, one above the other.
        const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
        if (toast && toast->isVisible()) {
            const QRect caption(map->mapTo(window.get(), map->captionGeometry().topLeft()), map->captionGeometry().size());
            const QRect warning(toast->mapTo(window.get(), QPoint()), toast->size());
            EXPECT_NEAR(warning.center().x(), caption.center().x(), 2);
            EXPECT_LE(warning.bottom(), caption.top());
        }
        shoot(arabic ? QStringLiteral("partly-sorted-ar") : QStringLiteral("partly-sorted-en"));
        window->dismissDone();
    }
}

// A sort cut off by a crash, settled at launch: the folder's next opening warns
// once, with Undo ready; the opening after that says nothing more.
TEST_F(HonestOutcomesTest, ACutOffSortIsToldOnceWhenItsFolderOpens)
{
    const QString folder = folderOf(QStringLiteral("Cut"));
    const Journal& journal = run->journal();
    // A run of five moves that got through three, whose process is gone.
    Batch batch = Batch::make(QStringLiteral("Sorted Cut"), folder);
    for (int i = 0; i < 5; ++i)
        batch.moves.push_back({folder + QStringLiteral("/notes %1.txt").arg(i), folder + QStringLiteral("/Notes/notes %1.txt").arg(i), false});
    ASSERT_TRUE(journal.save(batch));
    QDir().mkpath(folder + QStringLiteral("/Notes"));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QFile::rename(batch.moves[size_t(i)].from, batch.moves[size_t(i)].to));
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForFinished());
    const QString marker = journal.folder() + QLatin1Char('/') + batch.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".running");
    ASSERT_TRUE(TestSupport::writeFile(marker, "pid " + QByteArray::number(gone.processId()) + "\ndone 0\ndone 1\n"));
    journal.recoverAll();
    ASSERT_FALSE(QFile::exists(marker));

    openReady(folder);
    EXPECT_EQ(toastText(), QStringLiteral("The last Zuro here stopped after 3 of 5 files. Nothing was lost, and Undo puts back what moved."));
    auto* undo = window->findChild<GlassButton*>(QStringLiteral("undoButton"));
    ASSERT_TRUE(undo);
    EXPECT_TRUE(undo->isEnabled());
    // The warning speaks about the folder's map: it stands across the map,
    // not the window, and above the map's caption.
    const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
    const QWidget* centre = window->findChild<QWidget*>(QStringLiteral("gridCard"));
    ASSERT_TRUE(toast && centre);
    const QRect map(centre->mapTo(window.get(), QPoint(0, 0)), centre->size());
    EXPECT_TRUE(map.contains(toast->geometry())) << "toast " << toast->geometry().x() << "+" << toast->width();
    EXPECT_LE(std::abs(toast->geometry().center().x() - map.center().x()), 1);
    const auto* folderMap = window->findChild<FolderMap*>();
    ASSERT_TRUE(folderMap);
    if (!folderMap->captionShown().isEmpty()) {
        EXPECT_LT(toast->geometry().bottom(), folderMap->mapTo(window.get(), folderMap->captionGeometry().topLeft()).y());
    }
    shoot(QStringLiteral("cut-off-warning-en"));

    qDeleteAll(window->findChildren<QWidget*>(VKToast::cardID));
    openReady(folder);
    EXPECT_EQ(toastText(), QString()) << "told once";
}

// An undo typed in a terminal while the window shows the sorted folder: the
// window notices and shows the folder as it now is, every file back.
TEST_F(HonestOutcomesTest, AnUndoFromAnotherProgramTurnsTheWindowBack)
{
    const QString folder = folderOf(QStringLiteral("Elsewhere"));
    const auto before = contents(folder);
    openReady(folder);
    pressZuro();
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::sorted; }));
    ASSERT_FALSE(run->movedAway().isEmpty());
    QApplication::processEvents();
    ASSERT_TRUE(window->isDoneShown());

    QProcess undo;
    undo.start(qEnvironmentVariable("VARNOK_BUILD_DIR") + QStringLiteral("/varnok-dossa"), {QStringLiteral("--undo-last")});
    ASSERT_TRUE(undo.waitForFinished(60000));
    ASSERT_TRUE(QString::fromUtf8(undo.readAllStandardOutput()).startsWith(QStringLiteral("undid ")));
    EXPECT_EQ(contents(folder), before);

    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready && run->movedAway().isEmpty(); }, 30000));
    QApplication::processEvents();
    EXPECT_FALSE(window->isDoneShown());
    EXPECT_EQ(run->presentCount(), qint64(before.size()));
}

TEST_F(HonestOutcomesTest, ChooseFolderStartsAtHome)
{
    window->chooseFolder();
    auto* dialog = window->findChild<QFileDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir::homePath());
    dialog->reject();
}

// Questions closed without an answer leave the plan as it was, and the window
// does not claim it was updated; a yes does update it and says so.
TEST_F(HonestOutcomesTest, OnlyAnsweredQuestionsAreToldAsAPlanUpdate)
{
    QuestionsSheet::setAsks(true);
    const auto updated = [this] {
        for (const TidyRun::Line& line : run->lines())
            if (line.text == QStringLiteral("Plan updated with your answers"))
                return true;
        return false;
    };
    const auto clientFolder = [this](const QString& name) {
        const QString folder = folderWith(name, {{"Zentro plan.txt", "plan"}, {"Zentro notes.txt", "notes"}, {"Zentro budget.txt", "budget"}});
        EXPECT_TRUE(QDir(folder).mkpath(QStringLiteral("Zentro work")));
        return folder;
    };
    struct Case {
        const char* name;
        bool answer;
    };
    for (const Case c : {Case {"skipped", false}, Case {"answered", true}}) {
        SCOPED_TRACE(c.name);
        openReady(clientFolder(QString::fromUtf8(c.name)));
        ASSERT_TRUE(waitFor([this] { return window->attachedSheet() != nullptr; }));
        const VizeVuzi before = run->plan();
        if (c.answer)
            window->answerQuestions();
        else
            window->attachedSheet()->reject();
        ASSERT_TRUE(waitFor([this] { return window->attachedSheet() == nullptr; }));
        EXPECT_EQ(updated(), c.answer);
        EXPECT_EQ(run->plan() == before, !c.answer);
    }
}
