/*
 * Moves a FakeClock by hand to check that work runs by due time and that a dead context cancels
 * its own.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>
#include <memory>

TEST(Clock, FakeClockRunsDueWorkInOrderAndDropsDeadContexts)
{
    FakeClock clock;
    QStringList ran;
    auto context = std::make_unique<QObject>();
    clock.after(200, nullptr, [&] { ran << "b"; });
    clock.after(100, nullptr, [&] {
        ran << "a";
        clock.after(50, nullptr, [&] { ran << "a2"; });
    });
    clock.after(300, context.get(), [&] { ran << "gone"; });
    const QDateTime start = clock.now();
    // "a" runs at 100 and asks for "a2" at 150, still inside this step of 160.
    clock.advance(160);
    EXPECT_EQ(ran, (QStringList {"a", "a2"}));
    context.reset();
    clock.advance(1000);
    EXPECT_EQ(ran, (QStringList {"a", "a2", "b"}));
    EXPECT_EQ(start.msecsTo(clock.now()), 1160);
    EXPECT_EQ(clock.pending(), 0);
}
