#include "ActivityFixture.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKScrollFade.h"
#include "design/VKToast.h"
#include "moves/Savings.h"
#include "panels/ActivityBatchCard.h"
#include "panels/ActivityWindow.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSemaphore>
#include <QTextLayout>
#include <QThreadPool>
#include <set>

namespace {

// Still motion on a fake clock, in-memory settings, and a window of our own.
class ActivityWindowTest : public ActivityTest {
protected:
    void SetUp() override
    {
        ActivityTest::SetUp();
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), true);
    }
    void TearDown() override
    {
        window.reset();
        pool.waitForDone();
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
        ActivityTest::TearDown();
    }

    ActivityWindow& open()
    {
        window = std::make_unique<ActivityWindow>(pool, journal);
        window->present();
        return *window;
    }

    // Counts the put-backs that came back to the window.
    int& countPutBacks(ActivityWindow& w)
    {
        QObject::connect(&w, &ActivityWindow::putBackFinished, &w, [this] { ++finished; });
        return finished;
    }
    void waitForPutBack(int count = 1) { ASSERT_TRUE(waitUntil([&] { return finished >= count; }, 120000)); }

    int finished = 0;

    QString toastText() const
    {
        const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
        return toast ? toast->accessibleName() : QString();
    }

    FakeClock clock;
    Defaults defaults;
    QThreadPool pool;
    std::unique_ptr<ActivityWindow> window;
};

} // namespace

TEST_F(ActivityWindowTest, AnEmptyJournalSaysSoAndHidesTheTotals)
{
    // An empty batch is no action worth listing.
    ASSERT_TRUE(journal.save(Batch::make(QStringLiteral("Nothing happened"), root)));
    ActivityWindow& w = open();
    EXPECT_EQ(w.summaryLabel()->text(), "Nothing has been sorted yet.");
    EXPECT_TRUE(w.cards().empty());
    EXPECT_TRUE(w.statsView()->isHidden());

    // The bytes freed come from the running total, not from the journal.
    Savings::setBytesFreed(1'200'000);
    w.present();
    EXPECT_FALSE(w.statsView()->isHidden());
    ASSERT_EQ(w.statValues().size(), 3);
    EXPECT_EQ(w.statValues()[2]->text(), "1.2 MB");
}

TEST_F(ActivityWindowTest, ListsActionsNewestFirstAndPagesByTwentyFour)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-40);
    for (int i = 0; i < 30; ++i)
        recorded(QStringLiteral("Sort %1").arg(i), 1, start.addSecs(i * 3600));
    ActivityWindow& w = open();
    ASSERT_EQ(w.cards().size(), 24u);
    EXPECT_EQ(w.batches().front().title, "Sort 29");
    ASSERT_NE(w.moreBatchesButton(), nullptr);
    EXPECT_EQ(w.moreBatchesButton()->text(), "Show 6 more");
    EXPECT_FALSE(w.moreBatchesButton()->toolTip().isEmpty());
    EXPECT_EQ(w.statValues()[0]->text(), "30");

    click(w.moreBatchesButton());
    EXPECT_EQ(w.cards().size(), 30u);
    EXPECT_EQ(w.moreBatchesButton(), nullptr);
}

// The window opens on its history: the keys scroll the list, no caret waits
// in the search field, and a long history shows no scroller until it moves.
TEST_F(ActivityWindowTest, OpensOnItsHistoryWithTheScrollerAtRest)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-2);
    for (int i = 0; i < 12; ++i)
        recorded(QStringLiteral("Sort %1").arg(i), 1, start.addSecs(i * 60));
    ActivityWindow& w = open();
    QApplication::processEvents();
    auto* search = w.findChild<QLineEdit*>();
    auto* list = w.findChild<QScrollArea*>();
    ASSERT_TRUE(search && list);
    EXPECT_FALSE(search->hasFocus());
    EXPECT_EQ(w.focusWidget(), list);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the history must run past the window";
    auto* scroller = w.findChild<QScrollBar*>(QStringLiteral("overlayScroller"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_FALSE(scroller->isVisible());
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(list, &pageDown);
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(scroller->isVisible());
    // The card the footer cuts fades into the page.
    auto* fade = w.findChild<VKScrollFade*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->fadesBottom());
    // The footer's top line stands out from the footer and from the list under it.
    auto* footer = w.findChild<QWidget*>(QStringLiteral("activityFooter"));
    ASSERT_NE(footer, nullptr);
    const QImage bar = footer->grab().toImage();
    EXPECT_GT(std::abs(bar.pixelColor(bar.width() / 2, 0).lightness() - bar.pixelColor(bar.width() / 2, 10).lightness()), 24);
}

