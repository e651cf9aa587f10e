#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

// A process on the other side of a request, held by a pidfd opened as soon as
// its id was known: once the process ends, its id may be given to another
// program, and only the pidfd can tell the two apart.
class PeerProcess {
public:
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // None when no process has that id (it ended already) or the system has
    // no pidfds; the reason is logged.
    static std::shared_ptr<const PeerProcess> open(qint64 pid, uint uid);
    // The same, with the user the system says runs the process.
    static std::shared_ptr<const PeerProcess> open(qint64 pid);

    qint64 pid() const { return pid_; }
    uint uid() const { return uid_; }
    // True while the very process that was opened still runs.
    bool isAlive() const;

    // The file the process runs, by its path, and that file's identity. None
    // when the image was deleted or the path now names another file (a
    // program replaced after it started), or the process has ended.
    struct Image {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
    };
    std::optional<Image> image() const;

private:
    PeerProcess(qint64 pid, uint uid, int pidfd);
    qint64 pid_;
    uint uid_;
    int pidfd_;
};
