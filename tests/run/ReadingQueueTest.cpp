#include "run/ReadingQueue.h"

#include "core/Clock.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <future>

namespace {

using K = DariVado::Kind;

DariVado file(const char* name, K kind, qint64 size)
{
    return DariVado(QStringLiteral("/f/") + QLatin1String(name), kind, size, std::nullopt, std::nullopt);
}

// Here a picture is big when its name says so.
bool bigByName(const DariVado& file) { return file.name().startsWith(QLatin1String("big")); }

QString nameAt(const ReadingQueue& queue, std::optional<size_t> at) { return at ? queue.files()[*at].name() : QStringLiteral("none"); }

} // namespace

// Sounds are heard from the start by one thread at a time while the others
// read the rest smallest first; the last sound heard says so, once.
TEST(ReadingQueueTest, SoundsGoFirstToOneThreadAtATime)
{
    ReadingQueue queue({file("a.txt", K::text, 1), file("hum.wav", K::audio, 2), file("b.png", K::image, 3),
                           file("song.wav", K::audio, 4), file("c.pdf", K::pdf, 5)},
        bigByName);
    ASSERT_EQ(queue.soundCount(), 2);

    const std::optional<size_t> hum = queue.take();
    EXPECT_EQ(nameAt(queue, hum), QStringLiteral("hum.wav"));
    // While a sound is being heard, the other threads take the rest.
    const std::optional<size_t> a = queue.take();
    EXPECT_EQ(nameAt(queue, a), QStringLiteral("a.txt"));
    EXPECT_FALSE(queue.read(*a));
    EXPECT_EQ(nameAt(queue, queue.take()), QStringLiteral("b.png"));
    EXPECT_FALSE(queue.read(*hum));
    const std::optional<size_t> song = queue.take();
    EXPECT_EQ(nameAt(queue, song), QStringLiteral("song.wav"));
    EXPECT_EQ(nameAt(queue, queue.take()), QStringLiteral("c.pdf"));
    EXPECT_TRUE(queue.read(*song));
    EXPECT_FALSE(queue.take());
}

// A folder without sounds is read in the order given, big pictures in their
// place; one thread alone hears the sounds first and then reads the rest.
TEST(ReadingQueueTest, OneThreadReadsEveryFileOnce)
{
    for (const bool sounds : {false, true}) {
        ReadingQueue queue({file("a.txt", K::text, 1), file("big.jpg", K::photo, 2),
                               file(sounds ? "hum.wav" : "hum.txt", sounds ? K::audio : K::text, 3), file("b.png", K::image, 4)},
            bigByName);
        QStringList order;
        int lastSounds = 0;
        for (std::optional<size_t> at = queue.take(); at; at = queue.take()) {
            order << queue.files()[*at].name();
            lastSounds += queue.read(*at) ? 1 : 0;
        }
        const QStringList expected = sounds
            ? QStringList {QStringLiteral("hum.wav"), QStringLiteral("a.txt"), QStringLiteral("big.jpg"), QStringLiteral("b.png")}
            : QStringList {QStringLiteral("a.txt"), QStringLiteral("big.jpg"), QStringLiteral("hum.txt"), QStringLiteral("b.png")};
        EXPECT_EQ(order, expected) << sounds;
        EXPECT_EQ(lastSounds, sounds ? 1 : 0);
    }
}

// While sounds are left, big pictures are put aside for after the last one,
// and a thread with nothing else to read waits for it, or for its reading to be left.
TEST(ReadingQueueTest, BigPicturesWaitForTheLastSound)
{
    ReadingQueue queue({file("hum.wav", K::audio, 1), file("big photo.jpg", K::photo, 2), file("icon.png", K::image, 3),
                           file("big movie.mp4", K::video, 4)},
        bigByName);
    const std::optional<size_t> hum = queue.take();
    ASSERT_EQ(nameAt(queue, hum), QStringLiteral("hum.wav"));
    EXPECT_EQ(nameAt(queue, queue.take()), QStringLiteral("icon.png"));

    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(queue.take([] { return false; })) << "a left reading does not wait for the sound";
    EXPECT_LT(waited.elapsed(), 2000);

    auto next = std::async(std::launch::async, [&queue] { return queue.take(); });
    EXPECT_EQ(next.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "a big picture beside the sound";
    EXPECT_TRUE(queue.read(*hum));
    EXPECT_EQ(nameAt(queue, next.get()), QStringLiteral("big photo.jpg"));
    EXPECT_EQ(nameAt(queue, queue.take()), QStringLiteral("big movie.mp4"));
    EXPECT_FALSE(queue.take());
}

// A long recording does not hold the pictures back until the run takes
// reading for stalled: after a while without a sound heard they go on.
TEST(ReadingQueueTest, PicturesGoOnWhenASoundTakesLong)
{
    FakeClock clock;
    Clock::replace(&clock);
    {
        ReadingQueue queue({file("talk.wav", K::audio, 1), file("big photo.jpg", K::photo, 2)}, bigByName);
        const std::optional<size_t> talk = queue.take();
        ASSERT_EQ(nameAt(queue, talk), QStringLiteral("talk.wav"));
        EXPECT_FALSE(queue.take([] { return false; }));
        clock.advance(ReadingQueue::soundWaitMs + 1);
        EXPECT_EQ(nameAt(queue, queue.take()), QStringLiteral("big photo.jpg"));
        EXPECT_TRUE(queue.read(*talk));
        EXPECT_FALSE(queue.take());
    }
    Clock::replace(nullptr);
}
