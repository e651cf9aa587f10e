/*
 * Drives Analyzer's vision gate with scripted requests, so lanes, time limits, retries and failure
 * flags can be tested without a recognition engine. A Script records every attempt and decides how
 * it ends; a request and the copies the gate makes of it hold the same Script, so one list shows
 * the first try and its retry in order. The fixture puts a fake clock in place and clears
 * Analyzer's run-wide flags around each test, because a flag raised by one test would change the
 * lane the next one takes. The tests after the scripted ones check which pictures may hold text
 * and give Analyzer a blank strip directly.
 */
#include "core/Clock.h"
#include "reading/Analyzer.h"

#include <QImage>
#include <QPainter>
#include <future>
#include <stdexcept>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using Level = TextRecognitionRequest::Level;

// What each attempt of a scripted request looked like when the gate ran it.
struct Attempt {
    VisionRequest::Type type;
    Level level;
    bool cpuOnly;
    // Kept for its address only: equal pointers in two attempts mean the gate ran the same object
    // again instead of a fresh copy.
    const void* object;
};

// Shared by a scripted request and every fresh copy the gate makes of it.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Attempt> attempts;
    int inside = 0;
    // The highest value of inside so far. It catches an overlap that has already ended by the time
    // a test looks.
    int mostInside = 0;
    // True lets attempts pass straight through. A test that wants to hold requests inside a lane
    // sets it to false before starting its threads.
    bool released = true;
    // Decides an attempt; may also move the fake clock.
    std::function<bool(const Attempt&)> outcome = [](const Attempt&) { return true; };
    // An empty optional stands for an engine that cannot tell its languages, which is different
    // from a list without a match.
    std::optional<QStringList> supported = QStringList {QStringLiteral("en-US"), QStringLiteral("ar-SA")};
    // Whether a failure is the engine's own (it could not start) or the picture's.
    bool engineDown = true;
    // Throws from perform() instead of answering, as a recognition library may.
    bool throws = false;

    // Records the attempt, stays inside while the script is not released, then throws or asks
    // outcome. Several threads may be in here at once, one for each request the gate has let in.
    bool run(const Attempt& attempt)
    {
        std::unique_lock lock(mutex);
        attempts.push_back(attempt);
        ++inside;
        mostInside = std::max(mostInside, inside);
        // Wakes waitUntil, whose conditions look at inside. This must come before the wait below,
        // or a test would not learn that the lane has filled.
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        // Counted down before the throw or the outcome, so a failing attempt does not stay counted
        // as inside.
        --inside;
        // The outcome runs without the mutex, so a slow one holds up neither other attempts nor a
        // waiting test.
        lock.unlock();
        if (throws)
            throw std::runtime_error("library failure");
        return outcome(attempt);
    }

    // Waits (in real time, generously) until the condition holds.
    bool waitUntil(const std::function<bool()>& condition)
    {
        // The condition is evaluated with the mutex held, so it may read inside directly but must
        // not lock the mutex itself. The result is false if it still does not hold after 20
        // seconds.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), condition);
    }

    // Opens the script for good: released stays true, so attempts that arrive later do not stop
    // either.
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

// A text request whose answer comes from the script: one fixed word on success, an empty list on
// failure.
class ScriptedText : public TextRecognitionRequest {
public:
    explicit ScriptedText(std::shared_ptr<Script> script)
        : script_(std::move(script))
    {
    }
    bool perform(const QImage&) override
    {
        // The level and processor setting are read at the moment of the attempt, so the script
        // sees what the gate chose and not what the test first asked for.
        const bool ok = script_->run({type(), recognitionLevel, usesCPUOnly, this});
        results = ok ? QStringList {QStringLiteral("read")} : QStringList();
        // Set anew on each attempt that returns, so a success also clears an earlier engine
        // failure.
        engineFailed = !ok && script_->engineDown;
        return ok;
    }
    // The copy shares the script but takes over neither level nor processor setting; whatever
    // differs from the defaults has to be set on it afterwards.
    std::shared_ptr<VisionRequest> makeBlank() const override { return std::make_shared<ScriptedText>(script_); }
    std::optional<QStringList> supportedRecognitionLanguages() const override { return script_->supported; }

private:
    std::shared_ptr<Script> script_;
};

