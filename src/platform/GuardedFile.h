#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// A file only its owner can change, opened for reading: a regular file reached
// without following a link at its last step, writable by neither its group
// nor others. What the program trusts because of what a file says must come
// from such a file; anyone else could have written it.
class GuardedFile {
public:
    ~GuardedFile();
    GuardedFile(GuardedFile&& other) noexcept;
    GuardedFile& operator=(GuardedFile&&) = delete;
    GuardedFile(const GuardedFile&) = delete;
    GuardedFile& operator=(const GuardedFile&) = delete;

    // None, with the reason in `why`, when the path is missing, a link, not a
    // regular file or writable by others.
    static std::optional<GuardedFile> open(const QString& path, QString* why = nullptr);

    quint64 device() const { return device_; }
    quint64 inode() const { return inode_; }
    qint64 size() const { return size_; }
    // The whole file when it holds at most `most` bytes; none when larger or
    // unreadable.
    std::optional<QByteArray> readAll(qint64 most) const;
    // The SHA-256 of the whole file as lower-case hex; empty on a read error.
    QString sha256() const;

private:
    GuardedFile(int fd, quint64 device, quint64 inode, qint64 size);
    int fd_;
    quint64 device_;
    quint64 inode_;
    qint64 size_;
};
