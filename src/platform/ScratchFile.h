#pragma once

#include <QString>
#include <optional>

// A file without a name in a folder: nothing of it is left behind, not even by
// a crash. Each read and write names its place in the file, so threads share
// one without a lock.
class ScratchFile {
public:
    // None when no file can be made there; `why` then says why.
    static std::optional<ScratchFile> open(const QString& folder, QString* why = nullptr);
    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&& other) noexcept;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    // The whole of `size` bytes, or false with the reason in `why`.
    bool writeAt(qint64 offset, const char* data, qint64 size, QString* why = nullptr) const;
    bool readAt(qint64 offset, char* data, qint64 size, QString* why = nullptr) const;

private:
    explicit ScratchFile(int fd)
        : fd_(fd)
    {
    }
    int fd_ = -1;
};
