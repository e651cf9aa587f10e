#include "views/TileView.h"

#include "MapFixture.h"
#include "ViewsFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include "design/VKType.h"



namespace {

struct TileTest : ::testing::Test {
    MapClock time {false};
    DariVado file = fileNamed(QStringLiteral("IMG_2041.jpeg"), DariVado::Kind::photo, false);
};

} // namespace

TEST_F(TileTest, NameCaptionAndTooltipFollowThePlan)
{
    TileView tile(file);
    EXPECT_EQ(tile.nameText(), QStringLiteral("IMG_2041.jpeg"));
    EXPECT_EQ(tile.captionText(), QStringLiteral("Reading…"));
    EXPECT_TRUE(tile.isShimmering());
    EXPECT_EQ(tile.toolTip(), QStringLiteral("IMG_2041.jpeg"));

    // A new name shows its stem after the star, the tooltip both names; the caption the last level only.
    const Bucket trip = folderOf(QStringLiteral("Photos / 2024 / Rome"), {file});
    tile.update(file, trip, QStringLiteral("Colosseum at dusk.jpeg"));
    EXPECT_EQ(tile.nameText(), QStringLiteral("✦ Colosseum at dusk"));
    EXPECT_EQ(tile.toolTip(), QStringLiteral("Colosseum at dusk.jpeg\nWas: IMG_2041.jpeg"));
    EXPECT_EQ(tile.captionText(), QStringLiteral("→ Rome"));
    EXPECT_EQ(tile.nameColor(), VK::accentText().resolved(false));
    EXPECT_EQ(tile.accessibleLabel(), QStringLiteral("IMG_2041.jpeg, → Rome"));

    // A one-level folder shows whole; a bare new name shows whole after the star.
    tile.update(file, folderOf(QStringLiteral("Invoices"), {file}), QStringLiteral("README"));
    EXPECT_EQ(tile.captionText(), QStringLiteral("→ Invoices"));
    EXPECT_EQ(tile.nameText(), QStringLiteral("✦ README"));

    // Back to nothing planned, still unread; then read: the caption is the file's own and the shimmer goes.
    tile.update(file, std::nullopt, std::nullopt);
    EXPECT_EQ(tile.captionText(), QStringLiteral("Reading…"));
    EXPECT_EQ(tile.nameColor(), VK::text().resolved(false));
    file.analysed = true;
    tile.update(file, std::nullopt, std::nullopt);
    EXPECT_EQ(tile.captionText(), file.caption());
    EXPECT_FALSE(tile.isShimmering());
}

TEST_F(TileTest, TheShimmerSweepsUntilReadAndKeepsRunningAcrossUpdates)
{
    TileView tile(file);
    tile.update(file, std::nullopt, std::nullopt); // a second update of an unread file keeps the sweep
    time.clock.advance(3000);
    EXPECT_TRUE(tile.isShimmering());
    file.analysed = true;
    tile.update(file, std::nullopt, std::nullopt);
    EXPECT_FALSE(tile.isShimmering());
    time.clock.advance(3000); // nothing left running touches the tile
}

TEST_F(TileTest, TheNameFontShrinksToFitTwoLinesAndStopsAtEightPoints)
{
    EXPECT_DOUBLE_EQ(VKType::sizeOf(TileView::fitted(QStringLiteral("a.pdf"), QFont::Medium, 128)), 11.5);
    const double middling = VKType::sizeOf(TileView::fitted(QString(25, QLatin1Char('m')), QFont::Medium, 128));
    EXPECT_LT(middling, 11.5);
    EXPECT_GT(middling, 8);
    // Too long even at 8.5 points: 8 points, cut to two lines when drawn.
    EXPECT_DOUBLE_EQ(VKType::sizeOf(TileView::fitted(QString(400, QLatin1Char('W')), QFont::Medium, 128)), 8);
}

