/*
 * Checks a queue that hands out waiting lines one per tick and sheds load when too many pile up.
 * say() returns true only when feeding was idle, telling the caller to start ticking; next() takes
 * the oldest line and ends feeding once it finds none.
 */
#include "moves/FeedQueue.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

struct Line {
    int number;
    bool notable;
};

std::vector<int> numbers(const FeedQueue<Line>& queue)
{
    std::vector<int> out;
    for (const Line& line : queue.lines())
        out.push_back(line.number);
    return out;
}

} // namespace

TEST(FeedQueueTest, ABurstOfPlainLinesIsDroppedWholeWhenItOverflows)
{
    FeedQueue<Line> queue;
    EXPECT_TRUE(queue.say({1, false})); // idle: starts the pace
    ASSERT_EQ(queue.next()->number, 1);
    for (int i = 2; i <= 15; ++i)
        EXPECT_FALSE(queue.say({i, false}));
    EXPECT_EQ(queue.waiting(), 14);
    queue.say({16, false});
    EXPECT_EQ(queue.waiting(), 0);
    for (int i = 17; i <= 20; ++i)
        queue.say({i, false});
    EXPECT_EQ(numbers(queue), (std::vector<int> {17, 18, 19, 20}));
}

TEST(FeedQueueTest, NotableLinesSurviveAndTheOldestGoesFirst)
{
    FeedQueue<Line> queue;
    queue.say({1, true});
    queue.next();
    for (int i = 2; i <= 16; ++i)
        queue.say({i, i % 2 == 0});
    // At the 16th line: 15 waiting, the plain ones go, the rest fit.
    EXPECT_EQ(numbers(queue), (std::vector<int> {2, 4, 6, 8, 10, 12, 14, 16}));

    FeedQueue<Line> notable;
    notable.say({1, true});
    notable.next();
    for (int i = 2; i <= 16; ++i)
        notable.say({i, true});
    // With no plain lines to drop, only the oldest, 2, goes, leaving 3 to 16.
    EXPECT_EQ(notable.waiting(), 14);
    EXPECT_EQ(notable.lines().front().number, 3);
}

TEST(FeedQueueTest, FeedingEndsOnTheFirstEmptyTickAndClearKeepsItRunning)
{
    FeedQueue<Line> queue;
    EXPECT_TRUE(queue.say({1, true}));
    EXPECT_FALSE(queue.say({2, true}));
    queue.next();
    queue.clear();
    EXPECT_TRUE(queue.isFeeding());
    EXPECT_FALSE(queue.next());
    EXPECT_FALSE(queue.isFeeding());
    EXPECT_TRUE(queue.say({3, true}));
}

TEST(FeedQueueTest, OlderRowsFadeToAFloor)
{
    // Each step back costs 0.11; the oldest of nine would get 0.12 and is held at 0.18.
    const double expected[] = {0.18, 0.23, 0.34, 0.45, 0.56, 0.67, 0.78, 0.89, 1.0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(FeedQueue<Line>::opacity(i, 9), expected[i], 1e-9) << i;
}