// A request of any other class; with `blank` false the gate has no fresh form of it.
class ScriptedOther : public VisionRequest {
public:
    ScriptedOther(std::shared_ptr<Script> script, Type type, bool blank)
        : script_(std::move(script))
        , type_(type)
        , blank_(blank)
    {
    }
    Type type() const override { return type_; }
    bool perform(const QImage&) override
    {
        // The level only fills the field, since these requests have none; tests on them should not
        // compare it.
        const bool ok = script_->run({type_, Level::accurate, usesCPUOnly, this});
        engineFailed = !ok && script_->engineDown;
        return ok;
    }
    std::shared_ptr<VisionRequest> makeBlank() const override
    {
        return blank_ ? std::make_shared<ScriptedOther>(script_, type_, blank_) : nullptr;
    }

private:
    std::shared_ptr<Script> script_;
    Type type_;
    bool blank_;
};

// A fake clock that counts how often one thread has read it, so a test knows
// when that thread has fixed its deadline and is waiting.
class WatchedClock : public FakeClock {
public:
    // Reads by other threads are not counted. Until watched is set it holds the id of no thread,
    // so the count stays at zero.
    qint64 elapsedMs() const override
    {
        if (std::this_thread::get_id() == watched.load())
            ++reads;
        return FakeClock::elapsedMs();
    }
    // Mutable because elapsedMs is const, and atomic because the test polls it while the watched
    // thread counts.
    mutable std::atomic<int> reads {0};
    std::atomic<std::thread::id> watched {};
};

class VisionGateTest : public ::testing::Test {
protected:
    WatchedClock clock;
    QImage picture {8, 8, QImage::Format_RGB32};

    void SetUp() override
    {
        Analyzer::resetVisionFlags();
        Clock::replace(&clock);
    }
    void TearDown() override
    {
        // The clock belongs to the fixture, so it is taken out of use before the fixture and its
        // clock are destroyed.
        Clock::replace(nullptr);
        Analyzer::resetVisionFlags();
    }

    std::shared_ptr<ScriptedText> text(const std::shared_ptr<Script>& script, Level level = Level::accurate)
    {
        auto request = std::make_shared<ScriptedText>(script);
        request->recognitionLevel = level;
        return request;
    }
};

