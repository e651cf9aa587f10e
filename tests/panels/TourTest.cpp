#include "HomeFixture.h"

#include "design/VKButton.h"
#include "moves/Savings.h"
#include "panels/HomeTour.h"
#include "panels/TourOverlay.h"

#include <QPushButton>

namespace {

QWidget* spot(QWidget* parent, QRect at)
{
    auto* target = new QWidget(parent);
    target->setGeometry(at);
    return target;
}

} // namespace

// Back, Next, waiting for a step that is not ready, and the end of the tour.
TEST_F(HomeTest, TourStepsWaitAndFinish)
{
    QWidget window;
    window.resize(1200, 800);
    QWidget* left = spot(&window, {20, 300, 100, 100});
    QWidget* wide = spot(&window, {0, 60, 1200, 80});
    window.show();
    bool ready = false;
    int prepared = 0;
    bool finished = false;
    auto* tour = new TourOverlay({
        {QStringLiteral("One"), QStringLiteral("first"), [left] { return left; }, {}, {}, {}},
        {QStringLiteral("Two"), QStringLiteral("second"), [wide] { return wide; }, [&] { ++prepared; }, [&] { return ready; }, {}},
        {QStringLiteral("Three"), QStringLiteral("third"), [] { return nullptr; }, {}, {}, QStringLiteral("Open it")},
    });
    tour->onFinish = [&] { finished = true; };
    tour->start(&window);
    clock.advance(1);
    EXPECT_EQ(tour->heading(), QStringLiteral("One"));
    EXPECT_FALSE(tour->backButton()->isVisible());
    // A target by the left edge of a wide window: the card 24 to its right.
    EXPECT_EQ(tour->hole(), QRectF(10, 290, 120, 120));
    EXPECT_EQ(tour->card()->x(), 130 + 24);

    tour->nextPressed();
    EXPECT_TRUE(tour->isWaiting());
    EXPECT_EQ(tour->heading(), QStringLiteral("One"));
    EXPECT_FALSE(tour->nextButton()->isEnabled());
    EXPECT_EQ(tour->nextButton()->text(), QStringLiteral("Getting it ready…"));
    clock.advance(1000);
    ready = true;
    clock.advance(400);
    EXPECT_FALSE(tour->isWaiting());
    EXPECT_EQ(tour->heading(), QStringLiteral("Two"));
    EXPECT_EQ(prepared, 1); // once ready it is not prepared again
    // A target spanning the width: the hole is clipped 6 inside, the card below it.
    EXPECT_EQ(tour->hole(), QRectF(6, 50, 1188, 100));
    EXPECT_EQ(tour->card()->y(), 150 + 20);

    tour->backPressed();
    EXPECT_EQ(tour->heading(), QStringLiteral("One"));
    tour->nextPressed();
    tour->nextPressed();
    EXPECT_EQ(tour->heading(), QStringLiteral("Three"));
    EXPECT_TRUE(tour->hole().isEmpty());
    EXPECT_EQ(tour->nextButton()->text(), QStringLiteral("Open it"));
    tour->nextPressed();
    EXPECT_EQ(defaults.boolean(TourOverlay::seenKey), true);
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished);
}

// At a fractional screen scale a window's edges fall inside device pixels:
// the shade round the hole must still be one even tint there, without lighter
// lines where its parts meet.
TEST_F(HomeTest, TheShadeIsEvenAtAFractionalScale)
{
    QWidget window;
    window.resize(600, 500);
    QWidget* target = spot(&window, {41, 203, 97, 101});
    window.show();
    auto* tour = new TourOverlay({{QStringLiteral("One"), QStringLiteral("first"), [target] { return target; }, {}, {}, {}}});
    tour->start(&window);
    clock.advance(1000);
    QCoreApplication::processEvents();
    const QRectF hole = tour->hole();
    ASSERT_FALSE(hole.isEmpty());
    for (const double ratio : {1.0, 1.25, 1.5, 1.75}) {
        QImage image((QSizeF(tour->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        tour->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRgb shade = image.pixel(2, 2);
        ASSERT_NE(shade, qRgb(255, 255, 255)) << ratio;
        // Away from the hole and its ring, and from the card with its soft shadow.
        const QRectF clear = QRectF(hole.topLeft() * ratio, hole.size() * ratio).adjusted(-4, -4, 4, 4);
        const double shadow = 60 * ratio;
        const QRectF card = QRectF(QRectF(tour->card()->geometry()).topLeft() * ratio, QSizeF(tour->card()->size()) * ratio)
                                .adjusted(-shadow, -shadow, shadow, shadow);
        int uneven = 0;
        for (int y = 0; y < image.height() - 2; ++y)
            for (int x = 0; x < image.width() - 2; ++x)
                if (!clear.contains(x + 0.5, y + 0.5) && !card.contains(x + 0.5, y + 0.5) && image.pixel(x, y) != shade)
                    ++uneven;
        EXPECT_EQ(uneven, 0) << "at " << ratio;
    }
}

// The home tour has a savings step only while the screen shows savings; a
// scripted run remembers nothing.
TEST_F(HomeTest, HomeTourStepsWithAndWithoutSavings)
{
    FolderLibrary::setSetupDone(true);
    HomeScreen bare(pool, journal);
    HomeTour::Window window;
    const auto steps = HomeTour::homeSteps(bare, window);
    ASSERT_EQ(steps.size(), 9u);
    EXPECT_EQ(steps[4].title, QStringLiteral("Now try it"));
    EXPECT_EQ(steps[4].button, QStringLiteral("Open the sample"));
    EXPECT_EQ(steps[0].target(), bare.tourRadar());
    EXPECT_EQ(steps[2].target(), bare.tourTrash());

    Savings::setBytesFreed(2'000'000);
    HomeScreen saved(pool, journal);
    const auto more = HomeTour::homeSteps(saved, window);
    ASSERT_EQ(more.size(), 10u);
    EXPECT_EQ(more[4].title, QStringLiteral("What you've saved"));
    EXPECT_EQ(more[4].target(), saved.tourSavings());

    // The sample step opens the sample only while no folder is open, and waits for its plan.
    bool open = false, planned = false;
    int opened = 0;
    window.folderOpen = [&] { return open; };
    window.openSample = [&] { ++opened, open = true; };
    window.planReady = [&] { return planned; };
    const auto sample = HomeTour::homeSteps(saved, window)[6];
    sample.before();
    sample.before();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(sample.ready());
    planned = true;
    EXPECT_TRUE(sample.ready());

    TourOverlay::scriptRuns = [] { return true; };
    QWidget host;
    auto* tour = new TourOverlay(HomeTour::guideSteps(QStringLiteral("Downloads"), window));
    tour->start(&host);
    EXPECT_EQ(TestSupport::seen(tour->words()), QStringLiteral("This is how organised Downloads is now, out of 100. Each folder on the ring is where files would go. Nothing has moved yet."));
    tour->close();
    TourOverlay::scriptRuns = [] { return false; };
    EXPECT_FALSE(defaults.boolean(TourOverlay::seenKey).has_value());
}
