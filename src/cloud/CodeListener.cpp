/*
 * Receives the browser's sign-in redirect over loopback HTTP and hands the authorisation code to a
 * callback. start() opens the servers; each socket then passes through accept(), take() and
 * answer(), and answerTo() picks the reply from the request's target. A "/callback" request queues
 * end(), which runs the finish callback once; report() later stores the outcome that "/status"
 * replies read. Every path that ends the listener meets in close(), which tolerates repeated
 * calls.
 */
#include "cloud/CodeListener.h"

#include "cloud/SignInPage.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "platform/Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {

Q_LOGGING_CATEGORY(lcListener, "com.varnok.tresk.cloud.signin")

// The request line only: everything the listener needs is in it.
QString targetOf(const QByteArray& request)
{
    // The whole request is decoded, so invalid UTF-8 found in it gives an empty target, which
    // answerTo() turns into a 404.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(request);
    if (decoder.hasError())
        return {};
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    // "GET /status HTTP/1.1" gives three pieces and the second is the target. Trimming matters
    // when the version is left out, since the "\r" then clings to the target.
    const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.size() >= 2 ? pieces.at(1).trimmed() : QString();
}

} // namespace

// Shared by the socket's read, end-of-input and timeout handlers, whose captures keep it alive.
struct CodeListener::Connection {
    QByteArray bytes;
    bool answered = false;
};

CodeListener::CodeListener(QString state, CloudProvider provider, Finish finish, QObject* parent)
    : QObject(parent)
    , state_(std::move(state))
    , provider_(provider)
    , finish_(std::move(finish))
{
}

CodeListener::~CodeListener() = default;

bool CodeListener::start()
{
    const quint16 port = AppConfig::signInPort();
    // Listening on port 0 would make the system pick a port that the redirect address does not
    // name.
    if (port == 0)
        return false;
    for (const QHostAddress& address : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(address, port)) {
            // A machine without IPv6 still signs in over 127.0.0.1; a port
            // that someone else holds is a failure on either address.
            if (server->serverError() == QAbstractSocket::UnsupportedSocketOperationError
                || server->serverError() == QAbstractSocket::SocketAddressNotAvailableError)
                continue;
            qCWarning(lcListener) << "the sign-in port" << port << "could not be opened on" << address.toString() << ":" << server->errorString();
            // Drops the address opened earlier in the loop too, so that isListening() is false
            // after a failed start.
            servers_.clear();
            return false;
        }
        // Moving the unique_ptr into servers_ leaves the server object where it is, so the
        // captured pointer stays good.
        QTcpServer* raw = server.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { accept(*raw); });
        servers_.push_back(std::move(server));
    }
    if (servers_.empty())
        return false;
    // end() comes first so that a sign-in still waiting gets its "no code" call before onClosed
    // runs; after a finished sign-in it does nothing.
    Clock::shared().after(longestWaitMs, this, [this] {
        end(std::nullopt);
        close();
    });
    return true;
}

void CodeListener::close()
{
    for (const auto& server : servers_)
        server->close();
    servers_.clear();
    // Several close timers can be pending at once; the earliest closes, and the later ones must
    // not run onClosed again.
    if (!closedOnce_) {
        closedOnce_ = true;
        if (onClosed)
            onClosed();
    }
}

void CodeListener::report(bool ok, const QString& words)
{
    // Queued even for a caller on the same thread, so outcome_ is written only on the listener's
    // thread, where statusBody() reads it.
    QMetaObject::invokeMethod(
        this,
        [this, ok, words] {
            outcome_ = std::pair {ok, words};
            closeLater(afterReportMs);
        },
        Qt::QueuedConnection);
}

bool CodeListener::isLoopbackPeer(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).isLoopback();
    return address.isLoopback();
}

