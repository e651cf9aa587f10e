/*
 * Runs FlightOverlay in fake time and checks what it launches, reports and leaves behind. The
 * fixture puts its own clock and settings in place before it builds the overlay, and nothing moves
 * until a test advances that clock, so each check falls at a known millisecond. Trips made with a
 * log append their leave and arrive calls to it, and the order of those entries is what several
 * tests compare. The last test also saves pictures for a person to look at.
 */
#include "ActivityFixture.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "design/Backdrop.h"
#include "design/VKType.h"
#include "design/VK.h"
#include "moves/Mover.h"
#include "panels/FlightOverlay.h"

#include <QApplication>
#include <QPainter>

namespace {

class FlightOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        // Motion is on by default here, because with reduced motion a flight ends inside fly() and
        // there would be no waves to count.
        defaults.set(QStringLiteral("reduceMotion"), false);
        host.resize(600, 400);
        overlay = new FlightOverlay(&host);
        overlay->setSeed(7);
    }
    void TearDown() override
    {
        // The shared pointers are cleared before the fixture's members die, or the next test could
        // reach a dead clock or settings object.
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }

    static QImage tile(const QColor& color)
    {
        QImage image(72, 72, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    }

    // Trips share one start, so tests tell them apart by their end. The log is held by pointer and
    // must outlive the flight, while the name is copied into each callback.
    Flight::Trip trip(QPointF end, std::vector<QString>* log = nullptr, const QString& name = {})
    {
        Flight::Trip made;
        made.image = tile(QColor(80, 140, 220));
        made.start = QRectF(40, 300, 72, 72);
        made.end = end;
        made.color = QColor(90, 110, 240);
        if (log) {
            made.onLeave = [log, name] { log->push_back("leave " + name); };
            made.onArrive = [log, name] { log->push_back("arrive " + name); };
        }
        return made;
    }

    // Advances in steps of 10 ms, rounding up: run(25) moves the clock 30 ms. Small steps let work
    // that is scheduled along the way fall due near its own time instead of after one big jump.
    void run(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 10)
            clock.advance(10);
    }

    FakeClock clock;
    Defaults defaults;
    QWidget host;
    FlightOverlay* overlay = nullptr;
};

} // namespace

TEST_F(FlightOverlayTest, NothingToFlyOrStillMotionFinishesAtOnce)
{
    int done = 0;
    // A null result means there is nothing to wait for: done has already been called by the time
    // the call returns, with no clock step in between.
    EXPECT_EQ(overlay->fly({}, false, {}, {}, [&] { ++done; }), nullptr);
    EXPECT_EQ(FlightOverlay::narrate(0, {}, {}, [&] { ++done; }), nullptr);
    EXPECT_EQ(done, 2);

    defaults.set(QStringLiteral("reduceMotion"), true);
    std::vector<QString> log;
    std::vector<Flight::Trip> trips {trip({300, 40}, &log, "a"), trip({500, 40}, &log, "b")};
    int took = -1;
    // Without motion the arrivals come first, then one take-off for the whole list, then done. No
    // leave entry is expected at all.
    EXPECT_EQ(overlay->fly(trips, false, {}, [&](const Flight::Trip&, int soFar, int total) {
        // Packs both numbers into one: soFar 2 and total 2 give 2 * 10 + 2 = 22, so the single
        // take-off covers both trips.
        took = soFar * 10 + total;
        log.push_back("take-off");
    }, [&] { log.push_back("done"); }), nullptr);
    EXPECT_EQ(log, (std::vector<QString> {"arrive a", "arrive b", "take-off", "done"}));
    EXPECT_EQ(took, 22);
    EXPECT_EQ(overlay->flyingWaves(), 0);
}

TEST_F(FlightOverlayTest, WavesWaitForTheMoverAndLandInOrder)
{
    std::vector<QString> log;
    std::vector<Flight::Trip> trips;
    for (int i = 0; i < 4; ++i)
        trips.push_back(trip({100.0 + 100 * i, 40}, &log, QString::number(i)));
    MoveCounter counter;
    std::vector<int> launched;
    bool done = false;
    // The third argument tells the overlay how many moves are finished. The four ends differ, so
    // each trip is a wave of its own and needs its own move before it may launch.
    auto stream = overlay->fly(trips, false, [&] { return counter.value(); },
        [&](const Flight::Trip& first, int soFar, int total) {
            EXPECT_EQ(total, 4);
            launched.push_back(soFar);
            // soFar counts from 1 and includes the wave taking off, so soFar 3 belongs to trip 2,
            // whose end is at x = 300.
            EXPECT_EQ(first.end.x(), 100.0 + 100 * (soFar - 1));
        }, [&] { done = true; });
    ASSERT_NE(stream, nullptr);
    run(300);
    EXPECT_TRUE(launched.empty()); // nothing has moved yet
    counter.add();
    counter.add();
    run(300);
    EXPECT_EQ(launched, (std::vector<int> {1, 2}));
    EXPECT_EQ(overlay->flyingWaves(), 2);
    // Just two moves were counted, so waves 3 and 4 can launch here solely because finish()
    // releases whatever still waits.
    counter.finish();
    run(2000);
    EXPECT_EQ(launched, (std::vector<int> {1, 2, 3, 4}));
    EXPECT_TRUE(done);
    EXPECT_EQ(overlay->flyingWaves(), 0);
    EXPECT_EQ(log.front(), "leave 0");
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const QString& l) { return l.startsWith("arrive"); }), 4);
}

