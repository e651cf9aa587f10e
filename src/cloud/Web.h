#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Blocking HTTP for the cloud work, which runs on worker threads (the cloud
// pool): each thread has its own network manager that keeps no cookies, cache
// or credentials, and waits for its answer in a local event loop. Never on
// the window's thread.
namespace Web {

struct Answer {
    QByteArray body;
    int status = 0;
};

struct Sending {
    QByteArray method = "GET";
    QByteArray body;
    // A body longer than this ends the request as no answer.
    qint64 largest = 600'000'000;
    // The request's own time limit (no bytes for this long).
    int timeoutMs = 30'000;
};

// Sends and waits. None when no HTTP answer came (no connection, cut off,
// timed out, too big, or called on the window's thread). Redirects are
// followed, but an "Authorization" header goes only to the same scheme, host
// and port as the request it was set on, and never from https to http.
std::optional<Answer> send(QNetworkRequest request, const Sending& sending = {});

// The same for a large download: the body of a 200 answer goes to `sink`
// piece by piece as it arrives and is not kept (`body` stays empty); the
// answer of any other status is kept whole as with send(). A sink that
// returns false stops the transfer, which then ends as no answer.
using Sink = std::function<bool(const char* bytes, qint64 count)>;
std::optional<Answer> receive(QNetworkRequest request, const Sink& sink, const Sending& sending = {});

// The body of an "application/x-www-form-urlencoded" request. Every value is
// percent-encoded, "+" as "%2B" and a space as "%20", so no server reads a
// "+" as a space.
QByteArray form(const std::vector<std::pair<QString, QString>>& fields);

} // namespace Web
