/*
 * Checks that cloud folders are drawn with their provider's logo, and saves pictures of the
 * widgets that show one. The first test runs the real home screen on a Dropbox folder and counts
 * pixels in the logo's blue. The second builds the widgets directly, once for each pairing of
 * language and look, and only checks that the pictures could be saved. Both change state outside
 * their own widgets, so each ends by putting things back.
 */
#include "HomeFixture.h"

#include "cloud/ProviderLogo.h"
#include "design/FlatArea.h"
#include "panels/PlacesBar.h"
#include "panels/RadarBlip.h"
#include "panels/RadarView.h"

#include <QApplication>
#include <QBoxLayout>

namespace {

// How many pixels of the picture are the logo's own colour.
int pixelsOf(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor seen(image.pixel(x, y));
            const QColor want(colour);
            // Each channel may be off by at most 11. For the blue below that means red up to 11,
            // green 86 to 108 and blue from 244, so blended edge pixels mostly drop out.
            if (std::abs(seen.red() - want.red()) < 12 && std::abs(seen.green() - want.green()) < 12 && std::abs(seen.blue() - want.blue()) < 12)
                ++count;
        }
    return count;
}

// Carries no alpha bits, which does no harm because only red, green and blue are compared.
constexpr QRgb dropboxBlue = 0x0061FF;

MainFolder driveFolder(ProviderLogo logo)
{
    const QString name = ProviderLogos::name(logo);
    return {name, QStringLiteral("/home/u/") + name, QStringLiteral("cloud.fill"), 0, logo};
}

} // namespace

// A home holding ~/Dropbox lists it with a row and a radar tile that both
// draw the Dropbox logo, not a letter or a plain cloud.
TEST_F(HomeTest, SyncedDropboxShowsItsLogo)
{
    const QString dropbox = QDir::homePath() + QStringLiteral("/Dropbox");
    ASSERT_TRUE(QDir().mkpath(dropbox));
    // The library has to be set up before the home screen is built from it.
    FolderLibrary::setSetupDone(true);
    FolderLibrary::choose(dropbox, true);
    {
        // The inner block destroys the screen before the folder is removed from disk.
        HomeScreen home(pool, journal);
        home.resize(1100, 760);
        home.show();
        // Waits for both the row and the tile, so the pointers fetched next are not null.
        ASSERT_TRUE(waitUntil([&] { return home.row(dropbox) && home.radar()->blip(dropbox); }));
        FolderRow* row = home.row(dropbox);
        RadarBlip* tile = home.radar()->blip(dropbox);
        EXPECT_GT(pixelsOf(row->grab().toImage(), dropboxBlue), 40);
        EXPECT_GT(pixelsOf(tile->grab().toImage(), dropboxBlue), 60);
    }
    QDir(dropbox).removeRecursively();
}

// The places bar, a radar tile and a folder row with each logo, in both
// looks and both languages.
TEST_F(HomeTest, LogoScreenshots)
{
    const QString folder = screenshotFolder(QStringLiteral("logos"));
    std::vector<PlacesBar::Place> places;
    for (ProviderLogo logo : ProviderLogos::all())
        places.push_back({driveFolder(logo), 3});
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const bool dark : {false, true}) {
            // Applied before the widgets are made, so each set is built under the look it is
            // pictured in.
            VK::apply(dark ? VK::Look::dark : VK::Look::light);
            // Gives "-dark-ar.png", for example, so the four passes never overwrite each other's
            // pictures.
            const QString suffix = QStringLiteral("-%1-%2.png").arg(dark ? "dark" : "light", arabic ? "ar" : "en");
            {
                FlatArea host(VK::background());
                auto* layout = new QVBoxLayout(&host);
                auto* bar = new PlacesBar;
                bar->show(places, std::nullopt, {}, {}, 0);
                // Adding the bar to the layout makes the host its parent, and the host deletes it
                // at the end of the block.
                layout->addWidget(bar);
                host.resize(240, 300);
                host.show();
                // The condition is never true, so this simply lets the whole wait pass while
                // events are handled.
                waitUntil([] { return false; }, 60);
                EXPECT_TRUE(host.grab().save(folder + QStringLiteral("/places-bar") + suffix));
            }
            FlatArea tiles(VK::background());
            auto* tileRow = new QHBoxLayout(&tiles);
            FlatArea rows(VK::background());
            auto* rowColumn = new QVBoxLayout(&rows);
            for (ProviderLogo logo : ProviderLogos::all()) {
                auto* tile = new RadarBlip(driveFolder(logo));
                tile->scanning();
                tileRow->addWidget(tile);
                rowColumn->addWidget(new FolderRow(driveFolder(logo), true, false));
            }
            tiles.show();
            // The width is fixed and the height follows from the rows, so a further provider makes
            // the picture taller.
            rows.resize(420, rows.sizeHint().height());
            rows.show();
            waitUntil([] { return false; }, 60);
            EXPECT_TRUE(tiles.grab().save(folder + QStringLiteral("/radar-tiles") + suffix));
            EXPECT_TRUE(rows.grab().save(folder + QStringLiteral("/folder-rows") + suffix));
        }
    }
    // The loops end on Arabic and dark. The language scope undoes itself, but the look and the
    // direction must be reset by hand.
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
}