// Long file names give way before their folders: each folder reads whole and
// the folders stand in one column, in either language.
TEST_F(ActivityWindowTest, FoldersReadWholeInOneColumnBesideLongNames)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        LanguageScope language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        Batch batch = Batch::make(QStringLiteral("Tidied Downloads"), QStringLiteral("/home/u/Downloads"));
        for (int i = 0; i < 4; ++i)
            batch.moves.push_back({QStringLiteral("/home/u/Downloads/invoice from the electricity and water company of the old town for the quarter ending in the autumn of year %1.pdf").arg(i),
                QStringLiteral("/home/u/Downloads/Documents/Invoices 202%1/x%1.pdf").arg(i), i != 2});
        ASSERT_TRUE(journal.save(batch));
        ActivityWindow& w = open();
        ASSERT_EQ(w.cards().size(), 1u);
        click(w.cards()[0]->toggleButton());
        QApplication::processEvents();
        const auto folders = w.cards()[0]->findChildren<VKText*>(QStringLiteral("activityDestination"));
        ASSERT_EQ(folders.size(), 4);
        std::set<int> edges;
        for (const VKText* folder : folders) {
            EXPECT_EQ(folder->shownText(), folder->text());
            edges.insert(folder->mapTo(&w, QPoint(arabic ? folder->width() : 0, 0)).x());
        }
        // A path reads as a path in either language: drawn left to right,
        // its closing slash after the last folder, never before the first.
        const QString path = folders[0]->shownText();
        QTextLayout layout(path, folders[0]->font());
        QTextOption option;
        option.setTextDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(10000);
        layout.endLayout();
        const int slash = int(path.lastIndexOf(QLatin1Char('/')));
        // (Inside each word: a run's first position may stand at its far end.)
        EXPECT_LT(line.cursorToX(int(path.indexOf(QStringLiteral("Documents"))) + 1), line.cursorToX(int(path.indexOf(QStringLiteral("Invoices"))) + 1));
        EXPECT_LT(line.cursorToX(int(path.indexOf(QStringLiteral("2020"))) + 1), line.cursorToX(slash)) << "the slash closes the path";
        EXPECT_EQ(edges.size(), 1u) << "the folders start at one line";
        // Nothing in a row stands on anything else.
        for (const VKText* folder : folders) {
            for (const QWidget* other : folder->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != folder && other->isVisible()) {
                    EXPECT_FALSE(other->geometry().intersects(folder->geometry())) << other->metaObject()->className();
                }
            }
        }
        for (const VKText* name : w.cards()[0]->findChildren<VKText*>(QStringLiteral("activitySource")))
            EXPECT_NE(name->shownText(), name->text()) << "the long name gives way";
        window.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QDir(journal.folder()).removeRecursively();
    }
}