// A name is broken between its words where it can be, never in or just
// before its extension; what is too long loses letters from its middle.
// A name on two lines and the caption below it never touch: clear space
// stands between the name's last line and the caption.
TEST_F(TileTest, ATwoLineNameKeepsClearOfTheCaption)
{
    DariVado long_ = fileNamed(QStringLiteral("lighthouse-roadmap-for-the-whole-year.md"), DariVado::Kind::text, true);
    TileView tile(long_);
    tile.update(long_, folderOf(QStringLiteral("Lighthouse"), {long_}), std::nullopt);
    ASSERT_EQ(TileView::nameLines(tile.nameText(), VKType::system(11.5, QFont::Medium), 128).size(), 2);
    QImage image(TileView::size.toSize() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Rows below the picture: ink, then at least one blank row, then the caption's ink.
    std::vector<bool> inked;
    for (int y = 2 * 121; y < 2 * 168; ++y) {
        // Ink is what differs from the tile's own surface at the row's far end.
        const QRgb surface = image.pixel(2 * 141, y);
        bool any = false;
        for (int x = 2 * 12; x < 2 * 136 && !any; ++x) {
            const QRgb p = image.pixel(x, y);
            any = std::abs(qRed(p) - qRed(surface)) + std::abs(qGreen(p) - qGreen(surface)) + std::abs(qBlue(p) - qBlue(surface)) > 90;
        }
        inked.push_back(any);
    }
    // The blank rows between the caption's ink (the last block) and the name's (the one before).
    std::string rows;
    for (bool b : inked)
        rows += b ? '#' : '.';
    ASSERT_NE(rows.rfind(".#"), std::string::npos) << rows;
    const size_t captionStart = rows.rfind(".#") + 1;
    const size_t nameEnd = rows.rfind("#.", captionStart - 1) + 1;
    EXPECT_GE(captionStart - nameEnd, 8u) << "less than 4 points between the name and the caption: " << rows; // rows at 2x
}

TEST_F(TileTest, ANameKeepsItsExtensionWholeOnTwoLines)
{
    const QFont font = VKType::system(11.5, QFont::Medium);
    const double width = 128;
    struct Case {
        const char* name;
        const char* ending; // what the shown lines end with
    };
    const Case cases[] {
        {"Annual report for the board 2024.pdf", "2024.pdf"},
        {"Quarterly_financial_statement_report.pdf", "port.pdf"},
        {"Quarterly_financial_statement_for_the_board_of_directors_report_2024.pdf", "2024.pdf"},
        {"Screenshot 2025-03-04 at 10.15.22.png", ".png"},
        {"mmmmmmmmmmmmmmmmmmmm.pdf", "mmm.pdf"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QStringList lines = TileView::nameLines(name, font, width);
        ASSERT_EQ(lines.size(), 2) << c.name;
        for (const QString& line : lines)
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), width + 0.5) << c.name << " | " << line.toStdString();
        EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(c.ending))) << c.name << " | " << lines[1].toStdString();
        EXPECT_GE(lines[1].size(), 7) << "the extension never stands alone: " << c.name;
        // Every letter shown is the name's, in order: whole, or cut once in the middle.
        const QString shown = lines.join(QString()).remove(QLatin1Char(' '));
        if (!shown.contains(QChar(0x2026))) {
            EXPECT_EQ(shown, QString(name).remove(QLatin1Char(' '))) << c.name;
        }
    }
    EXPECT_EQ(TileView::nameLines(QStringLiteral("a.pdf"), font, width), QStringList {QStringLiteral("a.pdf")});
}

TEST_F(TileTest, IncludeSpotlightAndAlpha)
{
    MapClock still {true};
    TileView tile(file);
    tile.setIncluded(false, true);
    EXPECT_DOUBLE_EQ(tile.alpha(), 0.42);
    tile.spotlight(true); // a left-out file takes the accent border but stays dim
    EXPECT_DOUBLE_EQ(tile.alpha(), 0.42);
    EXPECT_EQ(tile.borderColor().rgb(), VK::accent().resolved(false).rgb());
    tile.spotlight(false);
    EXPECT_DOUBLE_EQ(tile.alpha(), 0.3);
    tile.setIncluded(true, false);
    tile.spotlight(std::nullopt);
    EXPECT_DOUBLE_EQ(tile.alpha(), 1.0);
    EXPECT_EQ(tile.borderColor(), VK::line().resolved(false));
}

TEST_F(TileTest, AnimatedAlphaArrivesOnTheClock)
{
    TileView tile(file);
    tile.setIncluded(false, true);
    EXPECT_DOUBLE_EQ(tile.alpha(), 1.0);
    time.clock.advance(100);
    EXPECT_GT(tile.alpha(), 0.42);
    EXPECT_LT(tile.alpha(), 1.0);
    time.clock.advance(200);
    EXPECT_DOUBLE_EQ(tile.alpha(), 0.42);
}

TEST_F(TileTest, ClicksToggleRightClicksAskForTheCheckAndAssistivePressToggles)
{
    TileView tile(file);
    tile.show();
    int toggles = 0, checks = 0;
    tile.onToggle = [&](const QUuid& id) { toggles += id == file.id; };
    tile.onCheck = [&](const QUuid& id) { checks += id == file.id; };
    clickAt(&tile, Qt::LeftButton, QRectF(tile.rect()).center());
    EXPECT_EQ(toggles, 1);
    clickAt(&tile, Qt::RightButton, QRectF(tile.rect()).center());
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(tile.isIncluded() == false); // the tile never ticks itself

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::CheckBox);
    EXPECT_EQ(access->text(QAccessible::Name), QStringLiteral("IMG_2041.jpeg, Reading…"));
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("1"));
    EXPECT_TRUE(access->state().checked);
    tile.setIncluded(false, false);
    EXPECT_EQ(access->text(QAccessible::Value), QStringLiteral("0"));
    EXPECT_FALSE(access->state().checked);
    ASSERT_NE(access->actionInterface(), nullptr);
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(toggles, 2);
    tile.onToggle = nullptr;
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); // no callback: still handled
}

TEST_F(TileTest, PicturesAreCroppedToTheBoxAndPagesKeepTheirTopOnWhite)
{
    MapClock still {true};
    TileView tile(file);
    EXPECT_TRUE(tile.pictureImage().isNull());
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    tile.setPicture(wide, Thumbnails::Look::fill);
    EXPECT_NEAR(double(tile.pictureImage().width()) / tile.pictureImage().height(), 132.0 / 112.0, 0.02);
    EXPECT_FALSE(tile.pictureIsPage());
    QImage page(100, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setPixel(50, 0, qRgb(0, 0, 255));
    tile.setPicture(page, Thumbnails::Look::pageTop);
    EXPECT_TRUE(tile.pictureIsPage());
    EXPECT_EQ(tile.pictureImage().pixel(50, 0), qRgb(0, 0, 255)); // the top edge stays
    QImage card(40, 40, QImage::Format_ARGB32);
    card.fill(Qt::green);
    tile.setPicture(card, Thumbnails::Look::card);
    EXPECT_EQ(tile.pictureImage().size(), QSize(40, 40)); // shown whole
    EXPECT_FALSE(tile.snapshot().isNull());
}
