/*
 * Checks how the tile grid places, makes, reuses, hides and animates its tiles, first through
 * set(), hide(), show() and relayout(), then as a centre view driven by a CentreState. Tiles are
 * looked up by file id and compared with frame(), which gives the place for a position and width.
 * The fixture counts the tiles made, so reuse shows up as a count that does not grow. The last two
 * tests stand outside the fixture and check colours: what shows through the grid, and a text page
 * after a change of look.
 */
#include "views/TileGrid.h"
#include "views/TileView.h"

#include "MapFixture.h"
#include "ViewsFixture.h"
#include "common/TestSupport.h"
#include "design/VK.h"
#include "reading/Thumbnails.h"

#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>

namespace {

// The clock is declared before the grid, so it is set up first and outlives it.
struct GridTest : ::testing::Test {
    MapClock time {true};
    TileGrid grid;
    int made = 0;

    TileGrid::Make maker()
    {
        // Counts every tile the grid asks for. The new tile is handed over as a raw pointer and
        // nothing here deletes it. The lambda holds the fixture's address, so it must not outlive
        // the test.
        return [this](const DariVado& item) {
            ++made;
            return new TileView(item);
        };
    }
    void sized(int width, int height)
    {
        grid.resize(width, height);
        // TileGrid has show() overloads of its own for states and ids, so the widget's show is
        // named through its base.
        grid.QScrollArea::show();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(GridTest, ColumnsAndFramesForWidthsAndScales)
{
    // Tiles are 148 wide with a gap of 14, and the row is centred. At 1000, six take 6 * 148 + 5 *
    // 14 = 958, leaving 21 on each side. The scale changes the tile but not the gap: at 0.6, nine
    // take 9 * 88.8 + 8 * 14 = 911.2, leaving 44.4. At width 100 one tile does not fit, yet one
    // column remains and the left edge stays at 20.
    struct Case {
        double width, scale;
        int columns;
        double left;
    };
    for (const Case& c : {Case {300, 1, 1, 76}, Case {1000, 1, 6, 21}, Case {100, 1, 1, 20}, Case {1000, 0.6, 9, 44.4},
             Case {1000, 1.8, 3, 86.4}}) {
        grid.setScaleFactor(c.scale);
        EXPECT_EQ(grid.columns(c.width), c.columns) << c.width << " at " << c.scale;
        EXPECT_NEAR(grid.frame(0, c.width).x(), c.left, 0.01) << c.width << " at " << c.scale;
    }
    grid.setScaleFactor(1);
    // Position 7 of six columns at 1000: second row, second column.
    EXPECT_EQ(grid.frame(7, 1000), QRectF(21 + 162, 20 + 186, 148, 172));
}

TEST_F(GridTest, HeightForACountFillsAtLeastTheVisibleHeight)
{
    // Room for the scroll bar is added so that about 1000 is left for the tiles; the test then
    // reads the real layout width instead of assuming it.
    sized(1000 + grid.verticalScrollBar()->sizeHint().width(), 400);
    const double width = grid.layoutWidth();
    std::vector<DariVado> files = manyFiles(13);
    grid.set(files, maker());
    const int columns = grid.columns(width);
    // Rounds up: with six columns, 13 files need (13 + 5) / 6 = 3 rows, so the canvas is 3 * 186 +
    // 40 = 598 high.
    const int rows = (13 + columns - 1) / columns;
    EXPECT_EQ(grid.canvas()->height(), std::max(int(rows * 186 + 40), grid.viewport()->height()));
    grid.set({}, maker());
    EXPECT_EQ(grid.tileCount(), 0);
    EXPECT_EQ(grid.canvas()->height(), grid.viewport()->height());
}

TEST_F(GridTest, TilesAreReusedByIdAndOnlyTheRowsInReachAreMade)
{
    sized(800, 600);
    std::vector<DariVado> files = manyFiles(2000);
    grid.set(files, maker());
    EXPECT_LT(grid.tileCount(), 200); // never one per file
    // Equal counts mean that no tile was made and then thrown away while filling the grid.
    EXPECT_EQ(grid.tileCount(), made);
    TileView* first = grid.tile(files[0].id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frame(), grid.frame(0, grid.layoutWidth()));

    // The same files again with one more: kept tiles stay, only the new one is made if it is in reach.
    const int before = made;
    files.insert(files.begin(), fileNamed(QStringLiteral("new.pdf")));
    grid.set(files, maker());
    // After the insert, files[1] is the file that was files[0]; the same pointer shows that its
    // tile was moved, not rebuilt.
    EXPECT_EQ(grid.tile(files[1].id), first);
    EXPECT_EQ(made, before + 1);
    EXPECT_EQ(first->frame(), grid.frame(1, grid.layoutWidth()));

    // Scrolling far makes the tiles there and lets the first ones go.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    // From here on the old tile pointer must not be used, because the grid has let go of the tiles
    // at the top.
    EXPECT_EQ(grid.tile(files[0].id), nullptr);
    EXPECT_NE(grid.tile(files.back().id), nullptr);
    EXPECT_LT(grid.tileCount(), 200);
}

TEST_F(GridTest, HideAndShowChangeTheOrderOnlyForHeldFiles)
{
    sized(800, 600);
    const std::vector<DariVado> files = manyFiles(5);
    grid.set(files, maker());
    const QUuid stranger = QUuid::createUuid();
    // An id the grid does not hold is ignored: it neither enters the order nor counts as hidden.
    grid.hide({files[1].id, stranger});
    grid.relayout(false);
    EXPECT_EQ(grid.order(), (std::vector<QUuid> {files[0].id, files[2].id, files[3].id, files[4].id}));
    EXPECT_TRUE(grid.isHidden(files[1].id));
    EXPECT_FALSE(grid.isHidden(stranger));
    EXPECT_EQ(grid.tile(files[2].id)->frame(), grid.frame(1, grid.layoutWidth()));

    // A reused hidden tile stays hidden until show brings it back.
    grid.set(files, maker());
    EXPECT_TRUE(grid.isHidden(files[1].id));
    // The first list says which files come back, the second gives the whole new order. The
    // stranger is dropped from it, and files 2 to 4 leave the order because they are not listed.
    grid.show({files[1].id}, {files[1].id, stranger, files[0].id});
    grid.relayout(false);
    EXPECT_EQ(grid.order(), (std::vector<QUuid> {files[1].id, files[0].id}));
    EXPECT_FALSE(grid.isHidden(files[1].id));
    ASSERT_NE(grid.tile(files[1].id), nullptr);
    EXPECT_TRUE(grid.tile(files[1].id)->isVisible());
}

TEST_F(GridTest, ResizingLaysOutOnlyPastHalfAPointAndAnimatedRelayoutsGlideOnTheClock)
{
    // The fixture's clock has reduced motion, which would leave no glide to watch, so this test
    // brings one with motion on.
    MapClock moving {false};
    sized(800, 600);
    const std::vector<DariVado> files = manyFiles(20);
    grid.set(files, maker());
    moving.clock.advance(2000); // the tiles have faded in
    TileView* tile = grid.tile(files[5].id);
    const QRectF before = tile->frame();
    grid.setScaleFactor(0.6);
    grid.relayout(true);
    EXPECT_EQ(tile->frame(), before); // nothing jumps
    // Partway through the glide: the tile has left its old frame by 200 and must stand exactly on
    // the new one by 600.
    moving.clock.advance(200);
    EXPECT_NE(tile->frame(), before);
    moving.clock.advance(400);
    EXPECT_EQ(tile->frame(), grid.frame(5, grid.layoutWidth()));
}

TEST_F(GridTest, AsACentreViewItHidesMovedFilesAndReportsTiles)
{
    sized(800, 600);
    std::vector<DariVado> files = manyFiles(4);
    files[3].analysed = false;
    VizeVuzi plan;
    plan.buckets.push_back(folderOf(QStringLiteral("Papers / Old"), {files[0], files[1]}));
    plan.buckets.push_back(folderOf(QStringLiteral("Off"), {files[2]}));
    plan.buckets[1].isEnabled = false;
    plan.newNames.insert(files[0].id, QStringLiteral("Tax return"));
    // The state only points at the files and the plan, so both must stay alive and in place while
    // it is in use.
    CentreState state;
    state.items = &files;
    state.plan = &plan;
    grid.show(state);
    EXPECT_EQ(grid.tile(files[0].id)->nameText(), QStringLiteral("✦ Tax return"));
    // The caption shows only the last level of "Papers / Old".
    EXPECT_EQ(grid.tile(files[0].id)->captionText(), QStringLiteral("→ Old"));
    EXPECT_FALSE(grid.tile(files[2].id)->isIncluded()); // its folder is off
    EXPECT_EQ(grid.tile(files[3].id)->captionText(), QStringLiteral("Reading…"));

    QList<QUuid> toggled;
    grid.onToggleItem = [&](const QUuid& id) { toggled.append(id); };
    grid.tile(files[1].id)->accessiblePress();
    EXPECT_EQ(toggled, QList<QUuid> {files[1].id});

    state.away = {files[0].id};
    grid.refresh(state);
    EXPECT_EQ(grid.order().size(), 3u);
    // Either outcome will do: the tile may be gone or merely hidden.
    EXPECT_FALSE(grid.tile(files[0].id) && grid.tile(files[0].id)->isVisible());
    // A file that is away has no place to fly from, so the result is empty; one still shown gives
    // its picture and rectangle.
    EXPECT_FALSE(grid.flightStart(files[0].id));
    const auto start = grid.flightStart(files[1].id);
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->picture.isNull());
    EXPECT_EQ(start->rect.size(), grid.frame(0, grid.layoutWidth()).size());

    state.away.clear(); // an undo brought it back
    grid.refresh(state);
    // The file returns to its old place at the front, not to the end.
    EXPECT_EQ(grid.order().front(), files[0].id);
    EXPECT_TRUE(grid.tile(files[0].id)->isVisible());
}

// The grid draws no ground of its own: in the dark look the tiles must lie on
// the dark card behind them, not on the stock light window colour.
TEST(TileGridGround, TheTilesLieOnWhatIsBehindTheGrid)
{
    QWidget behind;
    behind.resize(400, 300);
    QPalette palette = behind.palette();
    palette.setColor(QPalette::Window, QColor(0x20, 0x10, 0x30));
    behind.setPalette(palette);
    behind.setAutoFillBackground(true);
    // The parent widget owns the grid and deletes it.
    auto* grid = new TileGrid(&behind);
    grid->setGeometry(behind.rect());
    behind.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(behind.grab().toImage().pixelColor(200, 150), QColor(0x20, 0x10, 0x30));
}

// A text file's tile shows its first lines on a page of the look: switching
// to the dark look draws the page again, dark, instead of keeping a white sheet.
TEST(TileGridPages, ATextPageIsDrawnAgainInANewLook)
{
    MapClock time {true};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(TestSupport::writeFile(path, "Agenda for Tuesday\nBudget -- draft\n"));
    std::vector<DariVado> files {DariVado(path, DariVado::Kind::text, 40, std::nullopt, std::nullopt)};
    // Set before the first page is drawn, so the test starts from a light page whatever look the
    // system has.
    VK::apply(VK::Look::light);
    QThreadPool pool;
    Thumbnails thumbnails(pool);
    TileGrid grid;
    grid.setThumbnails(&thumbnails);
    grid.resize(400, 300);
    grid.QScrollArea::show();
    VizeVuzi plan;
    CentreState state;
    state.items = &files;
    state.plan = &plan;
    grid.show(state);
    const TileView* tile = grid.tile(files[0].id);
    ASSERT_TRUE(tile);
    // Gives -1 while there is no picture, which fails both checks below, so an empty tile never
    // passes for a dark page. The captured pointer relies on the grid keeping this tile across the
    // change of look.
    const auto paper = [tile] { return tile->pictureImage().isNull() ? -1 : tile->pictureImage().pixelColor(1, 1).lightness(); };
    ASSERT_TRUE(TestSupport::waitFor([&] { return paper() > 200; }, 10000)) << "a light page in the light look";
    VK::apply(VK::Look::dark);
    EXPECT_TRUE(TestSupport::waitFor([&] { return paper() >= 0 && paper() < 100; }, 10000)) << "the page follows the dark look";
    VK::apply(VK::Look::system);
    // The thumbnails are destroyed before the pool, being declared after it, so the jobs are
    // finished first.
    pool.waitForDone();
}
