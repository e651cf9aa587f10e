/*
 * Checks how a run of moves is shown as flights: pace and grouping are worked out from the number
 * of trips and their landing points, then a stream launches the waves on a timer. The stream tests
 * replace the global clock with a fake one and step it by hand, so launch and landing times are
 * exact. A stream can also be given a count of finished moves, which holds back waves that are
 * ahead of it.
 */
#include "core/Clock.h"
#include "moves/Flight.h"
#include "moves/FlightStream.h"

#include <gtest/gtest.h>

namespace {

// The destructor resets the global clock before the member goes away. Declare it ahead of the
// stream, so that the stream is destroyed first.
struct ClockScope {
    ClockScope() { Clock::replace(&clock); }
    ~ClockScope() { Clock::replace(nullptr); }
    FakeClock clock;
};

// Advances tick by tick so every due tick runs.
void run(FakeClock& clock, qint64 ms)
{
    // The last step is cut to fit: with ticks of 33 ms, 2000 ms are 60 full steps and one of 20.
    for (qint64 t = 0; t < ms; t += FlightStream::tickMs)
        clock.advance(std::min(FlightStream::tickMs, ms - t));
}

} // namespace

TEST(FlightTest, PaceFollowsTheSizeOfTheRun)
{
    struct Case {
        int trips;
        Flight::Pace pace;
    };
    // Each limit is tested on both sides: 40 and 41, 300 and 301, 600 and 601. The middle number
    // is the trips per wave, which grows only above 300.
    const Case cases[] = {
        {0, {0.04, 1, 0.6}},
        {40, {0.04, 1, 0.6}},
        {41, {0.03, 1, 0.45}},
        {300, {0.03, 1, 0.45}},
        {301, {0.03, 2, 0.45}},
        {600, {0.03, 2, 0.45}},
        {601, {0.03, 3, 0.45}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flight::pace(c.trips), c.pace) << c.trips;
}

TEST(FlightTest, GroupsShareKeysWithoutReopeningFullGroups)
{
    const QString keys[] = {"A", "B", "A", "B", "A"};
    const auto key = [&](int i) { return keys[i]; };
    // The first A group is full with 0 and 2, so trip 4 opens a new one.
    EXPECT_EQ(Flight::group(5, 2, key), (std::vector<std::vector<int>> {{0, 2}, {1, 3}, {4}}));
    EXPECT_EQ(Flight::group(3, 1, key), (std::vector<std::vector<int>> {{0}, {1}, {2}}));
    EXPECT_TRUE(Flight::group(0, 4, key).empty());
}

TEST(FlightTest, ScheduleFliesAloneUpToTheLimitThenSharesLandingPoints)
{
    // All trips share one landing point, yet at 300 each still gets a wave of its own.
    std::vector<QPointF> ends(300, QPointF(10, 10));
    auto waves = Flight::schedule(ends);
    ASSERT_EQ(waves.size(), 300u);
    EXPECT_DOUBLE_EQ(waves[2].delay, 2 * 0.03);

    // 301 trips: two per wave, but only for trips that land on the same point
    // (10.4 and 9.6 round to the same pixel; 10.5 rounds away from zero).
    ends = std::vector<QPointF>(301, QPointF(500, 500));
    ends[0] = QPointF(10.4, 20);
    ends[1] = QPointF(10.5, 20);
    ends[2] = QPointF(9.6, 20);
    waves = Flight::schedule(ends);
    EXPECT_EQ(waves[0].trips, (std::vector<int> {0, 2}));
    EXPECT_EQ(waves[1].trips, (std::vector<int> {1}));
    EXPECT_EQ(waves[2].trips, (std::vector<int> {3, 4}));
}

TEST(FlightTest, WavesLeaveOnScheduleAndTheRunEndsOneFlightAfterTheLast)
{
    ClockScope scope;
    std::vector<std::pair<int, qint64>> launches;
    std::vector<std::pair<int, qint64>> landings;
    qint64 doneAt = -1;
    auto stream = std::make_shared<FlightStream>(std::vector<int> {1, 1, 1}, 0.04, 0.6);
    stream->onLaunch = [&](int wave, int) { launches.emplace_back(wave, scope.clock.elapsedMs()); };
    stream->onLand = [&](int wave) { landings.emplace_back(wave, scope.clock.elapsedMs()); };
    stream->onDone = [&] { doneAt = scope.clock.elapsedMs(); };
    stream->start();
    run(scope.clock, 2000);

    // Ticks every 33 ms: the first wave leaves at once, the next on the first
    // tick at or after each 40 ms step.
    EXPECT_EQ(launches, (std::vector<std::pair<int, qint64>> {{0, 0}, {1, 66}, {2, 99}}));
    ASSERT_EQ(landings.size(), 3u);
    EXPECT_EQ(landings[2].first, 2);
    // The last flight is due to end at 699 ms, so it lands on the tick at 726.
    EXPECT_GE(landings[2].second, 99 + 600);
    EXPECT_LT(landings[2].second, 99 + 600 + FlightStream::tickMs);
    EXPECT_EQ(doneAt, landings[2].second);
    EXPECT_TRUE(stream->isDone());
    EXPECT_FALSE(stream->isRunning());
    EXPECT_EQ(scope.clock.pending(), 0); // the timer is gone
}

TEST(FlightTest, TakeOffsWaitForTheMoverAndKeepTheirSpacingAfterwards)
{
    ClockScope scope;
    qint64 finished = 3;
    std::vector<std::pair<int, qint64>> launches;
    bool done = false;
    auto stream = std::make_shared<FlightStream>(std::vector<int>(6, 1), 0.04, 0.6, [&] { return finished; });
    stream->onLaunch = [&](int wave, int) { launches.emplace_back(wave, scope.clock.elapsedMs()); };
    stream->onDone = [&] { done = true; };
    stream->start();
    run(scope.clock, 3000);
    // Three finished moves release three waves of one trip each, however much time passes.
    EXPECT_EQ(launches.size(), 3u);
    EXPECT_FALSE(done);
    EXPECT_TRUE(stream->isRunning());

    finished = 6;
    const qint64 released = scope.clock.elapsedMs();
    run(scope.clock, 2000);
    ASSERT_EQ(launches.size(), 6u);
    // The held wave leaves on the next tick; the others one interval apart, not all at once.
    EXPECT_LE(launches[3].second - released, FlightStream::tickMs);
    // By now all the original times are long past. Launching whatever is overdue would send the
    // last three off together, so the spacing must count from the held wave's real start.
    EXPECT_GE(launches[4].second - launches[3].second, 33);
    EXPECT_GE(launches[5].second - launches[4].second, 33);
    EXPECT_TRUE(done);
}

TEST(FlightTest, AFinishedMarkReleasesEveryWave)
{
    ClockScope scope;
    qint64 finished = 0;
    int launched = 0;
    auto stream = std::make_shared<FlightStream>(std::vector<int> {2, 2}, 0.03, 0.45, [&] { return finished; });
    stream->onLaunch = [&](int, int soFar) { launched = soFar; };
    stream->start();
    run(scope.clock, 200);
    EXPECT_EQ(launched, 0);
    // A mark far above the four planned trips has to work like any other count.
    finished = 4611686018427387903;
    run(scope.clock, 200);
    EXPECT_EQ(launched, 4);
}

TEST(FlightTest, StreamStopsWhenItsViewIsGone)
{
    ClockScope scope;
    int launched = 0;
    auto view = std::make_unique<QObject>();
    auto stream = std::make_shared<FlightStream>(std::vector<int>(10, 1), 0.04, 0.6);
    stream->onLaunch = [&](int, int) { ++launched; };
    stream->start(view.get());
    view.reset();
    run(scope.clock, 2000);
    // The first wave left inside start(), before the view was destroyed; none may follow.
    EXPECT_EQ(launched, 1);
}
