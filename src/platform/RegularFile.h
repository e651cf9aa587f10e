#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QString>
#include <optional>

// A regular file opened for reading by its byte-exact name (FileSystem's
// coding, so names that are not valid UTF-8 open too). Named pipes, devices,
// sockets and folders are refused without ever blocking, so no reader can hang
// on one. A link to a regular file opens its target.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    qint64 size() const { return size_; }
    // Why the file did not open ("not a regular file", or the system's
    // reason), or why the last read failed.
    QString error() const { return error_; }
    // The open file as it is now (its size and times may have changed since
    // it was opened); none on a failure.
    std::optional<FileSystem::Identity> identity() const;

    // Up to `most` bytes from the start; empty on a read error.
    QByteArray readHead(qint64 most) const;
    // Up to `count` bytes from `offset` into `into`, fewer only at the end of
    // the file; -1 on a read error.
    qint64 readAt(char* into, qint64 count, qint64 offset) const;
    // Tells the system the file will be read once from start to end, so it
    // reads ahead further and drops what was read first under memory pressure.
    void adviseSequential() const;
    // A name under /proc that opens this same file, for libraries that only
    // take names; it stays valid while this object lives.
    QByteArray procPath() const;

private:
    int fd_ = -1;
    qint64 size_ = 0;
    mutable QString error_;
};
