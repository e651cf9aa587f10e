/*
 * Drives the main window through opening, reading, planning and moving files, and checks what its
 * labels, buttons, menus, panels and toasts show at each point. A test calls make to build the run
 * and the window over it, fills a temporary folder, opens it and waits for a phase of the run
 * before it looks at widgets found by object name. A semaphore in the fixture can hold one named
 * file in the reader, which keeps the reading phase still long enough to check. The tray item and
 * the login entry are tested without a window. Language, layout direction, look and clock are
 * shared by the whole process, so they are set before the window that should meet them.
 */
#include "mainwindow/LoginItem.h"
#include "mainwindow/MainMenu.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/WindowFixture.h"
#include "views/FolderMap.h"
#include "planning/Remembered.h"
#include "mainwindow/StatusItem.h"

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "moves/Batch.h"
#include "core/L.h"
#include "design/Glass.h"
#include "design/TabSwitch.h"
#include "design/VK.h"
#include "design/VKToast.h"
#include "reading/AnalysisCache.h"
#include "reading/Analyzer.h"
#include "run/WorkPools.h"
#include "panels/FolderBrowser.h"
#include "panels/InsideList.h"
#include "panels/NamesList.h"
#include "panels/PlacesBar.h"
#include "planning/HomeFolders.h"
#include "panels/PlanListView.h"
#include "panels/PlanRow.h"
#include "panels/StepStrip.h"
#include "design/VKLabel.h"
#include "views/BucketRow.h"
#include "views/FileListView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QDropEvent>
#include <QMimeData>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitFor;

// ASSERT_TRUE returns only from the function it stands in, and that function must return void. A
// failed write is therefore recorded against the test, but the caller runs on to its next line.
void write(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(TestSupport::writeFile(path, bytes)); }

// One window over one run, with settings in memory and files in a temporary folder.
class WindowTest : public WindowFixture {
protected:
    // Runs before the base class takes the window and run down, because a reader still blocked on
    // the gate could not finish. This matters when an ASSERT leaves a test between holding a file
    // and releasing it.
    void TearDown() override
    {
        // A hundred permits are far more than the one file per opened folder that the tests hold,
        // and spare permits do no harm at the end of a test.
        gate.release(100);
        WindowFixture::TearDown();
    }
    // Builds the run, wraps its reader, then builds the window, in that order: the wrapper needs
    // the run to exist, and it is in place before the window can open anything. Tests that need a
    // second window call this again after resetting the first.
    void make(bool realReader = false)
    {
        makeRun(realReader);
        auto reader = run->analyse;
        // The earlier reader is captured by value, so the wrapper still has it once run->analyse
        // is overwritten. slowName is looked at on each call, so a test may set it after make.
        run->analyse = [this, reader](const DariVado& file) {
            // The match is on the end of the file's URL: with slowName "photos.zip" the file
            // .../photos.zip waits and the other five of the messy folder pass. An empty slowName
            // holds nothing back.
            if (!slowName.isEmpty() && file.url.toString().endsWith(slowName))
                gate.acquire();
            // Each held file uses up one permit, so one release lets exactly one held file go on
            // and leaves the gate shut for the next folder.
            return reader(file);
        };
        makeWindow();
    }
    // Text files and archives plan into two folders; the two reports are exact copies.
    QString messyFolder(const QString& name = QStringLiteral("Messy Folder"))
    {
        // A different name gives a separate folder with the same six files, which lets one test
        // open fresh content twice.
        const QString folder = dir.path() + QLatin1Char('/') + name;
        write(folder + QStringLiteral("/shopping list.txt"), "eggs, milk, bread");
        write(folder + QStringLiteral("/meeting notes.txt"), "Agenda for Tuesday: budget and hiring");
        write(folder + QStringLiteral("/report.txt"), "Quarterly report with the numbers for the board");
        write(folder + QStringLiteral("/report copy.txt"), "Quarterly report with the numbers for the board");
        // The archives differ in length and in bytes, so they are not copies of each other and the
        // reports stay the single duplicate group that the tests count.
        write(folder + QStringLiteral("/backup.zip"), QByteArray(300, 'z'));
        write(folder + QStringLiteral("/photos.zip"), QByteArray(500, 'p'));
        return folder;
    }
    // Looks the button up on each call, so it also works after a test has replaced its window.
    QString sortLabel() { return find<GlassButton>(QStringLiteral("sortButton"))->label(); }
    void shoot(const QString& name)
    {
        // Refreshes at once instead of waiting for the delayed refresh, so the picture shows the
        // present state of the run.
        window->refreshChrome();
        QApplication::processEvents();
        // Motion runs on the real clock: rows, pills and hubs finish coming in before the picture.
        QElapsedTimer settling;
        settling.start();
        // Used as a plain delay of a little over 1200 ms; its result is of no interest.
        waitFor([&] { return settling.elapsed() > 1200; });
        shootWindow(QStringLiteral("mainwindow"), name);
    }

    QString slowName;
    // Starts with no permits, so the first held file blocks until a test calls release.
    QSemaphore gate;
};

} // namespace