// Fills the first lane with held requests and lets one more wait for a place. With the fake clock
// at 7999 ms it still waits; at 8001 ms it gives up, runs on the processor and marks the lane as
// stalled.
TEST_F(VisionGateTest, ARequestGivesUpTheTurnAfterEightSecondsWhenTheFirstLaneIsFullAndLaterOnesSkipIt)
{
    auto slow = std::make_shared<Script>();
    slow->released = false;
    // The size depends on the machine, so the test asks for it instead of assuming a number.
    const int lanes = Analyzer::firstLaneSize();
    auto first = text(slow);
    std::shared_ptr<VisionRequest> firstDone;
    std::thread a([&] { firstDone = Analyzer::runVision(first, picture); });
    std::vector<std::thread> others;
    // Starts at 1 because thread a already takes one place.
    for (int i = 1; i < lanes; ++i)
        others.emplace_back([&] { Analyzer::runVision(text(slow), picture); });
    ASSERT_TRUE(slow->waitUntil([&] { return slow->inside == lanes; })) << "the first lane admits one request per core";

    auto quick = std::make_shared<Script>();
    std::atomic<bool> secondDone {false};
    std::thread b([&] {
        // Set inside the thread and before runVision, so that its first clock read is already
        // counted.
        clock.watched = std::this_thread::get_id();
        Analyzer::runVision(text(quick), picture);
        secondDone = true;
    });
    // Once the waiting thread has read the clock twice its deadline is fixed.
    for (int i = 0; i < 2000 && clock.reads < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The clock must not move before this holds: a deadline fixed after the advance would lie 7999
    // ms later, and the steps below would not reach it.
    ASSERT_GE(clock.reads, 2);
    clock.advance(7999);
    // Real time for the waiting thread to wake and look at the clock; without it, a turn given up
    // too early could go unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(quick->attempts.empty()) << "still waiting for the turn before 8 s";
    EXPECT_FALSE(Analyzer::neuralEngineStalled());

    clock.advance(2);
    b.join();
    EXPECT_TRUE(secondDone);
    ASSERT_EQ(quick->attempts.size(), 1u);
    EXPECT_TRUE(quick->attempts[0].cpuOnly);
    EXPECT_TRUE(Analyzer::neuralEngineStalled());

    // The held requests are now 10001 ms old on the fake clock, well past the limit, when they are
    // let go.
    clock.advance(2000);
    slow->release();
    a.join();
    for (std::thread& t : others)
        t.join();
    // The same pointer means that no retry took the place of the slow request, although the lane
    // had been declared stalled meanwhile.
    ASSERT_EQ(firstDone, first) << "the slow request's own results are used";
    EXPECT_EQ(static_cast<TextRecognitionRequest&>(*firstDone).results, QStringList {QStringLiteral("read")});

    auto later = std::make_shared<Script>();
    Analyzer::runVision(text(later), picture);
    ASSERT_EQ(later->attempts.size(), 1u);
    EXPECT_TRUE(later->attempts[0].cpuOnly) << "no request tries the first lane after a stall";
}

// The outcome moves the clock while the attempt is still running, so the gate measures 8001 ms for
// it. The late answer still counts: the same request comes back and the reader is held to work,
// but the lane is closed to later requests.
TEST_F(VisionGateTest, ARequestThatRunsLongerThanEightSecondsStallsTheFirstLane)
{
    auto script = std::make_shared<Script>();
    script->outcome = [this](const Attempt&) {
        clock.advance(8001);
        return true;
    };
    auto request = text(script);
    EXPECT_EQ(Analyzer::runVision(request, picture), request);
    EXPECT_TRUE(Analyzer::neuralEngineStalled());
    EXPECT_TRUE(Analyzer::readerWorks());
}

// Each case scripts the result of every attempt and lists the level and lane expected for it. A
// failed accurate try is followed by a fast one on the processor, whichever lane the first try
// had.
TEST_F(VisionGateTest, TextFallsBackFromAccurateToFastAndRecordsTheOutcome)
{
    struct Case {
        const char* name;
        bool stalledFirst;
        // A success beforehand is the only difference between the first two cases: both attempts
        // fail in each, yet the reader counts as broken only where it has never worked.
        bool workedBefore;
        std::vector<bool> outcomes;
        std::vector<std::pair<Level, bool>> expected; // level, cpu only
        // The three grow in severity: the accurate level failed, the fast retry failed too, and
        // the reader has never read anything in this run.
        bool accurateFailed, failed, broken;
    };
    const Case cases[] {
        {"first lane fails, fast retry fails", false, false, {false, false},
         {{Level::accurate, false}, {Level::fast, true}}, true, true, true},
        {"same, after an earlier success", false, true, {false, false},
         {{Level::accurate, false}, {Level::fast, true}}, true, true, false},
        {"first lane fails, fast retry reads", false, false, {false, true},
         {{Level::accurate, false}, {Level::fast, true}}, true, false, false},
        {"stalled: accurate then fast on the processor", true, false, {false, true},
         {{Level::accurate, true}, {Level::fast, true}}, true, false, false},
        {"stalled: accurate succeeds at once", true, false, {true},
         {{Level::accurate, true}}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyzer::resetVisionFlags();
        if (c.workedBefore)
            Analyzer::runVision(text(std::make_shared<Script>()), picture);
        if (c.stalledFirst) {
            auto failing = std::make_shared<Script>();
            // Fails on the first lane and succeeds on the processor. As a classification it stalls
            // the lane without touching the text flags that the case is about to check.
            failing->outcome = [](const Attempt& a) { return a.cpuOnly; };
            Analyzer::runVision(std::make_shared<ScriptedOther>(failing, VisionRequest::Type::classification, true), picture);
            ASSERT_TRUE(Analyzer::neuralEngineStalled());
        }
        auto script = std::make_shared<Script>();
        // Shared, because the case is const and the lambda has to use up the list: each call takes
        // the front value, so {false, true} fails the first attempt and passes the second.
        auto outcomes = std::make_shared<std::vector<bool>>(c.outcomes);
        script->outcome = [outcomes](const Attempt&) {
            const bool ok = outcomes->front();
            outcomes->erase(outcomes->begin());
            return ok;
        };
        Analyzer::runVision(text(script), picture);
        // Stops the test on a wrong count, since the loop below indexes attempts by the expected
        // size.
        ASSERT_EQ(script->attempts.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(script->attempts[i].level, c.expected[i].first) << "attempt " << i;
            EXPECT_EQ(script->attempts[i].cpuOnly, c.expected[i].second) << "attempt " << i;
        }
        EXPECT_EQ(Analyzer::accurateTextFailed(), c.accurateFailed);
        EXPECT_EQ(Analyzer::readerFailed(), c.failed);
        EXPECT_EQ(Analyzer::readerIsBroken(), c.broken);
    }
}

// Once the lane is stalled, a request that starts at the fast level has neither another lane nor a
// lower level to turn to, so a single failure settles it.
TEST_F(VisionGateTest, AFastRequestGetsOneProcessorTryAfterAStall)
{
    auto failing = std::make_shared<Script>();
    failing->outcome = [](const Attempt&) { return false; };
    // A classification failure on the first lane stalls it; its one processor try decides.
    Analyzer::runVision(std::make_shared<ScriptedOther>(failing, VisionRequest::Type::classification, true), picture);
    EXPECT_TRUE(Analyzer::neuralEngineStalled());
    // One attempt on the first lane and one on the processor, both failing.
    EXPECT_EQ(failing->attempts.size(), 2u);
    // Failures of other classes say nothing about reading text, so the text flags stay down.
    EXPECT_FALSE(Analyzer::accurateTextFailed());
    EXPECT_FALSE(Analyzer::readerFailed());

    auto fast = std::make_shared<Script>();
    fast->outcome = [](const Attempt&) { return false; };
    Analyzer::runVision(text(fast, Level::fast), picture);
    EXPECT_EQ(fast->attempts.size(), 1u);
    EXPECT_TRUE(Analyzer::readerFailed());
}

TEST_F(VisionGateTest, AClassWithoutAFreshFormRunsAgainAsTheSameObject)
{
    auto script = std::make_shared<Script>();
    script->outcome = [](const Attempt& a) { return a.cpuOnly; };
    auto request = std::make_shared<ScriptedOther>(script, VisionRequest::Type::other, false);
    // runVision returns the request that holds the answer. Here makeBlank gives null, so that is
    // the original, run a second time with the processor setting.
    EXPECT_EQ(Analyzer::runVision(request, picture), request);
    ASSERT_EQ(script->attempts.size(), 2u);
    EXPECT_EQ(script->attempts[0].object, script->attempts[1].object);

    auto classify = std::make_shared<Script>();
    classify->outcome = [](const Attempt& a) { return a.cpuOnly; };
    auto classification = std::make_shared<ScriptedOther>(classify, VisionRequest::Type::classification, true);
    EXPECT_NE(Analyzer::runVision(classification, picture), classification) << "a fresh copy answers";
}

// Stalls the first lane so that all the text requests have to use the processor lane, then holds
// five of them against its three places.
TEST_F(VisionGateTest, TheProcessorLaneRunsAtMostThreeAtOnce)
{
    auto stall = std::make_shared<Script>();
    stall->outcome = [](const Attempt&) { return false; };
    Analyzer::runVision(std::make_shared<ScriptedOther>(stall, VisionRequest::Type::classification, true), picture);
    ASSERT_TRUE(Analyzer::neuralEngineStalled());

    auto script = std::make_shared<Script>();
    script->released = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i)
        threads.emplace_back([&] { Analyzer::runVision(text(script), picture); });
    ASSERT_TRUE(script->waitUntil([&] { return script->inside == 3; }));
    // Gives the other two threads time to get in, which they would do if the lane had no limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(script->mutex);
        EXPECT_EQ(script->inside, 3);
    }
    script->release();
    for (std::thread& t : threads)
        t.join();
    // Five attempts show that the two waiting requests got their turn once places were given back.
    EXPECT_EQ(script->attempts.size(), 5u);
    // Also covers the time after the release, when places change hands and a miscount would let a
    // fourth request in.
    EXPECT_EQ(script->mostInside, 3);
    EXPECT_TRUE(Analyzer::readerWorks());
}

