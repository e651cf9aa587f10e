/*
 * Reads HTTP requests from loopback sockets, hands each to onRequest and writes the response it
 * returns. A body within the streaming limit waits in the socket until it is whole; a larger one
 * is passed on in pieces and just its size is kept. This all runs in the event loop of the owning
 * thread, so code that blocks on an answer must run on another; whileServing() starts such threads
 * and keeps the loop turning until they end.
 */
#include "LoopbackHttpServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QThread>
#include <QTcpSocket>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 409: return "Conflict";
    case 429: return "Too Many Requests";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system pick a free one, so servers running side by side don't collide.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Forgets an unfinished upload along with its socket; a later socket at the same
            // address would otherwise inherit it.
            connect(socket, &QObject::destroyed, this, [this, socket] { streaming_.remove(socket); });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QString LoopbackHttpServer::address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void LoopbackHttpServer::stream(QTcpSocket* socket)
{
    Streaming& open = streaming_[socket];
    while (open.remaining > 0 && socket->bytesAvailable() > 0) {
        const QByteArray piece = socket->read(std::min<qint64>(open.remaining, 1 << 20));
        open.remaining -= piece.size();
        open.request.bodySize += piece.size();
        if (onBodyBytes)
            onBodyBytes(piece);
    }
    if (open.remaining > 0)
        return;
    // Copied first, because open refers to the entry that the next line removes.
    const Request request = open.request;
    streaming_.remove(socket);
    answer(socket, request);
}

void LoopbackHttpServer::serve(QTcpSocket* socket)
{
    // Once a body is streaming, its bytes must not be searched for a request head.
    if (streaming_.contains(socket)) {
        stream(socket);
        return;
    }
    // Wait until the head and the whole body have arrived; the bytes stay
    // buffered in the socket until then.
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = pending.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = pending.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A request without a length counts as having no body.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (streamBodiesOver >= 0 && length > streamBodiesOver) {
        // Takes the head and its blank line. Body bytes that came with it are left for the call
        // below, as no further signal may come for them.
        socket->read(headEnd + 4);
        streaming_.insert(socket, Streaming {request, length});
        stream(socket);
        return;
    }
    // With the head ending at 120 and a length of 50, this waits for 174 bytes.
    if (pending.size() < headEnd + 4 + length)
        return;
    socket->read(headEnd + 4 + length);
    request.body = pending.mid(headEnd + 4, length);
    request.bodySize = request.body.size();
    answer(socket, request);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    requests.push_back(request);

    const Response response = onRequest ? onRequest(request) : Response{404, {}, "text/plain"};
    // The connection stays open without a word, so the client has to run into its own timeout.
    if (response.silent)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // The head has promised the full length, but half is sent: 50 of 100 bytes. The flush comes
    // first because abort() discards what is still unwritten.
    if (response.cut) {
        out += response.body.left(response.body.size() / 2);
        socket->write(out);
        socket->flush();
        socket->abort();
        return;
    }
    out += response.body;
    socket->write(out);
    socket->disconnectFromHost();
}

void LoopbackHttpServer::whileServing(const std::vector<std::function<void()>>& work)
{
    QEventLoop loop;
    std::vector<QThread*> threads;
    int running = int(work.size());
    for (const auto& each : work) {
        QThread* thread = QThread::create(each);
        // With the loop as context, the count is changed on this thread alone and needs no lock. A
        // thread that ends before the loop starts leaves its event queued.
        QObject::connect(thread, &QThread::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
        threads.push_back(thread);
    }
    for (QThread* thread : threads)
        thread->start();
    // With no work, nothing would ever quit the loop.
    if (running > 0)
        loop.exec();
    for (QThread* thread : threads) {
        // The finished signal comes shortly before the thread has really ended, so wait before
        // deleting it.
        thread->wait();
        delete thread;
    }
}