// Opens one folder per look in the same window and stops each opening at five files of six, so the
// chrome of reading and of ready can both be checked without a race.
TEST_F(WindowTest, AFolderIsReadLiveThroughEveryPhaseWithTheChromeOfEach)
{
    make(true); // the real reader
    std::vector<TidyRun::Phase> phases;
    // Records the phases in the order they are announced, for the comparison after the loop.
    QObject::connect(run.get(), &TidyRun::phaseChanged, [&phases](TidyRun::Phase phase) { phases.push_back(phase); });
    EXPECT_TRUE(find<QWidget>(QStringLiteral("emptyState"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("viewSwitch"))->isVisible());

    slowName = QStringLiteral("photos.zip"); // holds the run in reading for a look
    for (VK::Look look : {VK::Look::light, VK::Look::dark}) {
        VK::apply(look);
        // A folder of its own per look: files read once are remembered for the window's life.
        const QString folder = messyFolder(look == VK::Look::light ? QStringLiteral("Messy Folder") : QStringLiteral("Messy Folder 2"));
        slowName = QStringLiteral("photos.zip");
        window->open(folder);
        // Five read while the phase is still reading is a state that lasts, because photos.zip is
        // waiting at the gate. Without the hold the run could pass it between two looks.
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::reading && run->readCount() == 5; }))
            << int(run->phase()) << " read " << run->readCount();
        window->refreshChrome();
        EXPECT_EQ(sortLabel(), QStringLiteral("Reading 5 of 6…"));
        EXPECT_FALSE(find<GlassButton>(QStringLiteral("sortButton"))->isEnabled());
        EXPECT_EQ(find<QLabel>(QStringLiteral("statusLabel"))->text(), QStringLiteral("6 files · Reading 5 of 6 on this Mac"));
        EXPECT_EQ(find<QLabel>(QStringLiteral("folderLabel"))->text(), QFileInfo(folder).fileName());
        EXPECT_EQ(find<QLabel>(QStringLiteral("planTitle"))->text(), QStringLiteral("Thinking"));
        EXPECT_TRUE(find<QWidget>(QStringLiteral("progress"))->isVisible());
        EXPECT_TRUE(find<QWidget>(QStringLiteral("feed"))->isVisible());
        EXPECT_FALSE(find<QWidget>(QStringLiteral("sideTabs"))->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Varnok Dossa – ") + QFileInfo(folder).fileName());
        shoot(look == VK::Look::light ? QStringLiteral("reading-en-light") : QStringLiteral("reading-en-dark"));
        // One permit lets photos.zip through, the count reaches six and the run can go on to
        // planning. The permit is used up, so the second look is held in the same way.
        gate.release();
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
        QApplication::processEvents();
        window->refreshChrome();
        shoot(look == VK::Look::light ? QStringLiteral("ready-en-light") : QStringLiteral("ready-en-dark"));
    }
    // Each opening went reading, planning, ready.
    ASSERT_GE(phases.size(), 3u);
    // Only the first three entries are compared, because the second folder adds its own phases
    // after them.
    EXPECT_EQ(std::vector(phases.begin(), phases.begin() + 3),
        (std::vector {TidyRun::Phase::reading, TidyRun::Phase::planning, TidyRun::Phase::ready}));

    EXPECT_FALSE(find<QWidget>(QStringLiteral("progress"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("feed"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("planTitle"))->text(), QStringLiteral("Your folders"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusLabel"))->text(), QStringLiteral("6 files"));
    // Copies found after reading: the two reports.
    EXPECT_EQ(find<GlassButton>(QStringLiteral("duplicatesButton"))->label(), QStringLiteral("Duplicates (1)"));
    // The number of folders is left open, since it depends on how the real reader's results are
    // planned. With the reader that make uses by default the other tests expect exactly 2.
    EXPECT_TRUE(sortLabel().startsWith(QStringLiteral("Zuro 6 files into "))) << sortLabel().toStdString();
    EXPECT_TRUE(find<GlassButton>(QStringLiteral("sortButton"))->isEnabled());
    EXPECT_FALSE(window->bucketRows().isEmpty());
}

// Opens a real folder first, then forces the phases by hand. The six files and the plan stay as
// they are, so any change in the labels comes from the phase alone.
TEST_F(WindowTest, TheSortButtonAndStatusLineFollowThePhase)
{
    make();
    const QString folder = messyFolder();
    openReady(folder);
    struct Row {
        TidyRun::Phase phase;
        QString label;
        bool enabled;
        QString status;
    };
    const std::vector<Row> table {
        {TidyRun::Phase::reading, QStringLiteral("Reading 6 of 6…"), false, QStringLiteral("6 files · Reading 6 of 6 on this Mac")},
        {TidyRun::Phase::planning, QStringLiteral("Suggesting folders…"), false, QStringLiteral("6 files · suggesting folders")},
        {TidyRun::Phase::sorting, QStringLiteral("Sorting…"), false, QStringLiteral("6 files")},
        // A sort that left every file where it was does not call the folder sorted: it offers them again.
        {TidyRun::Phase::sorted, QStringLiteral("Zuro 6 files into 2 folders"), true, QStringLiteral("6 files")},
        {TidyRun::Phase::undoing, QStringLiteral("Putting back…"), false, QStringLiteral("6 files")},
        {TidyRun::Phase::ready, QStringLiteral("Zuro 6 files into 2 folders"), true, QStringLiteral("6 files")},
    };
    for (const Row& row : table) {
        // The checks follow without a refresh or a wait, so a phase change has to reach the button
        // and the status line at once.
        run->setPhase(row.phase);
        EXPECT_EQ(sortLabel(), row.label) << int(row.phase);
        EXPECT_EQ(find<GlassButton>(QStringLiteral("sortButton"))->isEnabled(), row.enabled) << int(row.phase);
        // The faded look is stored in the alpha property, and it must agree with the enabled
        // state: 1.0 when the button can be pressed, 0.55 when it cannot.
        EXPECT_EQ(find<GlassButton>(QStringLiteral("sortButton"))->property("alpha").toDouble(), row.enabled ? 1.0 : 0.55);
        EXPECT_EQ(find<QLabel>(QStringLiteral("statusLabel"))->text(), row.status) << int(row.phase);
        const bool moving = row.phase == TidyRun::Phase::sorting || row.phase == TidyRun::Phase::undoing;
        // Duplicates can be opened in ready and sorted only. While reading or planning, and while
        // files are being moved or put back, the button is off and fades to 0.45, lower than the
        // sort button's 0.55.
        EXPECT_EQ(find<GlassButton>(QStringLiteral("duplicatesButton"))->isEnabled(),
            row.phase == TidyRun::Phase::ready || row.phase == TidyRun::Phase::sorted)
            << int(row.phase);
        EXPECT_EQ(find<GlassButton>(QStringLiteral("duplicatesButton"))->property("alpha").toDouble(),
            row.phase == TidyRun::Phase::ready || row.phase == TidyRun::Phase::sorted ? 1.0 : 0.45)
            << int(row.phase) << moving;
    }

    // An empty folder has nothing to sort.
    const QString empty = dir.path() + QStringLiteral("/Empty");
    // This folder reaches ready as well, so ready alone does not enable the sort button: there
    // must also be a file to move.
    QDir().mkpath(empty);
    openReady(empty);
    EXPECT_EQ(sortLabel(), QStringLiteral("Nothing to sort"));
    EXPECT_FALSE(find<GlassButton>(QStringLiteral("sortButton"))->isEnabled());
    EXPECT_EQ(find<QLabel>(QStringLiteral("statusLabel"))->text(), QStringLiteral("0 files"));
}

// Calls to refreshChromeSoon made while a refresh is already waiting are folded into it, which
// keeps a burst of changes from redrawing the chrome each time.
TEST_F(WindowTest, ChromeRefreshesOfABurstComeTogetherOnce)
{
    FakeClock clock;
    // The fake clock goes in before make, so the window's delay is measured on it and moves only
    // when the test advances it.
    Clock::replace(&clock);
    make();
    const int before = window->chromeRefreshes();
    for (int i = 0; i < 50; ++i)
        window->refreshChromeSoon();
    // At 99 nothing has run, and one more brings the total to 100 and exactly one refresh for the
    // fifty calls. The 500 after that add none, so the refresh does not repeat by itself.
    clock.advance(99);
    EXPECT_EQ(window->chromeRefreshes(), before);
    clock.advance(1);
    EXPECT_EQ(window->chromeRefreshes(), before + 1);
    clock.advance(500);
    EXPECT_EQ(window->chromeRefreshes(), before + 1);
    window->refreshChromeSoon();
    window.reset(); // a window gone before its refresh is due: nothing runs
    clock.advance(100);
}

// Checks the mode in both directions: the switch must change the stored setting and the view, and
// setViewMode must change the setting and move the switch.
TEST_F(WindowTest, TheViewModeIsStoredAndAnUnknownOneShowsTheMap)
{
    // Stored before make so that the new window meets a value that matches no mode. It has to fall
    // back to the map, segment 0, rather than show nothing.
    defaults.setString(QStringLiteral("viewMode"), QStringLiteral("sideways"));
    make();
    // The plain list stands in any mode's place and shows every file in the centre.
    window->setCentreView(ViewMode::cloud, std::make_unique<FileListView>());
    openReady(messyFolder());
    auto* views = find<TabSwitch>(QStringLiteral("viewSwitch"));
    EXPECT_EQ(window->shownMode(), ViewMode::graph);
    EXPECT_EQ(views->selectedSegment(), 0);

    views->setSelectedSegment(3);
    // Setting the segment from code only moves the switch here, so the test emits triggered itself
    // to stand for a person's click. Segment 3 is the grid.
    Q_EMIT views->triggered();
    EXPECT_EQ(defaults.string(QStringLiteral("viewMode")), QStringLiteral("grid"));
    EXPECT_EQ(window->shownMode(), ViewMode::grid);

    window->setViewMode(ViewMode::list);
    EXPECT_EQ(defaults.string(QStringLiteral("viewMode")), QStringLiteral("list"));
    EXPECT_EQ(views->selectedSegment(), 1);
    window->setViewMode(ViewMode::cloud);
    // The cast is valid only because this test put a FileListView in the cloud's place above. With
    // another view there it would be undefined behaviour.
    auto& list = static_cast<FileListView&>(window->centreView(ViewMode::cloud));
    EXPECT_EQ(list.rowCount(), 6);
    EXPECT_FALSE(list.rowText(0).contains(QStringLiteral("<")));
}

// Follows the numbers through ticking: 6 files in 2 folders, then 5 in 2 with one archive out,
// then 4 in 1 with the whole archive folder off.
TEST_F(WindowTest, FolderAndFileTogglesChangeTheIncludedCountAndTheSortLabel)
{
    make();
    window->setCentreView(ViewMode::cloud, std::make_unique<FileListView>());
    openReady(messyFolder());
    window->setViewMode(ViewMode::cloud);
    ASSERT_EQ(run->plan().buckets.size(), 2u);
    // The archives are found by size, not by name or position: the two zip files make a folder of
    // two, and the four text files make the other.
    const Bucket& archives = *std::find_if(run->plan().buckets.begin(), run->plan().buckets.end(),
        [](const Bucket& b) { return b.itemIDs.size() == 2; });
    // A lookup with an id that has no row gives null, which the next line catches.
    BucketRow* row = window->bucketRows().value(archives.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->countText(), QStringLiteral("2"));
    EXPECT_EQ(sortLabel(), QStringLiteral("Zuro 6 files into 2 folders"));

    // One file ticked out of the archives.
    auto& list = static_cast<FileListView&>(window->centreView(ViewMode::cloud));
    // The row is searched by file name, so the test does not depend on the order of the list. The
    // -1 stays if the file is missing and stops the test before the toggle.
    int archiveRow = -1;
    for (int i = 0; i < list.rowCount(); ++i)
        if (list.rowText(i).startsWith(QStringLiteral("backup.zip")))
            archiveRow = i;
    ASSERT_GE(archiveRow, 0);
    // The archive folder goes from 2 files to 1 and the total from 6 to 5. It still receives a
    // file, so the label keeps counting 2 folders.
    list.toggleRow(archiveRow);
    EXPECT_EQ(row->countText(), QStringLiteral("1"));
    EXPECT_FALSE(list.rowTicked(archiveRow));
    EXPECT_EQ(sortLabel(), QStringLiteral("Zuro 5 files into 2 folders"));

    // The whole folder off and on again: the ticked-out file stays out.
    row->clickTick();
    EXPECT_FALSE(row->isTicked());
    EXPECT_EQ(sortLabel(), QStringLiteral("Zuro 4 files into 1 folder"));
    // The folder's tick and the ticks of its files are kept apart: switching the folder back on
    // gives a count of 1, not 2.
    row->clickTick();
    EXPECT_TRUE(row->isTicked());
    EXPECT_EQ(row->countText(), QStringLiteral("1"));

    // Renaming through the row: an empty name is refused, a new one gets the reason.
    row->commitName(QStringLiteral("   "));
    row->commitName(QStringLiteral("Old archives"));
    // Looked up by id, because the id stays the same through a rename while the name is what
    // changes.
    const Bucket* renamed = nullptr;
    for (const Bucket& b : run->plan().buckets)
        if (b.id == archives.id)
            renamed = &b;
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->name, QStringLiteral("Old archives"));
    EXPECT_EQ(renamed->reason, QStringLiteral("Renamed by you"));
}

// Refusal happens in open, before any reading: the phase stays empty and the empty state stays on
// screen. droppedFolder only picks the folder out of a drop.
TEST_F(WindowTest, AProtectedFolderIsRefusedWithAToastAndDropsOpenOnlyFolders)
{
    make();
    const QString code = dir.path() + QStringLiteral("/Tool");
    // A package.json and a .git folder give this folder the marks of a code project, and opening
    // it must be refused.
    write(code + QStringLiteral("/package.json"), "{}");
    write(code + QStringLiteral("/.git/HEAD"), "ref");
    window->open(code);
    EXPECT_EQ(VKToast::showing(window.get()), 1);
    EXPECT_EQ(run->phase(), TidyRun::Phase::empty);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("emptyState"))->isVisible());

    // A drop whose first item is a file opens nothing; a folder first opens it.
    const QString folder = messyFolder();
    // droppedFolder is static and needs only the mime data, so a drop can be tried without moving
    // a mouse over the window.
    auto dropped = [](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        return MainWindow::droppedFolder(&data);
    };
    EXPECT_EQ(dropped({QUrl::fromLocalFile(folder + QStringLiteral("/report.txt")), QUrl::fromLocalFile(folder)}), std::nullopt);
    EXPECT_EQ(dropped({QUrl(QStringLiteral("https://example.com/"))}), std::nullopt);
    // The first item decides alone: the second folder, though it is the refused one, does not
    // matter here.
    ASSERT_EQ(dropped({QUrl::fromLocalFile(folder), QUrl::fromLocalFile(code)}), folder);
    window->open(folder);
    ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
    EXPECT_EQ(run->folder(), folder);
}

