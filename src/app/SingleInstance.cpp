#include "app/SingleInstance.h"
#include "core/Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "com.varnok.tresk.app")

constexpr qint64 maxRequestBytes = 64 * 1024;

QByteArray encode(const QStringList& requests)
{
    nlohmann::json list = nlohmann::json::array();
    for (const QString& request : requests)
        list.push_back(request.toStdString());
    return QByteArray::fromStdString(list.dump()) + '\n';
}

std::optional<QStringList> decode(const QByteArray& line)
{
    const auto parsed = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    QStringList requests;
    for (const auto& item : parsed)
        if (item.is_string())
            requests << QString::fromStdString(item.get<std::string>());
    return requests;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::socketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/varnok-dossa.socket");
}

bool SingleInstance::handOff(const QStringList& requests, int timeoutMs, bool patient)
{
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    socket.connectToServer(socketPath());
    while (!socket.waitForConnected(int(std::max<qint64>(1, timeoutMs - waited.elapsed())))) {
        if (!patient || waited.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(100);
        socket.connectToServer(socketPath());
    }
    socket.write(encode(requests));
    socket.waitForBytesWritten(timeoutMs);
    // The reply tells that the running program took the request.
    const bool answered = socket.waitForReadyRead(timeoutMs) && socket.readLine().startsWith("ok");
    socket.disconnectFromServer();
    return answered;
}

SingleInstance::Listening SingleInstance::listen()
{
    // The lock tells a live first instance from a socket a crash left behind;
    // only a lock whose process is gone counts as stale.
    lock_ = std::make_unique<QLockFile>(socketPath() + QStringLiteral(".lock"));
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const bool held = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        return held ? Listening::anotherRuns : Listening::failed;
    }
    // The socket lives in the user's own runtime folder, so only this user can connect.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    bool listening = server_.listen(socketPath());
    if (!listening) {
        // We hold the lock, so whatever socket is there belongs to no live instance.
        QLocalServer::removeServer(socketPath());
        listening = server_.listen(socketPath());
    }
    if (!listening)
        return Listening::failed;
    Clock::shared().after(checkEveryMs, this, [this] { keepListening(); });
    return Listening::yes;
}

void SingleInstance::keepListening()
{
    if (!server_.isListening()) {
        // An accept that failed (no descriptor left, say) closed the server
        // and removed its socket; we still hold the lock, so the place is ours.
        qCWarning(lcInstance) << "the hand-off socket stopped listening:" << server_.errorString() << "- listening again";
        QLocalServer::removeServer(socketPath());
        if (!server_.listen(socketPath()))
            qCWarning(lcInstance) << "could not listen again yet:" << server_.errorString();
    }
    Clock::shared().after(checkEveryMs, this, [this] { keepListening(); });
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Full: the connection that has waited longest goes. A launch sends
        // its request at once, so idle connections are the old ones.
        if (held_.size() >= maxConnections) {
            QLocalSocket* oldest = held_.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        held_.append(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { held_.removeOne(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Dropped when the socket goes first.
        Clock::shared().after(readTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxRequestBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const auto requests = decode(socket->readLine());
            socket->write(requests ? "ok\n" : "bad\n");
            socket->flush();
            socket->disconnectFromServer();
            if (requests && onRequests)
                onRequests(*requests);
        });
    }
}
