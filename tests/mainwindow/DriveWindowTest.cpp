/*
 * Drives the real main window, and the run behind it, against a loopback Google Drive whose
 * contents are a plain list the tests can read and extend. The fixture links the account and fills
 * the list before it builds the window, so each test only has to open the drive's root or scan it.
 * Results are checked on both sides: what the window, run and journal report, and where the served
 * items lie afterwards. Loading, sorting and undoing finish later than the call that starts them,
 * so each is awaited before anything is read.
 */
#include "mainwindow/MainWindow.h"

#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteMover.h"
#include "common/GoogleDriveServer.h"
#include "common/LinkedDrive.h"
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/SupportFolder.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKRow.h"
#include "panels/ActivityBatchCard.h"
#include "panels/ActivityWindow.h"
#include "panels/HomeScreen.h"
#include "panels/PlacesBar.h"
#include "platform/Path.h"
#include "planning/Remembered.h"
#include "reading/AnalysisCache.h"
#include "run/TidyRun.h"
#include "run/WorkPools.h"
#include "views/TileGrid.h"
#include "views/TileView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// One flat colour throughout, encoded as PNG, which loses nothing: a single pixel of the shown
// tile is then enough to tell which picture it came from.
QByteArray solidPicture(const QColor& colour)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The main window over a run whose linked Google account is a loopback Drive.
class DriveWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("guidedSeen"), true);
        RemoteAccounts::useSupportFolder(SupportFolder::standard().path);
        account = LinkedDrive::link(server, defaults);
        RemoteMover::install();
        const QColor colours[] {QColor(220, 40, 40), QColor(40, 160, 60), QColor(40, 80, 220)};
        for (int i = 0; i < 3; ++i) {
            ServedItem picture;
            picture.id = QStringLiteral("pic-%1").arg(i);
            picture.name = QStringLiteral("Holiday %1.jpg").arg(i + 1);
            picture.parent = QStringLiteral("root");
            // The sizes come out as 1000, 1001 and 1002, so the survey test can expect a sum of
            // 3003 bytes. Id, name, hash and colour differ per picture too, so none can pass for
            // another.
            picture.size = 1000 + i;
            picture.mime = QStringLiteral("image/jpeg");
            picture.hash = QStringLiteral("drive-window-%1").arg(i);
            picture.preview = solidPicture(colours[i]);
            server.items.push_back(picture);
        }
        // A folder among the pictures: it is reported as skipped, not as an item, and the survey
        // leaves it out of its file count.
        server.items.push_back(servedFolder(QStringLiteral("trips"), QStringLiteral("Trips"), QStringLiteral("root")));
        run = std::make_unique<TidyRun>(pools, remembered, SupportFolder::standard());
        run->readings().clear();
        // Marks the file as analysed and hands it back otherwise unchanged, so no file's contents
        // are read for the analysis.
        run->analyse = [](const DariVado& file) {
            DariVado read = file;
            read.analysed = true;
            return read;
        };
        // Coordinates never get a place name, so no lookup is made.
        run->namePlace = [](double, double) { return std::nullopt; };
        window = std::make_unique<MainWindow>(*run);
        window->resize(1200, 800);
        window->show();
    }
    // Takes things down against the order of their making: the window refers to the run, and the
    // run was given the pools. The standard defaults are detached last of these because they point
    // at a member that dies with the fixture. The look is reset since the grid test ends in dark.
    void TearDown() override
    {
        window.reset();
        run.reset();
        pools.shutdown();
        RemoteAccounts::remove(account);
        Defaults::replaceStandard(nullptr);
        VK::apply(VK::Look::system);
    }

    Defaults defaults;
    GoogleDriveServer server;
    RemoteAccount account;
    WorkPools pools;
    Remembered remembered;
    std::unique_ptr<TidyRun> run;
    std::unique_ptr<MainWindow> window;
};