// Closing the first window stores its frame in the settings, and a second window made over the
// same settings must come up with it.
TEST_F(WindowTest, TheFrameIsKeptAndTheWindowNeverGetsSmallerThanItsMinimum)
{
    make();
    EXPECT_EQ(window->size(), MainWindow::defaultSize);
    // The QWidget qualifier is needed because MainWindow has a constant of its own called
    // minimumSize, which hides the inherited method of that name.
    EXPECT_EQ(window->QWidget::minimumSize(), MainWindow::minimumSize);
    window->resize(1400, 900);
    window->close();
    EXPECT_TRUE(defaults.contains(MainWindow::frameKey()));
    window.reset();
    make();
    EXPECT_EQ(window->size(), QSize(1400, 900));
    // Qt clamps a resize to the widget's minimum, so asking for 400 by 300 has to stop at 1080 by
    // 660 or above.
    window->resize(400, 300);
    EXPECT_GE(window->width(), 1080);
    EXPECT_GE(window->height(), 660);
}

// Builds a window and its menu bar once per language and compares each listed action with the
// table. Names are object names and stay the same in both languages, so they serve as the key.
TEST_F(WindowTest, TheMenuBarHasEveryItemWithItsShortcutInBothLanguages)
{
    struct Item {
        QString name;
        QString english;
        QString arabic;
        QKeySequence keys;
        // The state right after install, when no hook has been set yet: Settings and Check for
        // Updates are off for that reason.
        bool enabled;
    };
    const std::vector<Item> items {
        {QStringLiteral("about"), QStringLiteral("About Varnok Dossa"), QStringLiteral("حول Varnok Dossa"), {}, true},
        {QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates…"), QStringLiteral("ابحث عن تحديثات…"), {}, false},
        {QStringLiteral("settings"), QStringLiteral("Settings…"), QStringLiteral("الإعدادات…"), QKeySequence(QStringLiteral("Ctrl+,")), false},
        {QStringLiteral("signOut"), QStringLiteral("Sign Out"), QStringLiteral("تسجيل الخروج"), {}, false}, // hidden, so off, while signed out
        {QStringLiteral("quit"), QStringLiteral("Quit Varnok Dossa"), QStringLiteral("أنهِ Varnok Dossa"), QKeySequence(QStringLiteral("Ctrl+Q")), true},
        {QStringLiteral("chooseFolder"), QStringLiteral("Choose Folder…"), QStringLiteral("اختر مجلدًا…"), QKeySequence(QStringLiteral("Ctrl+O")), true},
        {QStringLiteral("openDesktop"), QStringLiteral("Tidy Desktop"), QStringLiteral("رتّب سطح المكتب"), QKeySequence(QStringLiteral("Ctrl+D")), true},
        {QStringLiteral("openDownloads"), QStringLiteral("Tidy Downloads"), QStringLiteral("رتّب التنزيلات"), QKeySequence(QStringLiteral("Ctrl+L")), true},
        {QStringLiteral("openDemo"), QStringLiteral("Open Demo Folder"), QStringLiteral("افتح المجلد التجريبي"), {}, true},
        {QStringLiteral("lockInVault"), QStringLiteral("Lock in Cofra…"), QStringLiteral("اقفل في Cofra…"), QKeySequence(QStringLiteral("Ctrl+Shift+L")), true},
        {QStringLiteral("closeWindow"), QStringLiteral("Close Window"), QStringLiteral("أغلق النافذة"), QKeySequence(QStringLiteral("Ctrl+W")), true},
        {QStringLiteral("undoLastSort"), QStringLiteral("Undo Last Zuro"), QStringLiteral("تراجع عن آخر ترتيب"), QKeySequence(QStringLiteral("Ctrl+Z")), true},
        {QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("نسخ"), QKeySequence(QStringLiteral("Ctrl+C")), true},
        {QStringLiteral("showGraph"), QStringLiteral("As Map"), QStringLiteral("كخريطة"), QKeySequence(QStringLiteral("Ctrl+1")), true},
        {QStringLiteral("showGrid"), QStringLiteral("As Tiles"), QStringLiteral("كمربعات"), QKeySequence(QStringLiteral("Ctrl+4")), true},
        {QStringLiteral("showDuplicates"), QStringLiteral("Duplicates…"), QStringLiteral("Duplicates…"), QKeySequence(QStringLiteral("Ctrl+U")), true},
        {QStringLiteral("showStorage"), QStringLiteral("Storage"), QStringLiteral("التخزين"), QKeySequence(QStringLiteral("Ctrl+Shift+S")), true},
        {QStringLiteral("showActivity"), QStringLiteral("Activity"), QStringLiteral("النشاط"), QKeySequence(QStringLiteral("Ctrl+Y")), true},
        {QStringLiteral("minimise"), QStringLiteral("Minimise"), QStringLiteral("تصغير"), QKeySequence(QStringLiteral("Ctrl+M")), true},
        {QStringLiteral("startTour"), QStringLiteral("Take the Tour"), QStringLiteral("ابدأ الجولة"), {}, true},
    };
    for (bool arabic : {false, true}) {
        // The language is fixed before the window and the menus are made, so their texts are
        // created in it.
        L::fixLanguageForRun(arabic);
        make();
        MainMenu::install(*window);
        QStringList menus;
        for (QAction* menu : window->menuBar()->actions())
            menus << menu->text();
        EXPECT_EQ(menus, arabic ? QStringList({QStringLiteral("Varnok Dossa"), QStringLiteral("ملف"), QStringLiteral("تحرير"), QStringLiteral("عرض"),
                                      QStringLiteral("نافذة"), QStringLiteral("مساعدة")})
                                : QStringList({QStringLiteral("Varnok Dossa"), QStringLiteral("File"), QStringLiteral("Edit"), QStringLiteral("View"),
                                      QStringLiteral("Window"), QStringLiteral("Help")}));
        for (const Item& item : items) {
            // The search goes down through all the menus, so an action is found whichever menu
            // holds it.
            auto* action = window->menuBar()->findChild<QAction*>(item.name);
            ASSERT_NE(action, nullptr) << item.name.toStdString();
            EXPECT_EQ(action->text(), arabic ? item.arabic : item.english) << item.name.toStdString();
            EXPECT_EQ(action->shortcut(), item.keys) << item.name.toStdString();
            EXPECT_EQ(action->isEnabled(), item.enabled) << item.name.toStdString();
        }
        // Signing out is offered only while someone is signed in.
        EXPECT_FALSE(window->menuBar()->findChild<QAction*>(QStringLiteral("signOut"))->isVisible());
        // A hook set later enables its items.
        window->onOpenSettings = [] {};
        // Assigning a hook is a plain assignment that tells nobody, so hooksChanged is what makes
        // the menu look at the hooks again.
        window->hooksChanged();
        EXPECT_TRUE(window->menuBar()->findChild<QAction*>(QStringLiteral("settings"))->isEnabled());
        window->menuBar()->findChild<QAction*>(QStringLiteral("showGrid"))->trigger();
        EXPECT_EQ(window->viewMode(), ViewMode::grid);
        // The window goes before the run it stands on, and the next language then starts with a
        // new pair.
        window.reset();
        run.reset();
    }
    // The language is shared by the whole process, so it is put back for the tests that follow.
    L::fixLanguageForRun(false);
}

// The item asks its two functions, watching and trayAvailable, at each refresh, so the test
// changes the answers and calls refresh to see the effect.
TEST(StatusItem, ShowsWhileFoldersAreWatchedWithItsMenu)
{
    QTemporaryDir support;
    StatusItem item(Journal(SupportFolder {support.path(), false}));
    QStringList watched;
    // Captures the list by reference: later changes to watched are seen at the next refresh
    // without setting the function again.
    item.watching = [&watched] { return watched; };
    item.trayAvailable = [] { return true; };
    item.refresh();
    EXPECT_FALSE(item.isShown());

    watched = {QStringLiteral("/home/me/Downloads")};
    item.refresh();
    EXPECT_TRUE(item.isShown());
    QStringList texts;
    // Separators have no text, so they are written as a dash to make their places part of the
    // comparison.
    for (QAction* action : item.menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList {QStringLiteral("Watching 1 folder"), QStringLiteral("   Downloads"), QStringLiteral("-"),
                         QStringLiteral("Open Varnok Dossa"), QStringLiteral("Undo Last Zuro"), QStringLiteral("Activity…"), QStringLiteral("-"),
                         QStringLiteral("Quit Varnok Dossa")}));
    // The first line is a heading that tells the count, not something to choose, so it is
    // disabled.
    EXPECT_FALSE(item.menu()->actions()[0]->isEnabled());

    // Given with Zeta first, yet Alpha has to lead the menu, which shows that the list is sorted
    // and not kept in the order it came.
    watched = {QStringLiteral("/b/Zeta"), QStringLiteral("/a/Alpha"), QStringLiteral("/c/Mid")};
    item.refresh();
    EXPECT_EQ(item.menu()->actions()[0]->text(), QStringLiteral("Watching 3 folders"));
    EXPECT_EQ(item.menu()->actions()[1]->text(), QStringLiteral("   Alpha")) << "in order of the full paths";

    // No tray on this desktop: nothing shows, whatever is watched.
    item.trayAvailable = [] { return false; };
    item.refresh();
    EXPECT_FALSE(item.isShown());
    // The tray is back but the list is empty, so this hides the item for the other reason. Both
    // conditions must hold for it to show.
    item.trayAvailable = [] { return true; };
    watched.clear();
    item.refresh();
    EXPECT_FALSE(item.isShown());
}

