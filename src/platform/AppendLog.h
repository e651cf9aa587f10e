#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// A log file that lines are added to through a shared memory map of the
// file: a line is in the file (the system's cache of it) the moment append()
// returns, so a process killed outright loses none, without a system call
// per line. Where the file system cannot reserve room or map the file, lines
// are written with one call each instead. A line's newline lands after the
// rest of it, so a kill leaves at most one line without its newline; the
// room not yet used reads as zero bytes after the last line.
namespace FileSystem {

class AppendLog {
public:
    AppendLog() = default;
    // Takes over an open, writable descriptor (not opened for appending);
    // lines go after what the file holds.
    static AppendLog adopt(int fd);
    AppendLog(AppendLog&& other) noexcept;
    AppendLog& operator=(AppendLog&& other) noexcept;
    AppendLog(const AppendLog&) = delete;
    AppendLog& operator=(const AppendLog&) = delete;
    ~AppendLog(); // close()

    bool isOpen() const { return fd_ >= 0; }
    // One line, ending with a newline. False when it could not be added.
    bool append(QByteArrayView line);
    // Flushes what was added to disk.
    bool sync();
    // Gives the room not used back and closes the file.
    void close();

private:
    bool mapFor(qint64 bytes);
    void unmap();
    int fd_ = -1;
    qint64 end_ = 0; // where the next line goes
    char* map_ = nullptr;
    qint64 mapStart_ = 0; // the file offset map_ shows
    qint64 mapSize_ = 0;
    bool canMap_ = true;
};

} // namespace FileSystem