TEST_F(DriveWindow, TheDriveRootListsLikeAFolderWithItsPreviews)
{
    window->open(account.root());
    // Both halves are needed: the folder shows that the ready phase belongs to the drive and not
    // to whatever was there before.
    ASSERT_TRUE(TestSupport::waitFor([&] { return run->folder() == account.root() && run->phase() == TidyRun::Phase::ready; }));
    ASSERT_EQ(run->items().size(), 3u);
    EXPECT_EQ(run->items()[0].name(), QStringLiteral("Holiday 1.jpg"));
    ASSERT_EQ(run->skipped().size(), 1u);
    EXPECT_EQ(run->skipped()[0].reason, Scanner::Skip::folder);

    // The drive's top folder is named by its provider, not by the account's id.
    auto* places = window->findChild<PlacesBar*>();
    ASSERT_NE(places, nullptr);
    QStringList titles;
    for (VKRow* row : places->rows())
        titles << row->titleLabel()->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("Google Drive"))) << titles.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(titles.contains(Path::lastComponent(account.root())));

    window->setViewMode(ViewMode::grid);
    auto* grid = dynamic_cast<TileGrid*>(&window->centreView(ViewMode::grid));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(TestSupport::waitFor([&] { return grid->tileCount() == 3; }));
    // Same colours in the same order as the fixture serves them; items are taken by index, so item
    // 0, Holiday 1.jpg, must show the red one.
    const QColor expected[] {QColor(220, 40, 40), QColor(40, 160, 60), QColor(40, 80, 220)};
    for (size_t i = 0; i < 3; ++i) {
        TileView* tile = grid->tile(run->items()[i].id);
        ASSERT_NE(tile, nullptr);
        // A card (the type's icon) may come first; the provider's preview replaces it.
        const QRgb wanted = expected[i].rgb();
        EXPECT_TRUE(TestSupport::waitFor([tile, wanted] {
            const QImage shown = tile->pictureImage();
            return !shown.isNull() && shown.pixelColor(shown.width() / 2, shown.height() / 2).rgb() == wanted;
        })) << i;
    }
    for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
        VK::apply(look);
        QApplication::processEvents();
        QElapsedTimer settling;
        settling.start();
        // The condition looks at the clock alone; waiting this way gives the window 800 ms to
        // settle in the new look before the picture is taken.
        TestSupport::waitFor([&] { return settling.elapsed() > 800; });
        const QString path = TestSupport::screenshotFolder(QStringLiteral("drives")) + QStringLiteral("/drive-grid-")
            + (look == VK::Look::dark ? QStringLiteral("dark") : QStringLiteral("light")) + QStringLiteral(".png");
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }
    window->setViewMode(ViewMode::graph);
}

TEST_F(DriveWindow, TheHomeRadarSurveysTheDrive)
{
    HomeScreen* home = window->homeScreen();
    ASSERT_NE(home, nullptr);
    home->scan({MainFolder {QStringLiteral("Google Drive"), account.root(), QStringLiteral("cloud.fill"), 40, ProviderLogo::googleDrive}});
    ASSERT_TRUE(TestSupport::waitFor([&] { return home->surveys().contains(account.root()); }));
    const FolderSurvey& survey = home->surveys().value(account.root());
    EXPECT_EQ(survey.files, 3);
    EXPECT_EQ(survey.pictures, 3);
    EXPECT_EQ(survey.bytes, 1000 + 1001 + 1002);
    // Files only in the cloud are counted, never sampled: the radar fetches nothing.
    EXPECT_TRUE(survey.samples.empty());
}

// Where an item of the drive lies now: its folder's name and its own.
QString placeOf(ProviderServer& server, const QString& id)
{
    const ServedItem* item = server.find(id);
    if (!item)
        return {};
    // An item whose parent is not served, as expected for one at the top, gives its bare name. An
    // item a.txt inside Trips gives Trips/a.txt, and an unknown id gives an empty string.
    const ServedItem* folder = server.find(item->parent);
    return (folder ? folder->name + QLatin1Char('/') : QString()) + item->name;
}

