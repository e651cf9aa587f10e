/*
 * Sends one line to a Unix socket and gives back the line that answers it. ask() connects with
 * time-outs set, then checks the peer's user and the caller's `trusted` test before a single byte
 * is written. The guard closes the descriptor on every way out.
 */
#include "platform/LocalSocketAsk.h"

#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcAsk, "com.varnok.tresk.sso")

class SocketGuard {
public:
    explicit SocketGuard(int fd) : fd_(fd) { }
    ~SocketGuard()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SocketGuard(const SocketGuard&) = delete;
    SocketGuard& operator=(const SocketGuard&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

void setTimeouts(int fd, int timeoutMs)
{
    timeval limit {};
    // Splits the time into whole seconds and microseconds: 2500 ms becomes 2 s and 500,000 µs. A
    // time of zero would mean no limit to the kernel.
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

std::optional<LocalSocketAsk::Peer> peerOf(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return LocalSocketAsk::Peer {qint64(credentials.pid), uint(credentials.uid)};
}

// Stops at a line feed, the end of the stream, an error, a time-out or the size limit, and returns
// what it has by then. The time-out applies to each receive, not to the whole line.
QByteArray readLine(int fd)
{
    QByteArray reply;
    char byte = 0;
    // One byte at a time: nothing after the line is taken from the socket.
    while (reply.size() < LocalSocketAsk::maxReplyBytes) {
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == '\n')
            break;
        reply.append(byte);
    }
    return reply;
}

} // namespace

namespace LocalSocketAsk {

std::optional<QByteArray> ask(const QByteArray& request, const QString& path, const std::function<bool(const Peer&)>& trusted, int timeoutMs)
{
    const QByteArray where = path.toUtf8();
    if (where.size() > maxPathBytes || where.isEmpty())
        return std::nullopt;
    SocketGuard socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) {
        qCWarning(lcAsk) << "socket:" << std::strerror(errno);
        return std::nullopt;
    }
    setTimeouts(socket.fd(), timeoutMs);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the path was checked above, so the copy fits and stays
    // zero-terminated.
    std::memcpy(address.sun_path, where.constData(), size_t(where.size()));
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return std::nullopt;
    const std::optional<Peer> peer = peerOf(socket.fd());
    // Unreadable credentials and an empty `trusted` function both count as a refusal.
    if (!peer || peer->uid != uint(::geteuid()) || !trusted || !trusted(*peer)) {
        qCInfo(lcAsk) << "the program at the socket is not the menu-bar app; nothing sent";
        return notTrustedReply;
    }
    const QByteArray line = request + '\n';
    // Without MSG_NOSIGNAL, a peer that has already hung up would raise SIGPIPE, which ends the
    // process by default.
    const ssize_t sent = ::send(socket.fd(), line.constData(), size_t(line.size()), MSG_NOSIGNAL);
    if (sent != ssize_t(line.size()))
        return std::nullopt;
    QByteArray reply = readLine(socket.fd());
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

} // namespace LocalSocketAsk
