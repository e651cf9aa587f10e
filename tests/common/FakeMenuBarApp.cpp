/*
 * Listens on a Unix socket and serves it from one thread, one connection at a time: read a line,
 * record it, ask for the reply, send it and close. Polls and pauses last 50 ms at most, so the
 * thread soon notices the stop flag; the destructor joins it before closing the listener it uses.
 * The answer function is read on that thread without a lock, so it has to be set before a client
 * connects.
 */
#include "FakeMenuBarApp.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

FakeMenuBarApp::FakeMenuBarApp(QString path)
    : path_(std::move(path))
{
    QDir().mkpath(QFileInfo(path_).absolutePath());
    ::unlink(path_.toUtf8().constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray where = path_.toUtf8();
    // The path must leave room for a closing zero byte. After a failure here or in bind, listener_
    // stays -1 and no thread starts.
    if (fd < 0 || where.size() >= int(sizeof address.sun_path)) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    std::memcpy(address.sun_path, where.constData(), size_t(where.size()));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    listener_ = fd;
    thread_ = std::thread([this] { serve(); });
}

FakeMenuBarApp::~FakeMenuBarApp()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        ::close(listener_);
    ::unlink(path_.toUtf8().constData());
}

std::vector<QByteArray> FakeMenuBarApp::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

QByteArray FakeMenuBarApp::grant(const QByteArray& token, const QByteArray& email, std::optional<double> expires)
{
    nlohmann::json reply {{"ok", true}, {"token", token.toStdString()}, {"email", email.toStdString()}};
    if (expires)
        reply["expires"] = *expires;
    return QByteArray::fromStdString(reply.dump());
}

void FakeMenuBarApp::serve()
{
    while (!stopping_) {
        pollfd waiting {listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        ++connections;
        talk(connection);
        ::close(connection);
    }
}

void FakeMenuBarApp::talk(int connection)
{
    QByteArray line;
    char byte = 0;
    while (!stopping_) {
        pollfd waiting {connection, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        // Reading byte by byte stops exactly at the line feed. A client that closes early ends the
        // line too.
        if (::recv(connection, &byte, 1, 0) <= 0 || byte == '\n')
            break;
        line.append(byte);
    }
    if (!line.isEmpty()) {
        std::lock_guard lock(mutex_);
        requests_.push_back(line);
    }
    while (silent && !stopping_)
        ::usleep(20000);
    const QByteArray reply = answer ? answer(line) : QByteArray();
    if (reply.isEmpty())
        return;
    const QByteArray whole = reply + '\n';
    qsizetype sent = 0;
    while (sent < whole.size()) {
        // Without MSG_NOSIGNAL, a client that has gone would end the whole process with SIGPIPE.
        const ssize_t n = ::send(connection, whole.constData() + sent, size_t(whole.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
}
