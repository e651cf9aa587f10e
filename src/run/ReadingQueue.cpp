#include "run/ReadingQueue.h"

#include "reading/Analyzer.h"

#include <algorithm>

ReadingQueue::ReadingQueue(std::vector<DariVado> files)
    : files_(std::move(files))
{
    const auto rest = std::stable_partition(files_.begin(), files_.end(), Analyzer::listensTo);
    sounds_ = size_t(rest - files_.begin());
    soundsLeft_ = int(sounds_);
}

std::optional<size_t> ReadingQueue::take()
{
    if (nextSound_.load() < sounds_ && !listening_.exchange(true)) {
        const size_t sound = nextSound_.fetch_add(1);
        if (sound < sounds_)
            return sound;
        listening_ = false;
    }
    const size_t other = sounds_ + nextOther_.fetch_add(1);
    if (other < files_.size())
        return other;
    return std::nullopt;
}

bool ReadingQueue::read(size_t at)
{
    if (at >= sounds_)
        return false;
    listening_ = false;
    return soundsLeft_.fetch_sub(1) == 1;
}
