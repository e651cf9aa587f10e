#include "core/Inbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

// An item that knows which sender made it, and counts being freed on the
// receiver's thread.
struct Letter {
    int sender = 0;
    int number = 0;
    std::thread::id receiver;
    std::atomic<int>* freedByReceiver = nullptr;

    Letter(int from, int n, std::thread::id to, std::atomic<int>* count)
        : sender(from)
        , number(n)
        , receiver(to)
        , freedByReceiver(count)
    {
    }
    Letter(Letter&& other) noexcept
        : sender(other.sender)
        , number(other.number)
        , receiver(other.receiver)
        , freedByReceiver(std::exchange(other.freedByReceiver, nullptr))
    {
    }
    Letter(const Letter&) = delete;
    Letter& operator=(const Letter&) = delete;
    ~Letter()
    {
        if (freedByReceiver && std::this_thread::get_id() == receiver)
            ++*freedByReceiver;
    }
};

// Four senders at once: every item arrives once, each sender's in the order it
// put them, and none is freed by the receiver, which only gives them back.
TEST(Inbox, ItemsFromManySendersArriveOnceInTheirOrderAndGoBackToBeFreedBySenders)
{
    constexpr int senders = 4;
    constexpr int each = 5000;
    std::atomic<int> freedByReceiver {0};
    std::atomic<int> tellings {0};
    std::vector<int> lastSeen(senders, -1);
    int received = 0;
    {
        Inbox<Letter> inbox;
        const std::thread::id receiver = std::this_thread::get_id();
        std::vector<std::thread> threads;
        for (int s = 0; s < senders; ++s) {
            threads.emplace_back([&, s] {
                for (int n = 0; n < each; ++n)
                    if (inbox.put(Letter(s, n, receiver, &freedByReceiver)))
                        ++tellings;
            });
        }
        bool inOrder = true;
        while (received < senders * each) {
            auto* item = inbox.next();
            if (!item) {
                inbox.rest();
                std::this_thread::yield();
                continue;
            }
            inOrder = inOrder && item->value.number == lastSeen[size_t(item->value.sender)] + 1;
            lastSeen[size_t(item->value.sender)] = item->value.number;
            ++received;
            inbox.give(item);
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(inbox.next(), nullptr);
        // What no sender came back for is freed by whoever finishes with it.
        std::thread([&] { inbox.freeGivenBack(); }).join();
    }
    EXPECT_EQ(received, senders * each);
    EXPECT_EQ(freedByReceiver.load(), 0);
    EXPECT_GE(tellings.load(), 1);
}

// The receiver is told once per rest: a put after rest() tells again, and an
// item that came as it went to rest keeps it going, so none waits unseen.
TEST(Inbox, TheReceiverIsToldOnceUntilItRestsAndNeverMissesAnItem)
{
    Inbox<int> inbox;
    EXPECT_TRUE(inbox.put(1));
    EXPECT_FALSE(inbox.put(2));
    EXPECT_FALSE(inbox.rest()); // items wait that no put will tell about
    auto* first = inbox.next();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 1);
    inbox.give(first);
    auto* second = inbox.next();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 2);
    inbox.give(second);
    EXPECT_EQ(inbox.next(), nullptr);
    EXPECT_TRUE(inbox.rest());
    EXPECT_TRUE(inbox.put(3));
    EXPECT_FALSE(inbox.put(4));
}

} // namespace