QByteArray CodeListener::response(const QByteArray& status, const QByteArray& type, const QByteArray& body)
{
    // The length counts bytes, so the body must already be encoded as UTF-8.
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void CodeListener::accept(QTcpServer& server)
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        // A pending socket is a child of its server, and close() destroys the servers; with the
        // listener as parent, a reply under way outlives them.
        socket->setParent(this);
        if (!isLoopbackPeer(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A crowd of connections that never send makes room for the newest,
        // which is the browser's.
        std::erase_if(open_, [](const QPointer<QTcpSocket>& held) { return held.isNull(); });
        // With 32 sockets held, the next one aborts the oldest. The null pointers are gone by now,
        // so front() points at a socket.
        if (qsizetype(open_.size()) >= mostConnections) {
            open_.front()->abort();
            open_.front()->deleteLater();
            open_.pop_front();
        }
        open_.emplace_back(socket);
        take(socket, std::make_shared<Connection>());
    }
}

void CodeListener::take(QTcpSocket* socket, const std::shared_ptr<Connection>& connection)
{
    const auto read = [this, socket, connection] {
        // Takes only what still fits: with 16000 bytes held, at most 384 more.
        const QByteArray more = socket->read(longestRequest - connection->bytes.size());
        socket->readAll(); // past the limit: read and dropped
        if (connection->answered)
            return;
        connection->bytes += more;
        // A newline completes the request line, which is all answerTo() needs; headers are not
        // waited for.
        if (connection->bytes.contains('\n') || connection->bytes.size() >= longestRequest)
            answer(socket, connection);
    };
    connect(socket, &QTcpSocket::readyRead, this, read);
    connect(socket, &QTcpSocket::readChannelFinished, this, [this, socket, connection] { answer(socket, connection); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, &QObject::deleteLater);
    Clock::shared().after(readWaitMs, socket, [this, socket, connection] { answer(socket, connection); });
    // Bytes that came before readyRead was connected raise no new signal, so they are fetched
    // here.
    read();
}

void CodeListener::answer(QTcpSocket* socket, const std::shared_ptr<Connection>& connection)
{
    if (connection->answered)
        return;
    // Set before writing, so that the disconnect and the timeout that follow cannot send a second
    // reply.
    connection->answered = true;
    socket->write(answerTo(connection->bytes));
    // Unlike abort(), this lets the written reply go out before the connection closes.
    socket->disconnectFromHost();
}

QByteArray CodeListener::answerTo(const QByteArray& request)
{
    const QString target = targetOf(request);
    const QUrl url(QStringLiteral("http://localhost") + target, QUrl::StrictMode);
    const QByteArray notFound = response("404 Not Found", "text/plain", {});
    // Without its leading slash a target would run into the host name: "x/status" would become
    // host "localhostx" with path "/status".
    if (!target.startsWith(QLatin1Char('/')) || !url.isValid())
        return notFound;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path == QLatin1String("/status"))
        return response("200 OK", "application/json", statusBody());
    if (path != QLatin1String("/callback"))
        return notFound;
    const QUrlQuery query(url);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // Stays empty on a missing or wrong state and on a declined sign-in. The page is then built
    // for failure and end() still runs, so such a callback finishes the sign-in.
    std::optional<QString> code;
    if (query.hasQueryItem(QStringLiteral("state")) && Crypto::equalConstantTime(state.toUtf8(), state_.toUtf8())) {
        const QString given = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        if (!given.isEmpty())
            code = given;
    }
    const QByteArray page = response("200 OK", "text/html", SignInPage::html(provider_, code.has_value()).toUtf8());
    // After the page is on its way, so that a slow finish never holds it up.
    QMetaObject::invokeMethod(this, [this, code] { end(code); }, Qt::QueuedConnection);
    return page;
}

QByteArray CodeListener::statusBody() const
{
    QJsonObject object;
    // No outcome means report() has not run yet, even if the code has already arrived.
    if (!outcome_) {
        object.insert(QStringLiteral("state"), QStringLiteral("waiting"));
    } else if (outcome_->first) {
        object.insert(QStringLiteral("state"), QStringLiteral("ok"));
        object.insert(QStringLiteral("label"), outcome_->second);
    } else {
        object.insert(QStringLiteral("state"), QStringLiteral("error"));
        object.insert(QStringLiteral("message"), outcome_->second);
    }
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return body.isEmpty() ? QByteArrayLiteral("{}") : body;
}

void CodeListener::end(const std::optional<QString>& code)
{
    // A reloaded callback page or the 300 s timer can come here again; only the first call counts.
    if (finished_)
        return;
    finished_ = true;
    // With a code the listener stays open for the page's polls until report() sets the 20 s timer
    // or the 300 s limit is reached.
    if (!code)
        closeLater(afterNoCodeMs);
    if (finish_)
        finish_(code, *this);
}

void CodeListener::closeLater(qint64 ms)
{
    Clock::shared().after(ms, this, [this] { close(); });
}
