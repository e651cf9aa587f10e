#pragma once

#include <atomic>
#include <deque>
#include <utility>

// Work handed from background threads to the window's thread, with no lock
// between them. The background threads run at a lower priority: had one held
// a lock the window waited on (a mutex, or the C library's heap lock while it
// freed or allocated), a busy machine would have kept the window asleep until
// that thread got a core again, a tenth of a second and more.
//
// So a sender links its item in with one atomic step, and the window takes
// everything that came with another. The window also frees nothing a sender
// made: an item it has handled goes back (give()), and the senders free what
// came back the next time they put something in. An item may carry more for
// them to free, such as what it replaced on the window's side.
//
// put() and the freeing of given-back items run on any thread; next(), give()
// and rest() on the one receiving thread.
template <typename T>
class Inbox {
public:
    struct Item {
        T value;
        Item* next = nullptr;
    };

    Inbox() = default;
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;
    ~Inbox()
    {
        freeChain(arrived_.exchange(nullptr));
        freeChain(givenBack_.exchange(nullptr));
        for (Item* item : taken_)
            delete item;
    }

    // Any thread. True when the receiver must be told: nothing has been put
    // since it last came to rest.
    bool put(T value)
    {
        freeChain(givenBack_.exchange(nullptr));
        Item* item = new Item {std::move(value)};
        push(arrived_, item);
        return !told_.exchange(true);
    }

    // The receiver: the oldest item not yet handled, or none. It stays the
    // receiver's until give().
    Item* next()
    {
        if (taken_.empty())
            takeArrived();
        if (taken_.empty())
            return nullptr;
        Item* item = taken_.front();
        taken_.pop_front();
        return item;
    }

    // The receiver hands a handled item back, to be freed by a sender.
    void give(Item* item) { push(givenBack_, item); }

    // The receiver found nothing more: the next put() tells it again. False
    // when an item came meanwhile that no put() will tell about, so the
    // receiver goes on.
    bool rest()
    {
        told_.store(false);
        if (arrived_.load() == nullptr)
            return true;
        return told_.exchange(true);
    }

    // Frees what the receiver gave back, on the calling thread: for a sender
    // that puts nothing more.
    void freeGivenBack() { freeChain(givenBack_.exchange(nullptr)); }

private:
    static void push(std::atomic<Item*>& stack, Item* item)
    {
        item->next = stack.load();
        while (!stack.compare_exchange_weak(item->next, item)) { }
    }

    static void freeChain(Item* item)
    {
        while (item) {
            Item* following = item->next;
            delete item;
            item = following;
        }
    }

    // Newest first as they arrived: turned round into arrival order.
    void takeArrived()
    {
        for (Item* item = arrived_.exchange(nullptr); item; item = item->next)
            taken_.push_front(item);
    }

    std::atomic<Item*> arrived_ {nullptr};
    std::atomic<Item*> givenBack_ {nullptr};
    std::atomic<bool> told_ {false};
    std::deque<Item*> taken_; // the receiver's alone
};
