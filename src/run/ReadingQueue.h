#pragma once

#include "core/DariVado.h"

#include <atomic>
#include <optional>
#include <vector>

// The files a reading has left, handed to its reading threads one at a time,
// smallest first. Sounds go to one thread at a time and are heard from the
// start: the speech model, the biggest thing reading loads, is then held only
// while the other threads read the small files that come first, and is let go
// before the big pictures, instead of beside them. One sound at a time is all
// the one speech decoder takes, so no thread waits for another's sound.
class ReadingQueue {
public:
    // `files` smallest first; sounds keep their order among themselves.
    explicit ReadingQueue(std::vector<DariVado> files);

    const std::vector<DariVado>& files() const { return files_; }
    size_t size() const { return files_.size(); }
    int soundCount() const { return int(sounds_); }

    // The place in files() of the next file to read, or none once every file was handed out.
    std::optional<size_t> take();
    // The file at `at` was read; true when it was the last sound.
    bool read(size_t at);

private:
    std::vector<DariVado> files_; // the sounds first, then the rest
    size_t sounds_ = 0;
    std::atomic<size_t> nextSound_ {0};
    std::atomic<size_t> nextOther_ {0};
    // A thread is hearing a sound: the others take the rest meanwhile.
    std::atomic<bool> listening_ {false};
    std::atomic<int> soundsLeft_ {0};
};