// Switches the entry off first to start from a known state, then on, then off. The entry is a real
// file, and its presence is what is checked at the end.
TEST(LoginItem, TheAutostartEntryComesAndGoes)
{
    LoginItem::setOpensAtLogin(false);
    EXPECT_FALSE(LoginItem::opensAtLogin());
    LoginItem::setOpensAtLogin(true);
    EXPECT_TRUE(LoginItem::opensAtLogin());
    EXPECT_TRUE(LoginItem::entryPath().endsWith(QStringLiteral("/autostart/varnok-dossa.desktop")));
    const QByteArray entry = TestSupport::readFile(LoginItem::entryPath());
    // The desktop starts the program a person starts, not the window program.
    EXPECT_TRUE(entry.contains("/varnok-dossa\"\n")) << entry.toStdString();
    LoginItem::setOpensAtLogin(false);
    EXPECT_FALSE(QFile::exists(LoginItem::entryPath()));
}

// Repeats the reading and ready states in Arabic, and also checks where the map places its cards
// while the run is held at five of six.
TEST_F(WindowTest, InArabicTheWindowRunsRightToLeftWithArabicDigits)
{
    L::fixLanguageForRun(true);
    // Direction is set for the whole application before make, so the window is laid out from right
    // to left from the start.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    make();
    for (VK::Look look : {VK::Look::light, VK::Look::dark}) {
        VK::apply(look);
        const QString folder = messyFolder(look == VK::Look::light ? QStringLiteral("مجلد فوضوي") : QStringLiteral("مجلد فوضوي ٢"));
        slowName = QStringLiteral("photos.zip");
        window->open(folder);
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::reading && run->readCount() == 5; }));
        window->refreshChrome();
        EXPECT_EQ(sortLabel(), QStringLiteral("أقرأ ٥ من ٦…"));
        // While reading, every card stands wholly inside the map, clear of the columns beside it.
        auto* map = dynamic_cast<FolderMap*>(&window->centreView(ViewMode::graph));
        ASSERT_NE(map, nullptr);
        // The visible map less 8 pixels on each side, so a card that touches the edge fails as
        // well as one that is cut.
        const QRectF seen = QRectF(QPointF(), QSizeF(map->viewport()->size())).adjusted(8, 8, -8, -8);
        for (const DariVado& file : run->items()) {
            // A file may have no dot, or one that is fully transparent. Neither can be seen, so
            // neither can stand in the wrong place.
            const auto dot = map->dotLook(file.id);
            if (!dot || dot->opacity <= 0)
                continue;
            // Sizes in the map are scaled by the zoom to get view pixels: a side of 40 at zoom 0.5
            // is 20 pixels, and the card reaches 10 pixels each way from its centre.
            const double side = dot->side * map->zoom();
            const QRectF card(map->viewPoint(dot->position) - QPointF(side, side) / 2, QSizeF(side, side));
            EXPECT_TRUE(seen.contains(card)) << file.name().toStdString() << " stands against the map's edge";
        }
        shoot(look == VK::Look::light ? QStringLiteral("reading-ar-light") : QStringLiteral("reading-ar-dark"));
        gate.release();
        ASSERT_TRUE(waitFor([this] { return run->phase() == TidyRun::Phase::ready; }));
        QApplication::processEvents();
        shoot(look == VK::Look::light ? QStringLiteral("ready-ar-light") : QStringLiteral("ready-ar-dark"));
    }
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("statusLabel"))->text().contains(QStringLiteral("٦")));
    // The window is gone before direction and language are switched back, so no live window goes
    // through the change.
    window.reset();
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
}