TEST_F(DriveWindow, ZuroMovesOnTheDriveAndUndoPutsItBack)
{
    const std::pair<const char*, const char*> loose[] {
        {"shopping list.txt", "text/plain"}, {"meeting notes.txt", "text/plain"}, {"backup.zip", "application/zip"}, {"photos.zip", "application/zip"}};
    for (const auto& [name, mime] : loose) {
        ServedItem item;
        // The id uses the list's size while the list grows, so it stays unique: with four items
        // already served, the new ones become loose-4 to loose-7.
        item.id = QStringLiteral("loose-%1").arg(server.items.size());
        item.name = QString::fromUtf8(name);
        item.parent = QStringLiteral("root");
        item.size = 300;
        item.mime = QString::fromUtf8(mime);
        server.items.push_back(item);
    }
    window->open(account.root());
    ASSERT_TRUE(TestSupport::waitFor([&] { return run->folder() == account.root() && run->phase() == TidyRun::Phase::ready; }));
    // Without a planned move the sort would have nothing to do and the checks below would prove
    // nothing.
    ASSERT_FALSE(run->movesInside().empty());
    const size_t before = server.items.size();

    window->sortPressed();
    ASSERT_TRUE(TestSupport::waitFor([&] { return run->phase() == TidyRun::Phase::sorted; }));
    const std::optional<Batch> batch = run->lastBatch();
    ASSERT_TRUE(batch && batch->remote);
    ASSERT_GT(batch->movedCount(), 0);
    EXPECT_EQ(batch->remote->account, account.id);
    // Each file is on the drive where the plan put it.
    for (size_t i = 0; i < batch->moves.size(); ++i) {
        ASSERT_TRUE(batch->moves[i].done);
        // Steps and moves run in parallel, so index i names the same file in both. Only the last
        // folder and the file name are compared, ignoring case: a target ending in Docs/a.txt must
        // match an item a.txt whose parent is named Docs.
        const QString planned = Path::lastComponent(Path::parentOf(batch->moves[i].to)) + QLatin1Char('/') + Path::lastComponent(batch->moves[i].to);
        EXPECT_EQ(placeOf(server, batch->remote->steps[i]->id).toLower(), planned.toLower());
    }
    const qsizetype made = batch->remote->folderIDs.size();
    // A move changes an item's parent and adds nothing, so the list grows by just the folders
    // made: 8 items and 2 new folders give 10.
    EXPECT_EQ(server.items.size(), before + size_t(made));

    // Undo Last Zuro: every file back at the top, the folders made gone.
    window->undoPressed();
    // The journal's flag alone is not enough; the run must also have left its sorting phase before
    // the drive is inspected.
    ASSERT_TRUE(TestSupport::waitFor([&] {
        const auto now = run->journal().batch(batch->id);
        return now && now->undone && run->phase() != TidyRun::Phase::sorting;
    }));
    for (const Batch::Move& move : batch->moves)
        EXPECT_TRUE(std::any_of(server.items.begin(), server.items.end(), [&](const ServedItem& item) {
            return !item.trashed && item.parent == QLatin1String("root") && item.name == Path::lastComponent(move.from);
        })) << move.from.toStdString();
    // A folder counts as gone whether it was deleted outright or put in the trash. The ids come
    // from the copy of the batch taken before the undo.
    for (const QString& id : batch->remote->folderIDs)
        EXPECT_TRUE(!server.find(id) || server.find(id)->trashed) << id.toStdString();

    // Zuro again, then one file put back from the Activity window.
    window->open(account.root());
    ASSERT_TRUE(TestSupport::waitFor([&] { return run->phase() == TidyRun::Phase::ready; }));
    window->sortPressed();
    ASSERT_TRUE(TestSupport::waitFor([&] { return run->phase() == TidyRun::Phase::sorted; }));
    const std::optional<Batch> again = run->lastBatch();
    // Every move must have been done, and there must be at least two: one to put back and one to
    // show that its neighbour stays put.
    ASSERT_TRUE(again && again->movedCount() == int(again->moves.size()) && again->moves.size() >= 2);
    ActivityWindow activity(pools.pool(WorkPools::Pool::moves), run->journal());
    activity.present();
    int finished = 0;
    QObject::connect(&activity, &ActivityWindow::putBackFinished, &activity, [&] { ++finished; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return !activity.cards().empty(); }));
    // The card is toggled before its file buttons are asked for.
    activity.cards()[0]->toggleButton()->click();
    ActivityBatchCard* card = activity.cards()[0];
    ASSERT_GE(card->fileButtons().size(), 2u);
    card->fileButtons()[0]->click();
    ASSERT_TRUE(TestSupport::waitFor([&] { return finished == 1; }));
    const auto after = run->journal().batch(again->id);
    ASSERT_TRUE(after);
    // The first button stands for the first move, so that one alone is no longer done. Its file is
    // back at the top, hence the bare name, and the batch as a whole does not count as undone.
    EXPECT_FALSE(after->moves[0].done);
    EXPECT_TRUE(after->moves[1].done);
    EXPECT_EQ(placeOf(server, again->remote->steps[0]->id), Path::lastComponent(again->moves[0].from));
    EXPECT_FALSE(after->undone);
}

} // namespace