TEST_F(FlightOverlayTest, WavesAndBurstsLeaveNothingBehind)
{
    // Two waves landing 40 ms apart: one burst only, as bursts keep 0.1 s apart.
    auto stream = overlay->fly({trip({300, 40}), trip({400, 40})});
    // Advancing by zero runs what is already due without moving time: the first wave is up, the
    // second is not.
    clock.advance(0);
    EXPECT_EQ(overlay->flyingWaves(), 1);
    run(600 + 40);
    EXPECT_EQ(overlay->bursts(), 1);
    run(200);
    EXPECT_EQ(overlay->flyingWaves(), 0); // gone 0.05 s after landing
    EXPECT_EQ(overlay->bursts(), 1);
    run(800);
    EXPECT_EQ(overlay->bursts(), 0);
    EXPECT_TRUE(stream->isDone());

    // Flying back never sparks.
    overlay->fly({trip({300, 40})}, true);
    // The earlier burst has already gone, so a zero here speaks for the flight back alone.
    run(1000);
    EXPECT_EQ(overlay->bursts(), 0);
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(FlightOverlayTest, NarrateHandsOverTheLastItemOfEachGroup)
{
    std::vector<int> last;
    bool done = false;
    // 301 items go in twos: 150 pairs and a last group of one make 151 calls. The first hands over
    // index 1, the last index 300, where soFar is min(301, 302) = 301.
    FlightOverlay::narrate(301, {}, [&](int index, int soFar, int total) {
        last.push_back(index);
        EXPECT_EQ(soFar, std::min(total, 2 * int(last.size())));
    }, [&] { done = true; });
    run(6000);
    ASSERT_EQ(last.size(), 151u);
    EXPECT_EQ(last[0], 1);
    EXPECT_EQ(last.back(), 300);
    EXPECT_TRUE(done);
}

TEST_F(FlightOverlayTest, BadgeAndCaptionSizes)
{
    // These widths fit 10 plus 8 a digit, but no less than 20: one digit would give 18 and gets
    // 20, two give 26, four give 42.
    EXPECT_EQ(FlightOverlay::badgeWidth(7), 20);
    EXPECT_EQ(FlightOverlay::badgeWidth(12), 26);
    EXPECT_EQ(FlightOverlay::badgeWidth(1234), 42);
    EXPECT_EQ(FlightOverlay::captionSize("a.pdf", "b.pdf").width(), 80);
    const QString longName = QString("Quarterly electricity invoice for the house ").repeated(4) + ".pdf";
    const QSizeF wide = FlightOverlay::captionSize("IMG_0001.pdf", longName);
    EXPECT_EQ(wide.width(), 240);
    const QFontMetricsF metrics(VKType::small());
    // However long the name, the text may take at most two lines of the small font, with 2 to
    // spare for rounding.
    EXPECT_LE(wide.height() - 8, 2 * std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()) + 2);
}

// The old name leaves before the new one types itself in, so the chip never
// shows the two on top of each other; the new name is whole before the
// picture fades into its folder.
TEST_F(FlightOverlayTest, ARenameCaptionShowsOneNameAtATime)
{
    EXPECT_EQ(FlightOverlay::captionNames(0).old, 1);
    EXPECT_EQ(FlightOverlay::captionNames(0).typed, 0);
    for (int step = 0; step <= 100; ++step) {
        const auto names = FlightOverlay::captionNames(step / 100.0);
        EXPECT_FALSE(names.old > 0 && names.typed > 0) << "at " << step << "%";
    }
    EXPECT_EQ(FlightOverlay::captionNames(0.85).typed, 1);
}

// Files in the air over a window of tiles: a wave of five with its badge, a
// renamed file with its caption, a single file; light and dark, English and Arabic.
TEST_F(FlightOverlayTest, FlightScreenshots)
{
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            Backdrop window;
            window.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            window.resize(640, 420);
            auto* flights = new FlightOverlay(&window);
            flights->setSeed(11);
            std::vector<Flight::Trip> trips;
            const QColor colors[] = {QColor(232, 120, 80), QColor(90, 160, 230), QColor(120, 200, 140)};
            for (int i = 0; i < 5; ++i) {
                // All five share one end, which is what makes them a single wave with a badge.
                Flight::Trip t = trip({520, 70});
                t.image = tile(colors[i % 3]);
                t.start = QRectF(60 + 20 * i, 300, 72, 72);
                trips.push_back(t);
            }
            Flight::Trip renamed = trip({320, 60});
            renamed.image = tile(QColor(200, 120, 220));
            renamed.start = QRectF(250, 310, 72, 72);
            renamed.oldName = QStringLiteral("IMG_4471.jpg");
            renamed.newName = arabic ? QStringLiteral("رحلة الشاطئ.jpg") : QStringLiteral("Beach trip 2025.jpg");
            Flight::Trip single = trip({120, 60});
            single.image = tile(QColor(240, 190, 70));
            single.start = QRectF(480, 300, 72, 72);
            // Past 1,200 trips the five that share a folder fly as one wave; the
            // rest are invisible and land elsewhere.
            std::vector<Flight::Trip> all(trips.begin(), trips.end());
            all.push_back(renamed);
            all.push_back(single);
            for (int i = 0; i < 1200; ++i) {
                Flight::Trip filler = trip({-500, -500});
                filler.start = QRectF(-500, -500, 0, 0);
                filler.fades = false;
                all.push_back(filler);
            }
            flights->fly(all);
            // Late in the flight: the renamed file's chip shows its new name whole.
            run(420);
            window.show();
            const QString name = QStringLiteral("%1/flight-%2-%3.png")
                                     .arg(screenshotFolder(QStringLiteral("activity")), look == VK::Look::dark ? "dark" : "light",
                                         arabic ? "ar" : "en");
            EXPECT_TRUE(window.grab().save(name));
        }
    }
    // The look outlives this test, so it is put back for those that follow.
    VK::apply(VK::Look::system);
}
