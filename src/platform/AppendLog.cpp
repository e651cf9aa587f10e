/*
 * Appends lines by copying them into a mapped window at the end of the file, and moves the window
 * on when a line no longer fits. If mapping fails, the same lines go through pwrite(). Both ways
 * share end_, the true end of the log, because the file itself is longer while room is reserved;
 * close() cuts it back to end_.
 */
#include "platform/AppendLog.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace FileSystem {

namespace {

// Room reserved at a time: a run of 100,000 moves takes about two.
constexpr qint64 stride = qint64(1) << 20;

} // namespace

// Owns the descriptor from here on, even on failure: if its size can't be read it is closed and
// the log returned is not open.
AppendLog AppendLog::adopt(int fd)
{
    AppendLog log;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return log;
    }
    log.fd_ = fd;
    log.end_ = st.st_size;
    return log;
}

// The source is left without descriptor or map, so its destructor does nothing.
AppendLog::AppendLog(AppendLog&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , end_(other.end_)
    , map_(std::exchange(other.map_, nullptr))
    , mapStart_(other.mapStart_)
    , mapSize_(std::exchange(other.mapSize_, 0))
    , canMap_(other.canMap_)
{
}

AppendLog& AppendLog::operator=(AppendLog&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        end_ = other.end_;
        map_ = std::exchange(other.map_, nullptr);
        mapStart_ = other.mapStart_;
        mapSize_ = std::exchange(other.mapSize_, 0);
        canMap_ = other.canMap_;
    }
    return *this;
}

AppendLog::~AppendLog() { close(); }

void AppendLog::unmap()
{
    if (map_)
        ::munmap(map_, size_t(mapSize_));
    map_ = nullptr;
    mapSize_ = 0;
}

bool AppendLog::mapFor(qint64 bytes)
{
    unmap();
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    // mmap() needs an offset on a page boundary, so the window starts at or before end_.
    const qint64 start = end_ / page * page;
    const qint64 size = (end_ - start + bytes + stride - 1) / stride * stride;
    // Reserved first: writing through a map into a sparse file on a full
    // disk would kill the process instead of failing.
    if (::fallocate(fd_, 0, start, size) != 0) {
        // Not tried again for this log; append() writes directly from now on.
        canMap_ = false;
        return false;
    }
    void* map = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, start);
    if (map == MAP_FAILED) {
        canMap_ = false;
        return false;
    }
    map_ = static_cast<char*>(map);
    mapStart_ = start;
    mapSize_ = size;
    return true;
}

bool AppendLog::append(QByteArrayView line)
{
    if (fd_ < 0 || line.isEmpty())
        return false;
    const qint64 size = line.size();
    const bool fits = map_ && end_ + size <= mapStart_ + mapSize_;
    if (fits || (canMap_ && mapFor(size))) {
        char* at = map_ + (end_ - mapStart_);
        std::memcpy(at, line.data(), size_t(size - 1));
        // The newline only after the rest: a kill in between leaves a line
        // a reader knows to be cut short.
        std::atomic_signal_fence(std::memory_order_release);
        at[size - 1] = line.back();
        end_ += size;
        return true;
    }
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::pwrite(fd_, line.data() + written, size_t(size - written), end_ + written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    // Moved only after the whole line is written, so after a failure the next line overwrites the
    // partial one.
    end_ += size;
    return true;
}

bool AppendLog::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

void AppendLog::close()
{
    if (fd_ < 0)
        return;
    // Unmapped before the file is cut, then closed; a second call finds no descriptor and returns.
    unmap();
    (void)::ftruncate(fd_, end_);
    ::close(std::exchange(fd_, -1));
}

} // namespace FileSystem
