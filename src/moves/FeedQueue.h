#pragma once

#include <QtGlobal>
#include <algorithm>
#include <deque>
#include <optional>

// The waiting lines of the running narration. Lines come out one per tick
// however fast they are said; a burst is cut back to `limit` lines, the plain
// ones first, so the narration never lags far behind the work and what was
// learned survives. `Line` needs a `bool notable`.
template <typename Line>
class FeedQueue {
public:
    static constexpr int limit = 14;   // most lines waiting after any say
    static constexpr int shown = 9;    // most rows the column shows
    static constexpr qint64 tickMs = 160;

    // Queues the line; true when the feed was idle and must start its pace
    // (and show a line at once).
    bool say(Line line)
    {
        queue_.push_back(std::move(line));
        if (int(queue_.size()) > limit) {
            std::erase_if(queue_, [](const Line& waiting) { return !waiting.notable; });
            while (int(queue_.size()) > limit)
                queue_.pop_front();
        }
        if (feeding_)
            return false;
        feeding_ = true;
        return true;
    }

    // The next line to show; none ends the feeding until the next say.
    std::optional<Line> next()
    {
        if (queue_.empty()) {
            feeding_ = false;
            return std::nullopt;
        }
        Line line = std::move(queue_.front());
        queue_.pop_front();
        return line;
    }

    // Leaves the feeding as it is: the next tick finds the queue empty and stops.
    void clear() { queue_.clear(); }

    int waiting() const { return int(queue_.size()); }
    bool isFeeding() const { return feeding_; }
    const std::deque<Line>& lines() const { return queue_; }

    // Row i of n (0 = oldest): the newest is fully drawn, each older one a
    // little fainter, down to a floor.
    static double opacity(int i, int n) { return std::max(0.18, 1.0 - 0.11 * (n - 1 - i)); }

private:
    std::deque<Line> queue_;
    bool feeding_ = false;
};
