/*
 * Tests the Watched and History pages against real folders, links and moved files. Watched folders
 * go from the page into the RuleStore and on to the watch hook, and the tests compare both ends.
 * History tests first make real batches with sort(), then open the window and wait until the page
 * has finished reading the journal. An undo also finishes later, so those tests wait for
 * undoFinished before looking at files, and for the list to be read again before counting rows.
 */
#include "SettingsFixture.h"

#include "core/EventHub.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKToast.h"
#include "moves/PutBack.h"
#include "planning/FolderWatcher.h"
#include "planning/RuleStore.h"
#include "settings/HistoryPage.h"
#include "settings/WatchedPage.h"

#include <QDir>
#include <QFile>
#include <QVBoxLayout>

TEST_F(SettingsTest, WatchingDownloadsTwiceListsItOnceAndTheWatcherFollows)
{
    RuleStore store(support);
    FolderWatcher watcher(moves, support);
    // Replaces the recording hook with a real watcher before the page is built, so the checks see
    // what is actually being watched.
    hooks.watch = [&](const QStringList& folders) { watcher.start(folders); };
    WatchedPage* page = make().watched();
    EXPECT_TRUE(textsOf<VKText>(page, QString()).contains(QStringLiteral("No folders are watched.")));

    page->downloadsButton()->click();
    page->downloadsButton()->click();
    EXPECT_EQ(store.watchedFolders(), QStringList {root});
    EXPECT_EQ(watcher.watching(), QStringList {root});
    // Only a real change refreshes the tray, so the second click adds nothing to the count.
    EXPECT_EQ(trayRefreshes, 1);

    // The same folder through a link is the same folder.
    const QString link = temp.path() + QStringLiteral("/Downloads link");
    // The link has a different path but leads to the same root. Comparing paths as plain text
    // would list the folder twice.
    ASSERT_TRUE(QFile::link(root, link));
    chosenFolder = link;
    page->addButton()->click();
    EXPECT_EQ(store.watchedFolders(), QStringList {root});

    page->removeWatched(0);
    EXPECT_TRUE(store.watchedFolders().isEmpty());
    // The watcher is told about the empty list too; otherwise it would go on watching a folder
    // that is no longer listed.
    EXPECT_TRUE(watcher.watching().isEmpty());
    // One refresh for the first add and one for the removal; the repeated click and the link added
    // none.
    EXPECT_EQ(trayRefreshes, 2);
    EXPECT_TRUE(textsOf<VKText>(page, QString()).contains(QStringLiteral("No folders are watched.")));
}

TEST_F(SettingsTest, ProtectedFoldersAreRefusedWithTheAlert)
{
    RuleStore store(support);
    const QString project = temp.path() + QStringLiteral("/code");
    // An empty .git folder is enough to mark its parent as a code project.
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/.git")));
    const QString linkToSystem = temp.path() + QStringLiteral("/etc link");
    // The link sits in the temporary folder and only its target is a system folder, so the refusal
    // has to follow the link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), linkToSystem));
    WatchedPage* page = make().watched();
    for (const QString& folder : {project, linkToSystem}) {
        // Cleared on each pass so that the comparison proves exactly one alert per folder.
        alerts.clear();
        chosenFolder = folder;
        page->addWatched();
        EXPECT_EQ(alerts, QStringList {QStringLiteral("That folder is left alone | System folders and code projects can't be watched.")})
            << folder.toStdString();
    }
    EXPECT_TRUE(store.watchedFolders().isEmpty());
    // Still the starting text, so the watch hook was not called for either refused folder.
    EXPECT_EQ(watched, QStringList {QStringLiteral("not told")});
    chosenFolder.reset(); // cancelled
    page->addWatched();
    EXPECT_TRUE(store.watchedFolders().isEmpty());
}

TEST_F(SettingsTest, HistoryRowsInBothLanguages)
{
    // The order of the two sorts matters: the newest batch is listed first, so the twelve files
    // are expected in row 0 and the single file in row 1.
    sort(QStringLiteral("One"), 1);
    sort(QStringLiteral("Twelve"), 12);
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        SettingsWindowController& settings = shown();
        // Rows are made from what the reading finds, so the texts are taken only once it has ended
        // and both rows exist.
        ASSERT_TRUE(TestSupport::waitFor([&] { return !settings.history()->isReading() && settings.history()->rowsMade() == 2; }));
        const QStringList details = textsOf<VKText>(settings.history(), QStringLiteral("historyDetail"));
        ASSERT_EQ(details.size(), 2);
        // Only the end of the line is compared. The count reads "12 files" in the Arabic pass too,
        // and a single file gets the singular.
        EXPECT_TRUE(details[0].endsWith(L::dot() + QStringLiteral("12 files"))) << details[0].toStdString();
        EXPECT_TRUE(details[1].endsWith(L::dot() + QStringLiteral("1 file"))) << details[1].toStdString();
        // Without this, shown() would hand back the English window in the Arabic pass.
        window.reset();
    }
}

