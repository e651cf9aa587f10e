#pragma once

#include "cloud/RemoteAccounts.h"
#include "cloud/Web.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

// Authorised requests for one linked account: a fresh access token on every
// request (refreshed when it has less than a minute left), and one refresh and
// retry when the provider answers 401. Blocks its thread; one lock per client
// serialises reading and refreshing the tokens, never the request itself, so
// two threads that find an expiring token refresh it once.
class TokenClient {
public:
    struct Request {
        QNetworkRequest request;
        QByteArray method = "GET";
        QByteArray body = {};
        // An answer longer than this ends the request as no answer.
        qint64 largest = Web::Sending {}.largest;
        // How long the answer may go without a byte.
        int timeoutMs = Web::Sending {}.timeoutMs;
    };
    // Builds the request afresh for every attempt.
    using Builder = std::function<Request()>;

    explicit TokenClient(RemoteAccount account);
    const RemoteAccount& account() const { return account_; }

    // The body of a 2xx answer. Throws CloudError.
    QByteArray send(const Builder& build);
    // send(), then the body as a JSON object. Throws CloudError.
    nlohmann::json json(const Builder& build);

private:
    QString token(bool forceRefresh);

    const RemoteAccount account_;
    std::mutex lock_;
};
