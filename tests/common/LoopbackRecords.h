#pragma once

#include "common/LoopbackHttpServer.h"
#include "securerecords/VaultError.h"
#include "sync/SyncError.h"
#include "sync/SyncMemoryServer.h"

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

// The records service on a loopback HTTP server, as the secure-records
// client meets it: "POST /api/cofra/items" and "/put" with JSON bodies and
// the bearer token, the rules of the in-memory server behind them (versions,
// 409 when stale, 400 "Bad request.", rising "updated", "now"), and switches
// for the answers a client must survive.
class LoopbackRecords {
public:
    using Response = LoopbackHttpServer::Response;

    LoopbackRecords()
    {
        http.onRequest = [this](const LoopbackHttpServer::Request& request) { return answer(request); };
    }

    QString address() const { return http.address(); }

    SyncMemoryServer memory;
    QString token = QStringLiteral("sync-token");
    // When set, every action is answered with it instead.
    std::optional<Response> refuse;
    // When set, the listing's answer is passed through it.
    std::function<nlohmann::json(nlohmann::json)> reshapeListing;

private:
    Response answer(const LoopbackHttpServer::Request& request)
    {
        if (request.headers.value("authorization") != "Bearer " + token.toUtf8())
            return {401, R"({"error":"Sign in again."})"};
        if (refuse)
            return *refuse;
        const nlohmann::json body = nlohmann::json::parse(request.body.begin(), request.body.end(), nullptr, false);
        if (!body.is_object())
            return {400, R"({"error":"Bad request."})"};
        try {
            if (request.path == "/api/cofra/items") {
                std::optional<QString> since;
                if (body.contains("since") && body["since"].is_string())
                    since = QString::fromStdString(body["since"].get<std::string>());
                const SyncTransport::Listing listing = memory.items(since);
                nlohmann::json out {{"items", listing.items}, {"now", listing.now->toStdString()}};
                if (reshapeListing)
                    out = reshapeListing(out);
                return {200, QByteArray::fromStdString(out.dump())};
            }
            if (request.path == "/api/cofra/put") {
                memory.put(body);
                const auto row = memory.rows.find(QString::fromStdString(body["id"].get<std::string>()));
                return {200, QByteArray::fromStdString(nlohmann::json {{"item", row->second}}.dump())};
            }
        } catch (const SyncError&) {
            return {409, R"({"error":"This changed meanwhile."})"};
        } catch (const VaultError& error) {
            return {error.status, QByteArray::fromStdString(nlohmann::json {{"error", error.message.toStdString()}}.dump())};
        }
        return {404, "{}"};
    }

    LoopbackHttpServer http;
};