TEST_F(SettingsTest, EmptyHistorySaysSo)
{
    SettingsWindowController& settings = shown();
    // The wait makes sure that the message is the result of a finished reading.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !settings.history()->isReading(); }));
    EXPECT_TRUE(textsOf<VKText>(settings.history(), QString()).contains(QStringLiteral("Nothing sorted yet.")));
}

// A real batch of twelve files goes back whole; the row then says so and the
// toast counts the files in the interface language.
TEST_F(SettingsTest, UndoPutsARealBatchBack)
{
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        // Each pass uses its own title, so the second batch's files cannot clash with those the
        // first pass put back in the root.
        const Batch batch = sort(arabic ? QStringLiteral("Arabic") : QStringLiteral("English"), 12);
        ASSERT_EQ(batch.movedCount(), 12);
        SettingsWindowController& settings = shown();
        HistoryPage* history = settings.history();
        ASSERT_TRUE(TestSupport::waitFor([&] { return !history->isReading() && history->rowsMade() > 0; }));
        QStringList back;
        // The hub is shared by the whole process. With history as the context object, the
        // connection ends when window.reset() destroys the page, while back still exists.
        QObject::connect(&EventHub::shared(), &EventHub::filesPutBack, history, [&](const QStringList& paths) { back = paths; });
        bool finished = false;
        // Connected before the click so that the signal cannot be missed.
        QObject::connect(history, &HistoryPage::undoFinished, history, [&] { finished = true; });
        // Row 0 is the batch just made, also in the second pass, where the English batch already
        // put back lies below it.
        history->list()->itemAt(0)->widget()->findChild<VKButton*>(QStringLiteral("undoBatch"))->click();
        ASSERT_TRUE(TestSupport::waitFor([&] { return finished; }));
        // Each signal overwrites back, so twelve paths mean that the last signal carried the whole
        // batch.
        EXPECT_EQ(back.size(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_TRUE(QFile::exists(root + QStringLiteral("/%1 %2.txt").arg(batch.title).arg(i))) << i;
        // The Arabic toast also writes the number in Arabic digits, ١٢ for 12.
        EXPECT_EQ(toastIn(&settings), arabic ? QStringLiteral("أُعيد ١٢ ملفًا.") : QStringLiteral("Put back 12 files."));
        // The list is read again after an undo, and the put-back labels are counted only when that
        // is done.
        ASSERT_TRUE(TestSupport::waitFor([&] { return !history->isReading(); }));
        // Each pass leaves one more batch put back.
        EXPECT_EQ(textsOf<VKText>(history, QStringLiteral("putBack")).size(), arabic ? 2 : 1);
        window.reset();
    }
}

// A batch put back elsewhere after the list was read moves nothing more: the
// list only catches up.
TEST_F(SettingsTest, UndoOfABatchUndoneMeanwhileMovesNothing)
{
    const Batch batch = sort(QStringLiteral("Tidied"), 3);
    SettingsWindowController& settings = shown();
    HistoryPage* history = settings.history();
    ASSERT_TRUE(TestSupport::waitFor([&] { return !history->isReading() && history->rowsMade() == 1; }));
    // Goes through the journal directly, so the open page still holds the batch as it was before.
    PutBack::run(journal, {batch.id, std::nullopt});
    // A new file now stands where the batch had put one.
    const QString later = root + QStringLiteral("/Documents/Tidied 0.txt");
    // A second undo that went by the page's old list would take this file for the batch's "Tidied
    // 0.txt" and move it away.
    ASSERT_TRUE(TestSupport::writeFile(later, "later"));

    bool finished = false;
    QObject::connect(history, &HistoryPage::undoFinished, history, [&] { finished = true; });
    history->undoBatch(0);
    // undoFinished alone is not enough here, because the put-back label checked below comes from
    // the list being read again.
    ASSERT_TRUE(TestSupport::waitFor([&] { return finished && !history->isReading(); }));
    EXPECT_EQ(TestSupport::readFile(later), QByteArray("later"));
    // No files moved, so there is nothing to announce.
    EXPECT_TRUE(toastIn(&settings).isEmpty());
    EXPECT_EQ(textsOf<VKText>(history, QStringLiteral("putBack")).size(), 1);
    // A position beyond the list must simply return; the test has nothing further to compare.
    history->undoBatch(5); // names no batch
}