// At the narrowest the window may be, in either language, the step strip keeps
// the room its three steps need (neither end cut), and the folder's summary
// line stops before the size slider instead of running under it.
TEST_F(WindowTest, TheHeaderKeepsEveryStepAndTheSummaryClearOfTheSliderAndTheSideButtonsSpanTheColumn)
{
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        make();
        // The narrowest width is the hardest case: if everything fits here, the bar has at least
        // as much room at any other width.
        window->resize(MainWindow::minimumSize);
        openReady(messyFolder(arabic ? QStringLiteral("مجلد فوضوي بعنوان طويل جدًا") : QStringLiteral("A messy folder with a long name")));
        window->refreshChrome();
        QApplication::processEvents();
        EXPECT_EQ(window->width(), MainWindow::minimumSize.width());

        auto* steps = window->findChild<StepStrip*>();
        ASSERT_NE(steps, nullptr);
        // A layout short of room may squeeze a widget below its size hint, and that is how a step
        // at either end would be cut.
        EXPECT_GE(steps->width(), steps->sizeHint().width());
        const QRect strip = steps->rect();
        // Only direct children are measured, because geometry is relative to the parent; a deeper
        // child's rectangle could not be compared with the strip's own.
        for (QWidget* pill : steps->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (pill->isVisible()) {
                EXPECT_TRUE(strip.contains(pill->geometry())) << "a step stands wholly inside the strip";
            }
        }

        auto* summary = find<QLabel>(QStringLiteral("statusLabel"));
        auto* slider = find<QWidget>(QStringLiteral("sizer"));
        ASSERT_TRUE(summary && slider);
        const QRect said = summary->geometry();
        const QRect sized = slider->geometry();
        EXPECT_FALSE(said.intersects(sized)) << "the summary runs under the slider";
        // From right to left the slider stands to the left of the summary, so the gap is taken
        // from the slider's right to the summary's left; otherwise it is the other way round. A
        // negative result means they are in the wrong order.
        EXPECT_GE(arabic ? said.left() - sized.right() : sized.left() - said.right(), 24) << "the summary squeezes against the slider";
        // One line, cut where the bar runs out; the whole sentence is its tooltip.
        auto* line = qobject_cast<VKText*>(summary);
        ASSERT_TRUE(line);
        // A height of one line plus 2 pixels for rounding proves that the text did not wrap, since
        // a second line would nearly double it.
        EXPECT_LE(line->sizeHint().height(), int(lineHeightWithArabic(line->font())) + 2) << line->shownText().toStdString();
        // text() keeps the whole sentence and shownText() is what fits, so the tooltip must equal
        // the first and the width check below uses the second.
        EXPECT_EQ(line->toolTip(), line->text());
        EXPECT_LE(QFontMetricsF(line->font()).horizontalAdvance(line->shownText()), line->contentsRect().width() + 1);

        // The side column's buttons span it, so its foot has no ragged edge.
        auto* side = find<QWidget>(QStringLiteral("sideCard"));
        ASSERT_TRUE(side);
        // Takes 32 off for the space at the card's two sides: a card 300 wide leaves 268 for the
        // buttons.
        const int inner = side->width() - 32;
        for (const char* name : {"sortButton", "unsureButton"}) {
            auto* button = find<QWidget>(QString::fromLatin1(name));
            ASSERT_TRUE(button);
            // A hidden button takes no part in the layout, so its width says nothing.
            if (button->isVisible()) {
                EXPECT_EQ(button->width(), inner) << name;
            }
        }
        auto* undo = find<QWidget>(QStringLiteral("undoButton"));
        auto* duplicates = find<QWidget>(QStringLiteral("duplicatesButton"));
        ASSERT_TRUE(undo && duplicates);
        EXPECT_NEAR(undo->width(), duplicates->width(), 1);
        // The two buttons share one line with 8 pixels between them: with 268 inside, 130 + 130 +
        // 8 fills it. The tolerance of 1 covers an odd width that cannot be halved.
        EXPECT_NEAR(undo->width() + duplicates->width() + 8, inner, 1);
        window.reset();
    }
}

