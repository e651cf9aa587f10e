#include "run/ReadingQueue.h"

#include <gtest/gtest.h>

namespace {

DariVado file(const char* name, DariVado::Kind kind, qint64 size)
{
    return DariVado(QStringLiteral("/f/") + QLatin1String(name), kind, size, std::nullopt, std::nullopt);
}

QString nameAt(const ReadingQueue& queue, std::optional<size_t> at) { return at ? queue.files()[*at].name() : QStringLiteral("none"); }

} // namespace

// Sounds are heard from the start by one thread at a time while the others
// read the rest smallest first; the last sound heard says so, once.
TEST(ReadingQueueTest, SoundsGoFirstToOneThreadAtATime)
{
    using K = DariVado::Kind;
    ReadingQueue queue({file("a.txt", K::text, 1), file("hum.wav", K::audio, 2), file("b.png", K::image, 3),
        file("song.wav", K::audio, 4), file("c.pdf", K::pdf, 5)});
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

// A folder without sounds is read in the order given; one thread alone hears
// the sounds first and then reads the rest.
TEST(ReadingQueueTest, OneThreadReadsEveryFileOnce)
{
    using K = DariVado::Kind;
    for (const bool sounds : {false, true}) {
        ReadingQueue queue({file("a.txt", K::text, 1), file(sounds ? "hum.wav" : "hum.txt", sounds ? K::audio : K::text, 2),
            file("b.png", K::image, 3)});
        QStringList order;
        int lastSounds = 0;
        for (std::optional<size_t> at = queue.take(); at; at = queue.take()) {
            order << queue.files()[*at].name();
            lastSounds += queue.read(*at) ? 1 : 0;
        }
        const QStringList expected = sounds ? QStringList {QStringLiteral("hum.wav"), QStringLiteral("a.txt"), QStringLiteral("b.png")}
                                            : QStringList {QStringLiteral("a.txt"), QStringLiteral("hum.txt"), QStringLiteral("b.png")};
        EXPECT_EQ(order, expected) << sounds;
        EXPECT_EQ(lastSounds, sounds ? 1 : 0);
    }
}
