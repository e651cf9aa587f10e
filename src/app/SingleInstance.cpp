#include "app/SingleInstance.h"
#include "platform/Path.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

namespace {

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

bool SingleInstance::handOff(const QStringList& requests, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(requests));
    socket.waitForBytesWritten(timeoutMs);
    // The reply tells that the running program took the request.
    const bool answered = socket.waitForReadyRead(timeoutMs) && socket.readLine().startsWith("ok");
    socket.disconnectFromServer();
    return answered;
}

QStringList SingleInstance::resolvedRequests(const QStringList& requests, const QString& folder)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList resolved;
    for (const QString& request : requests) {
        if (request.startsWith(QLatin1Char('/')) || scheme.match(request).hasMatch())
            resolved << request;
        else
            resolved << Path::clean(QDir(folder).absoluteFilePath(request));
    }
    return resolved;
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
    if (server_.listen(socketPath()))
        return Listening::yes;
    // We hold the lock, so whatever socket is there belongs to no live instance.
    QLocalServer::removeServer(socketPath());
    return server_.listen(socketPath()) ? Listening::yes : Listening::failed;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