// The places bar keeps the folders it read until the person's folders change:
// one added or taken away shows at the next refresh.
TEST_F(WindowTest, ThePlacesBarFollowsTheChosenFolders)
{
    make();
    openReady(messyFolder());
    auto* places = window->findChild<PlacesBar*>();
    ASSERT_NE(places, nullptr);
    const QString extra = dir.path() + QStringLiteral("/Inbox");
    ASSERT_TRUE(QDir().mkpath(extra));
    window->refreshChrome();
    EXPECT_FALSE(places->signature().contains(extra));
    FolderLibrary::add(extra);
    window->refreshChrome();
    EXPECT_TRUE(places->signature().contains(extra));
    FolderLibrary::remove(extra);
    window->refreshChrome();
    EXPECT_FALSE(places->signature().contains(extra));
}

// Goes through the side tabs and the centre views of one opened folder and checks that each panel
// is visible and filled from the same plan.
TEST_F(WindowTest, ThePanelsStandWhereTheWindowShowsThem)
{
    make(true);
    const QString folder = messyFolder();
    openReady(folder);
    window->refreshChrome();

    auto* steps = window->findChild<StepStrip*>();
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->states()[0], StepStrip::State::done);
    auto* places = window->findChild<PlacesBar*>();
    ASSERT_NE(places, nullptr);
    EXPECT_TRUE(places->isVisible());
    EXPECT_TRUE(places->headings().contains(QStringLiteral("Suggested folders")));
    // The Names tab chosen by the window itself (a score card's action) is filled, never a blank panel.
    auto* names = window->findChild<NamesList*>();
    ASSERT_NE(names, nullptr);
    window->showSideTab(1);
    EXPECT_TRUE(names->isVisible());
    EXPECT_EQ(names->rows().size(), run->plan().newNames.size());
    // Whether the plan suggests new names depends on the real reader, so both outcomes are
    // accepted: rows to match the plan, or a visible line saying there are none.
    if (run->plan().newNames.isEmpty()) {
        ASSERT_NE(names->emptyLine(), nullptr);
        EXPECT_TRUE(names->emptyLine()->isVisible());
    }
    window->showSideTab(0);
    auto* inside = window->findChild<InsideList*>();
    ASSERT_NE(inside, nullptr);
    // The messy folder holds files only, so this panel has to say so in words.
    EXPECT_EQ(inside->summary()->text(), QStringLiteral("There are no folders inside this one."));

    window->setViewMode(ViewMode::list);
    auto* list = dynamic_cast<PlanListView*>(&window->centreView(ViewMode::list));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // One row per planned folder. The cast avoids comparing a signed size with an unsigned one.
    EXPECT_EQ(list->rows().size(), qsizetype(run->plan().buckets.size()));

    window->setViewMode(ViewMode::folder);
    auto* browser = dynamic_cast<FolderBrowser*>(&window->centreView(ViewMode::folder));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    // The path is cleaned before comparing, so extra slashes or dots in it do not count as a
    // difference.
    EXPECT_EQ(browser->root(), QDir::cleanPath(folder));
    window->setViewMode(ViewMode::graph);
}