TEST_F(ActivityWindowTest, AnOpenedCardPagesItsFilesByNinetySix)
{
    const Batch big = recorded(QStringLiteral("Tidied Downloads"), 150);
    ActivityWindow& w = open();
    ASSERT_EQ(w.cards().size(), 1u);
    EXPECT_EQ(w.cards()[0]->listedFiles(), 0);
    EXPECT_EQ(w.cards()[0]->toggleButton()->text(), "Show files");

    click(w.cards()[0]->toggleButton());
    ActivityBatchCard* card = w.cards()[0];
    EXPECT_EQ(card->toggleButton()->text(), "Hide files");
    EXPECT_EQ(card->listedFiles(), 24);
    EXPECT_EQ(card->moreButton()->text(), "Show 96 more of 126 left");
    click(card->moreButton());
    EXPECT_EQ(w.cards()[0]->listedFiles(), 120);
    EXPECT_EQ(w.cards()[0]->moreButton()->text(), "Show 30 more of 30 left");
    click(w.cards()[0]->moreButton());
    EXPECT_EQ(w.cards()[0]->listedFiles(), 150);
    EXPECT_EQ(w.cards()[0]->moreButton(), nullptr);

    // An action no longer listed is left alone.
    w.toggleFiles(QUuid::createUuid());
    w.showMoreMoves(QUuid::createUuid());
    EXPECT_EQ(w.cards()[0]->listedFiles(), 150);
}

TEST_F(ActivityWindowTest, SearchFindsSourceAndTargetPathsAndKeepsMatchesOpen)
{
    sort(QStringLiteral("Tidied invoices"), 2, QStringLiteral("Invoices/2025"), QStringLiteral("bill"));
    sort(QStringLiteral("Tidied photos"), 3, QStringLiteral("Pictures"), QStringLiteral("holiday"));
    ActivityWindow& w = open();
    const QString counted = w.statValues()[0]->text();
    ASSERT_EQ(w.cards().size(), 2u);

    w.searchField()->setText(QStringLiteral("  invoices/2025\t"));
    ASSERT_EQ(w.cards().size(), 1u);
    EXPECT_EQ(w.batches()[0].title, "Tidied invoices");
    EXPECT_EQ(w.cards()[0]->listedFiles(), 2);

    w.searchField()->setText(QStringLiteral("HOLIDAY 1"));
    ASSERT_EQ(w.cards().size(), 1u);
    EXPECT_EQ(w.batches()[0].title, "Tidied photos");

    w.searchField()->setText(QStringLiteral("zebra"));
    EXPECT_TRUE(w.cards().empty());
    EXPECT_EQ(TestSupport::seen(w.summaryLabel()->text()), "No action moved a file called “zebra”.");
    EXPECT_EQ(w.statValues()[0]->text(), counted); // searching never rebuilds the totals

    w.searchField()->clear();
    ASSERT_EQ(w.cards().size(), 2u);
    for (ActivityBatchCard* card : w.cards())
        EXPECT_GT(card->listedFiles(), 0); // what a search found stays open
}

TEST_F(ActivityWindowTest, PuttingBackOneFileThenTheRestRestoresThemOnDisk)
{
    const Batch batch = sort(QStringLiteral("Tidied Downloads"), 10);
    ASSERT_EQ(batch.movedCount(), 10);
    std::optional<Batch> reported;
    ActivityWindow& w = open();
    w.onPutBack = [&](const Batch& before) { reported = before; };
    countPutBacks(w);

    click(w.cards()[0]->toggleButton());
    ActivityBatchCard* card = w.cards()[0];
    EXPECT_EQ(card->statusLabel()->text(), "Sorted");
    EXPECT_EQ(card->putBackButton()->text(), "Undo");
    click(card->fileButtons()[3]);
    waitForPutBack();

    EXPECT_TRUE(FileSystem::exists(batch.moves[3].from));
    EXPECT_FALSE(FileSystem::exists(batch.moves[3].to));
    EXPECT_TRUE(FileSystem::exists(batch.moves[4].to));
    EXPECT_EQ(toastText(), "Put back 1 file.");
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->movedCount(), 10); // as it was before the put-back
    card = w.cards()[0];
    EXPECT_EQ(card->statusLabel()->text(), "Partly put back");
    EXPECT_EQ(card->putBackButton()->text(), "Put the rest back");
    EXPECT_EQ(card->fileButtons()[3], nullptr);
    // The file back where it was keeps its columns in line with the others.
    QCoreApplication::processEvents();
    std::set<int> starts;
    for (const VKText* destination : card->findChildren<VKText*>(QStringLiteral("activityDestination")))
        starts.insert(destination->mapTo(card, QPoint(0, 0)).x());
    EXPECT_EQ(starts.size(), 1u) << "every file's folder starts at one place, the one put back too";

    // One file went elsewhere since: it stays there and the toast says so.
    const QString movedAway = temp.path() + QStringLiteral("/elsewhere.txt");
    ASSERT_TRUE(QFile::rename(batch.moves[7].to, movedAway));
    click(card->putBackButton());
    waitForPutBack(2);
    EXPECT_EQ(toastText(), "Put back 8 files. 1 had moved since and stayed where they are.");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FileSystem::exists(batch.moves[size_t(i)].from), i != 7) << i;
    EXPECT_TRUE(FileSystem::exists(movedAway));
    EXPECT_EQ(journal.batch(batch.id)->movedCount(), 1);
}

