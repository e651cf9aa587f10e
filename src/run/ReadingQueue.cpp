#include "run/ReadingQueue.h"

#include "core/Clock.h"
#include "reading/Analyzer.h"

#include <algorithm>
#include <chrono>

ReadingQueue::ReadingQueue(std::vector<DariVado> files, std::function<bool(const DariVado&)> readsBig)
    : files_(std::move(files))
    , readsBig_(std::move(readsBig))
{
    // The run hands the files over with the sounds first already.
    const auto rest = std::is_partitioned(files_.begin(), files_.end(), Analyzer::listensTo)
        ? std::partition_point(files_.begin(), files_.end(), Analyzer::listensTo)
        : std::stable_partition(files_.begin(), files_.end(), Analyzer::listensTo);
    sounds_ = size_t(rest - files_.begin());
    soundsLeft_ = int(sounds_);
    lastHeardMs_ = Clock::shared().elapsedMs();
}

std::optional<size_t> ReadingQueue::take(const std::function<bool()>& wanted)
{
    std::unique_lock lock(mutex_);
    while (true) {
        if (!listening_ && nextSound_ < sounds_) {
            listening_ = true;
            return nextSound_++;
        }
        const bool restLeft = nextOther_ < files_.size() - sounds_;
        const bool waitedLong = Clock::shared().elapsedMs() - lastHeardMs_ > soundWaitMs;
        if (!putAside_.empty() && (!soundsLeft() || (!restLeft && waitedLong))) {
            const size_t at = putAside_.front();
            putAside_.pop_front();
            return at;
        }
        if (restLeft) {
            const size_t at = sounds_ + nextOther_++;
            if (!soundsLeft() || !readsBig_)
                return at;
            // Asking a picture its size reads the file's head: not under the lock.
            lock.unlock();
            const bool big = readsBig_(files_[at]);
            lock.lock();
            if (!big || !soundsLeft())
                return at;
            putAside_.push_back(at);
            continue;
        }
        if (putAside_.empty())
            return std::nullopt;
        // Only big readings are left: they wait for the last sound. A reading
        // that was left wakes its threads within a moment.
        soundsHeard_.wait_for(lock, std::chrono::milliseconds(100));
        if (wanted && !wanted())
            return std::nullopt;
    }
}

bool ReadingQueue::read(size_t at)
{
    if (at >= sounds_)
        return false;
    bool last = false;
    {
        const std::lock_guard lock(mutex_);
        listening_ = false;
        last = --soundsLeft_ == 0;
        lastHeardMs_ = Clock::shared().elapsedMs();
    }
    if (last)
        soundsHeard_.notify_all();
    return last;
}