// The list view shows what goes into each folder: up to five pictures a row,
// loaded after the rows are on screen.
TEST_F(WindowTest, ListRowsShowThumbnailsOfWhatGoesThere)
{
    make();
    const QString folder = dir.path() + QStringLiteral("/Pictures here");
    for (int i = 0; i < 8; ++i) {
        QImage picture(64, 48, QImage::Format_RGB32);
        // Hues run from 0 to 280 in steps of 40, so the eight pictures all differ and none is a
        // copy of another.
        picture.fill(QColor::fromHsv(i * 40, 200, 220));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(picture.save(folder + QStringLiteral("/beach %1.png").arg(i)));
    }
    write(folder + QStringLiteral("/notes.txt"), "a few words");
    openReady(folder);
    window->setViewMode(ViewMode::list);
    auto* list = dynamic_cast<PlanListView*>(&window->centreView(ViewMode::list));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([list] { return !list->rows().isEmpty(); }));
    PlanRow* pictures = nullptr;
    // The picture row is recognised by its full set of squares: eight pictures are cut to the
    // limit of five, while the single text file cannot reach it.
    for (PlanRow* row : list->rows())
        if (row->thumbnails().size() == PlanRow::mostThumbnails)
            pictures = row;
    ASSERT_NE(pictures, nullptr) << "no row of eight pictures shows five squares";
    // The squares exist before their pictures do, so the test waits for the filled property on all
    // five instead of checking it at once.
    EXPECT_TRUE(waitFor([pictures] {
        return std::all_of(pictures->thumbnails().cbegin(), pictures->thumbnails().cend(),
            [](const QLabel* square) { return square->property("filled").toBool(); });
    })) << "the squares stay empty";
    // A page of text shrinks to noise in a square this small: it shows its kind's symbol.
    for (PlanRow* row : list->rows()) {
        if (row == pictures)
            continue;
        for (const QLabel* square : row->thumbnails()) {
            EXPECT_FALSE(square->property("filled").toBool()) << "a text file drawn as a tiny page";
        }
    }
    window->setViewMode(ViewMode::graph);
}

