#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 that stands in for a remote or local
// service in tests. It answers each request with `onRequest` on the thread it
// lives in, so the code under test must let that thread's event loop run
// (a blocking call that spins a local event loop does).
class LoopbackHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path; // with the query, as sent
        QHash<QByteArray, QByteArray> headers; // names lower-cased
        QByteArray body;
        qint64 bodySize = 0; // the body's length, also when it was streamed past
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // More header lines ("Location", …).
        QList<std::pair<QByteArray, QByteArray>> headers = {};
        // Announce the whole body, send half of it and drop the connection.
        bool cut = false;
        // Answer nothing and keep the connection open: a server that hangs.
        bool silent = false;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);

    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString address() const;

    std::function<Response(const Request&)> onRequest;
    // Bodies longer than this (when not negative) are read as they arrive and
    // dropped, so a benchmark can send gigabytes: `body` stays empty and
    // `onBodyBytes` sees each piece.
    qint64 streamBodiesOver = -1;
    std::function<void(const QByteArray&)> onBodyBytes;

    // Runs each piece of work on a thread of its own, all at once, and serves
    // requests on this thread until every one has returned: for code under
    // test that blocks its thread waiting for an answer.
    static void whileServing(const std::vector<std::function<void()>>& work);
    static void whileServing(const std::function<void()>& work) { whileServing(std::vector {work}); }
    // Every request answered so far, in order.
    std::vector<Request> requests;

private:
    void serve(class QTcpSocket* socket);
    void answer(class QTcpSocket* socket, const Request& request);
    void stream(class QTcpSocket* socket);

    struct Streaming {
        Request request;
        qint64 remaining = 0;
    };
    QHash<class QTcpSocket*, Streaming> streaming_;

    QTcpServer server_;
};
