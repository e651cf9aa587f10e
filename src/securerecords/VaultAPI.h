#pragma once

#include "securerecords/VaultError.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

// The client of the secure-records web service: every request is one JSON
// POST of a named action to "<server>/api/cofra/<action>" with the grant's
// bearer token, and the locked files travel to and from the addresses the
// service hands out. One client stands for one connection and never changes
// after it is made, so several threads may use it at once.
//
// Every call blocks until its answer is in and is made on a worker thread
// (each thread has its own network manager that keeps no cookies, cache or
// credentials); on the window's thread it is refused.
class VaultAPI {
public:
    // The service's address when none is given: the setting config.website.
    static QUrl live();

    explicit VaultAPI(QUrl server = live(), QString from = {}, std::optional<QString> token = std::nullopt);

    const QUrl& server() const { return server_; }
    const QString& from() const { return from_; }
    const std::optional<QString>& token() const { return token_; }

    // Sends the action with its parameters ("app" and "from" set by the
    // client) and gives the answer object (empty when the body is no object).
    VaultResult<nlohmann::json> call(const QString& action,
                                     const nlohmann::json& params = nlohmann::json::object()) const;
    // Sends the file's bytes, streamed from the disk, as the upload ticket
    // ("url", "method", "headers") says, over a connection of its own
    // (UploadSender) rather than the thread's network manager.
    VaultDone upload(const QString& file, const nlohmann::json& ticket) const;
    // Fetches the address into a new scratch file ("varnok-cofra-<UUID>")
    // that the caller owns and removes. More than `largest` bytes (when not
    // negative) stop the download.
    VaultResult<QString> download(const QString& address, qint64 largest = -1) const;

    // Where a bearer token, an upload or a download may go: https, or plain
    // http to this machine's loopback address (the tests' stand-in service).
    static bool isSafeAddress(const QUrl& address);
    // The words of a failed transfer: "QNetworkReply <number>, <reason>".
    static QString describe(int networkError, const QString& reason);

    // An answer body larger than this is not read on.
    static constexpr qint64 largestAnswer = 16 * 1024 * 1024;

private:
    QUrl server_;
    QString from_;
    std::optional<QString> token_;
};