// Plays the watcher by moving a file on disk and sending its event, once for the open folder and
// once for another. Both give a toast, but only the first starts a new read.
TEST_F(WindowTest, FilesMovedByRulesAreToldAndTheFolderTheyLeftIsReadAgain)
{
    make();
    const QString folder = messyFolder();
    openReady(folder);
    const quint64 before = run->generation();

    // The watcher moved a file out of the open folder, as its pass would.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Notes")));
    // The move has to be on disk before the event goes out, because the new read sees the disk and
    // not the batch.
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/meeting notes.txt"), folder + QStringLiteral("/Notes/meeting notes.txt")));
    Batch batch = Batch::make(QStringLiteral("Rules"), folder);
    batch.moves.push_back({folder + QStringLiteral("/meeting notes.txt"), folder + QStringLiteral("/Notes/meeting notes.txt"), true});
    Q_EMIT EventHub::shared().watcherMoved(batch.id, folder, QVariant::fromValue(batch));

    ASSERT_TRUE(waitFor([this] { return VKToast::showing(window.get()) == 1; }));
    const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
    ASSERT_NE(toast, nullptr);
    // The toast's sentence is read from its accessible name, and it names the folder by its last
    // part only.
    EXPECT_EQ(toast->accessibleName(), QStringLiteral("Rules moved 1 file in Messy Folder."));
    // The phase is already ready before the new read starts, so waiting for ready alone would pass
    // at once. The higher generation proves that a new read took place.
    ASSERT_TRUE(waitFor([this, before] { return run->generation() > before && run->phase() == TidyRun::Phase::ready; }));
    // Six files less the moved one makes 5: Notes/meeting notes.txt now lies in a subfolder and
    // does not count.
    EXPECT_EQ(run->items().size(), 5u) << "the moved file is no longer read as one of the folder's";

    // A batch in another folder is told, and leaves the open folder as it is.
    const quint64 after = run->generation();
    Batch elsewhere = Batch::make(QStringLiteral("Rules"), dir.path() + QStringLiteral("/Downloads"));
    // These files are never created, so the toast has to be written from the batch alone.
    elsewhere.moves.push_back({dir.path() + QStringLiteral("/Downloads/a.pdf"), dir.path() + QStringLiteral("/Downloads/PDFs/a.pdf"), true});
    Q_EMIT EventHub::shared().watcherMoved(elsewhere.id, elsewhere.root, QVariant::fromValue(elsewhere));
    // Waits for the new sentence rather than for a number of toasts, because the first toast may
    // still be on screen.
    ASSERT_TRUE(waitFor([this] {
        const QWidget* card = window->findChild<QWidget*>(VKToast::cardID);
        return card && card->accessibleName() == QStringLiteral("Rules moved 1 file in Downloads.");
    }));
    // Lets waiting events run first, so a read started by mistake has a chance to raise the
    // generation before it is compared.
    QApplication::processEvents();
    EXPECT_EQ(run->generation(), after);
}
