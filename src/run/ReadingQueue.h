#pragma once

#include "core/DariVado.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The files a reading has left, handed to its reading threads one at a time,
// smallest first. Sounds go to one thread at a time and are heard from the
// start: one sound at a time is all the one speech decoder takes, so no thread
// waits for another's sound. The speech model is one of the two biggest
// things reading loads, the face model the other, and a picture's face search
// holds tens of megabytes besides: while sounds are left, the other threads
// read everything else and leave such pictures for after the last sound,
// waiting for it when nothing else is left, so they are never held at once.
// A long recording must not hold them back until the run takes reading for
// stalled: after soundWaitMs without a sound heard they go on regardless.
class ReadingQueue {
public:
    static constexpr qint64 soundWaitMs = 10000;

    // `files` smallest first; each kind keeps that order among itself.
    // `readsBig` tells a file whose reading must not overlap the sounds.
    ReadingQueue(std::vector<DariVado> files, std::function<bool(const DariVado&)> readsBig);

    const std::vector<DariVado>& files() const { return files_; }
    size_t size() const { return files_.size(); }
    int soundCount() const { return int(sounds_); }

    // The place in files() of the next file to read, or none once every file
    // was handed out or `wanted` says nobody waits for more.
    std::optional<size_t> take(const std::function<bool()>& wanted = {});
    // The file at `at` was read; true when it was the last sound.
    bool read(size_t at);

private:
    bool soundsLeft() const { return soundsLeft_ > 0; }

    std::vector<DariVado> files_; // the sounds first, then the rest
    size_t sounds_ = 0;
    std::function<bool(const DariVado&)> readsBig_;
    std::mutex mutex_;
    std::condition_variable soundsHeard_;
    size_t nextSound_ = 0;
    size_t nextOther_ = 0;
    // Big readings met while sounds were left, smallest first.
    std::deque<size_t> putAside_;
    // A thread is hearing a sound: the others take the rest meanwhile.
    bool listening_ = false;
    int soundsLeft_ = 0;
    // When the last sound was heard (or the reading began), on the shared clock.
    qint64 lastHeardMs_ = 0;
};