TEST_F(ActivityWindowTest, ASecondClickWhileAPutBackRunsDoesNothingTwice)
{
    const Batch batch = sort(QStringLiteral("Tidied Downloads"), 30);
    ActivityWindow& w = open();
    countPutBacks(w);
    pool.setMaxThreadCount(1);
    // Hold the pool so both clicks land while the first put-back waits.
    QSemaphore gate;
    pool.start([&] { gate.acquire(); });
    VKButton* undo = w.cards()[0]->putBackButton();
    click(undo);
    click(undo);
    w.undoOne(batch.id, 5); // covered by the whole batch going back
    gate.release();
    waitForPutBack();
    pool.waitForDone();
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(toastText(), "Put back 30 files.");
    const Batch after = *journal.batch(batch.id);
    EXPECT_EQ(after.movedCount(), 0);
    EXPECT_TRUE(after.undone);
    EXPECT_EQ(w.cards()[0]->statusLabel()->text(), "Put back");
    EXPECT_EQ(w.cards()[0]->putBackButton(), nullptr);
}

TEST_F(ActivityWindowTest, BatchAndFileAreTwoValuesEvenPastOneHundredThousandMoves)
{
    // Packed into one number, file 100000 of the newest batch would have named
    // file 0 of the next one.
    const QString older = file(QStringLiteral("older.txt"));
    const Batch first = Mover::perform(journal, {{older, root + QStringLiteral("/Old")}}, QStringLiteral("Older"), root);
    Batch big = Batch::make(QStringLiteral("Huge"), root);
    big.date = first.date.addSecs(60);
    const QString last = file(QStringLiteral("Sorted/last.txt"));
    for (int i = 0; i < 100000; ++i)
        big.moves.push_back({root + QStringLiteral("/gone%1.txt").arg(i), root + QStringLiteral("/Sorted/gone%1.txt").arg(i), true});
    big.moves.push_back({root + QStringLiteral("/last.txt"), last, true});
    ASSERT_TRUE(journal.save(big));

    ActivityWindow& w = open();
    ASSERT_EQ(w.batches().size(), 2u);
    ASSERT_EQ(w.batches()[0].id, big.id);
    countPutBacks(w);
    w.undoOne(big.id, 100000);
    waitForPutBack();
    EXPECT_TRUE(FileSystem::exists(root + QStringLiteral("/last.txt")));
    EXPECT_TRUE(FileSystem::exists(first.moves[0].to)); // the older batch is untouched
    EXPECT_EQ(toastText(), "Put back 1 file.");
}

// A batch that moved no file reads neither as done nor as something to undo.
TEST_F(ActivityWindowTest, ABatchThatMovedNothingOffersNoUndo)
{
    const Batch made = Mover::makeFolder(journal, root, root, QStringLiteral("Receipts"));
    ASSERT_EQ(made.createdFolders.size(), 1);
    ActivityWindow& w = open();
    ASSERT_EQ(w.cards().size(), 1u);
    EXPECT_EQ(w.cards()[0]->statusLabel()->text(), "Nothing moved");
    EXPECT_EQ(w.cards()[0]->putBackButton(), nullptr);
}