// The result follows Analyzer's own order, not the engine's: en-US comes first though it is listed
// last, and de-DE is dropped. When nothing suitable is left, or the engine gives no list, the
// request keeps the languages it already had.
TEST_F(VisionGateTest, ReadingLanguagesKeepTheSupportedOnesInOrder)
{
    auto script = std::make_shared<Script>();
    ScriptedText request(script);
    request.recognitionLanguages = {QStringLiteral("fr-FR")};
    script->supported = QStringList {QStringLiteral("ars-SA"), QStringLiteral("de-DE"), QStringLiteral("en-GB"), QStringLiteral("en-US")};
    EXPECT_EQ(Analyzer::readingLanguages(request), (QStringList {QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("ars-SA")}));
    script->supported = QStringList {QStringLiteral("de-DE")};
    EXPECT_EQ(Analyzer::readingLanguages(request), QStringList {QStringLiteral("fr-FR")});
    script->supported = std::nullopt;
    EXPECT_EQ(Analyzer::readingLanguages(request), QStringList {QStringLiteral("fr-FR")});
}

} // namespace

namespace {

// Gives each number its own shade of grey, so different numbers differ in their pixels, while the
// same number makes an equal picture in a new QImage. Colour channels end at 255, so n has to stay
// within that.
QImage pictureNumber(int n)
{
    QImage made(16, 16, QImage::Format_RGB32);
    made.fill(QColor(n, n, n));
    return made;
}

// A failure that is not the engine's own flips the flags only after three different pictures in a
// row. With pictures 1 and 2 failing, 3 read, then 4 and 5 failing, the run stands at two when it
// ends, so nothing flips.
TEST_F(VisionGateTest, AFailureOnOnePictureCountsAgainstThatPictureOnly)
{
    struct Case {
        const char* name;
        VisionRequest::Type type;
        std::vector<std::pair<int, bool>> runs; // picture number, reads
        bool flagsFlip;
    };
    const Case cases[] {
        {"one picture fails", VisionRequest::Type::textRecognition, {{1, false}}, false},
        {"the same picture fails three times", VisionRequest::Type::textRecognition, {{1, false}, {1, false}, {1, false}}, false},
        {"a success breaks the run", VisionRequest::Type::textRecognition, {{1, false}, {2, false}, {3, true}, {4, false}, {5, false}}, false},
        {"three different pictures in a row", VisionRequest::Type::textRecognition, {{1, false}, {2, false}, {3, false}}, true},
        {"faces fail on one picture", VisionRequest::Type::faceRectangles, {{1, false}, {2, true}}, false},
        {"faces fail on three pictures in a row", VisionRequest::Type::faceRectangles, {{1, false}, {2, false}, {3, false}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyzer::resetVisionFlags();
        std::shared_ptr<Script> last;
        for (const auto& [number, reads] : c.runs) {
            last = std::make_shared<Script>();
            // With the default of true, a single failure would count as the engine's and flip the
            // flags at once.
            last->engineDown = false;
            // Captured under a new initialiser because C++17 does not let a lambda capture a
            // structured binding by name alone.
            last->outcome = [reads = reads](const Attempt&) { return reads; };
            const QImage shown = pictureNumber(number);
            if (c.type == VisionRequest::Type::textRecognition)
                Analyzer::runVision(text(last), shown);
            else
                Analyzer::runVision(std::make_shared<ScriptedOther>(last, c.type, true), shown);
        }
        if (c.type == VisionRequest::Type::textRecognition) {
            EXPECT_EQ(Analyzer::accurateTextFailed(), c.flagsFlip);
            EXPECT_EQ(Analyzer::readerFailed(), c.flagsFlip);
            // The failing picture itself still got its fast try on the processor.
            ASSERT_FALSE(last->attempts.empty());
            if (!c.runs.back().second) {
                // Holds for the flipping case too: the flags rise only through the third failure,
                // so that picture still began at the accurate level.
                ASSERT_EQ(last->attempts.size(), 2u);
                EXPECT_EQ(last->attempts[1].level, Level::fast);
            }
        } else {
            // For faces the failures count against the first lane, not against reading text.
            EXPECT_EQ(Analyzer::neuralEngineStalled(), c.flagsFlip);
            EXPECT_FALSE(Analyzer::accurateTextFailed());
        }
    }
    // After a lone failure the next picture is read at the accurate level again.
    Analyzer::resetVisionFlags();
    auto bad = std::make_shared<Script>();
    bad->engineDown = false;
    bad->outcome = [](const Attempt&) { return false; };
    Analyzer::runVision(text(bad), pictureNumber(1));
    auto good = std::make_shared<Script>();
    // A null picture gives no text, and asking for it between the two pictures must not disturb
    // what follows.
    const QStringList read = Analyzer::recogniseText(QImage(), false);
    EXPECT_TRUE(read.isEmpty());
    // The fresh copy shares the script, so its attempt shows up in good although the request it
    // was made from is already gone.
    Analyzer::runVision(Analyzer::fresh(*text(good)), pictureNumber(2));
    ASSERT_EQ(good->attempts.size(), 1u);
    EXPECT_EQ(good->attempts[0].level, Level::accurate);
}

// The script throws before results is assigned, so each request comes back with none. The gate has
// to catch the exception, count a failure and give the lane place back; enough rounds run to use
// up every place if it did not.
TEST_F(VisionGateTest, AThrowingRequestNeverKeepsLaterReadersOut)
{
    auto throwing = std::make_shared<Script>();
    throwing->throws = true;
    // More throws than both lanes have places, on each lane.
    const int rounds = Analyzer::firstLaneSize() + 4;
    for (int i = 0; i < rounds; ++i) {
        std::shared_ptr<VisionRequest> done;
        EXPECT_NO_THROW(done = Analyzer::runVision(text(throwing), pictureNumber(i)));
        ASSERT_TRUE(done);
        EXPECT_TRUE(static_cast<TextRecognitionRequest&>(*done).results.isEmpty());
    }
    EXPECT_TRUE(Analyzer::neuralEngineStalled() || Analyzer::accurateTextFailed());

    auto fine = std::make_shared<Script>();
    // Runs on its own thread so that the wait for it can be timed.
    auto later = std::async(std::launch::async, [&] { return Analyzer::runVision(text(fine), picture); });
    ASSERT_EQ(later.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a lane place was never given back";
    EXPECT_EQ(static_cast<TextRecognitionRequest&>(*later.get()).results, QStringList {QStringLiteral("read")});
}

TEST(VisionGatePictures, PicturesTooSmallOrTooEvenHoldNoText)
{
    QImage blank(215, 1, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    QImage grey(400, 300, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    QImage clear(300, 200, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QImage written(300, 80, QImage::Format_RGB32);
    written.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is copied into the cases below.
        QPainter painter(&written);
        painter.setPen(Qt::black);
        painter.drawText(written.rect(), Qt::AlignCenter, QStringLiteral("Invoice 2024"));
    }
    // A real copy, so that the dot does not reach grey, which has to stay even for its own case.
    QImage faint = grey.copy();
    // The last of 400 by 300 pixels, 32 levels lighter than the rest: a check that skips pixels or
    // stops early would miss it.
    faint.setPixelColor(399, 299, QColor(160, 160, 160)); // one dot in the last corner
    const std::pair<const char*, std::pair<QImage, bool>> cases[] {
        {"215 by 1 blank", {blank, false}},
        {"null", {QImage(), false}},
        {"even grey", {grey, false}},
        {"all transparent", {clear, false}},
        {"written words", {written, true}},
        {"one contrasting dot at the end", {faint, true}},
    };
    for (const auto& [name, c] : cases)
        EXPECT_EQ(Analyzer::mayHoldText(c.first), c.second) << name;
}

// The real engine: a blank strip of one pixel used to make it report an
// error that turned every later picture of the run to the fast level.
TEST(VisionGatePictures, ABlankStripLeavesTheRunWideFlagsAlone)
{
    // These tests run without the fixture, so the flags are cleared by hand, here and again at the
    // end.
    Analyzer::resetVisionFlags();
    QImage blank(215, 1, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(Analyzer::recogniseText(blank, true).isEmpty());
    EXPECT_FALSE(Analyzer::accurateTextFailed());
    EXPECT_FALSE(Analyzer::readerFailed());
    EXPECT_FALSE(Analyzer::neuralEngineStalled());
    Analyzer::resetVisionFlags();
}

} // namespace
