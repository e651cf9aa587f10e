#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

// One file or folder a provider server holds, in words every provider shares;
// each server writes it in its own wire format.
struct ServedItem {
    QString id;     // Dropbox: the display path ("/Photos/a.jpg")
    QString name;
    QString parent; // the id of its folder; the provider's root id at the top
    bool folder = false;
    std::optional<qint64> size;
    QString mime;
    QString hash; // the provider's own value (md5Checksum, sha1Hash, content_hash)
    std::optional<QDateTime> modified;
    // Keys written over the provider's resource as they stand (locks, shared
    // items, photo data, wrong types…).
    nlohmann::json extra = nlohmann::json::object();
    QByteArray content;
    QByteArray preview; // none: the item has no thumbnail
    bool trashed = false;
};

// A folder item.
inline ServedItem servedFolder(const QString& id, const QString& name, const QString& parent)
{
    ServedItem item;
    item.id = id;
    item.name = name;
    item.parent = parent;
    item.folder = true;
    return item;
}

// A loopback server that speaks one provider's documented wire format over a
// list of items it keeps: its token endpoint ("/<provider>/token", which
// hands out a new access token), its file calls (only with the access token
// it handed out last, else 401), its content and thumbnail answers. Calls
// that change the drive change the items, so later calls see the change.
//
// It answers on the thread it lives on: run the client under test with
// LoopbackHttpServer::whileServing.
class ProviderServer {
public:
    using Request = LoopbackHttpServer::Request;
    using Response = LoopbackHttpServer::Response;

    explicit ProviderServer(QString provider);
    virtual ~ProviderServer() = default;
    ProviderServer(const ProviderServer&) = delete;
    ProviderServer& operator=(const ProviderServer&) = delete;

    // "google", "microsoft" or "dropbox".
    const QString provider;
    LoopbackHttpServer http;
    std::vector<ServedItem> items;
    // How many entries one list answer holds at most.
    int pageSize = 1000;
    QString accessToken = QStringLiteral("drive-access");
    int tokenCalls = 0;
    // Asked first for every request: an answer here replaces the provider's
    // own (faults, odd pages, a status for one call).
    std::function<std::optional<Response>(const Request&)> intercept;

    QString address() const { return http.address(); }
    // The settings ("config.<provider>…") that point the provider here.
    std::vector<std::pair<QString, QString>> settings() const;
    // The file calls answered so far (token calls left out), in order.
    std::vector<Request> calls() const;

    // The items whose parent is `folder`, in their order, trashed ones left out.
    std::vector<const ServedItem*> childrenOf(const QString& folder) const;
    ServedItem* find(const QString& id);
    // One page of `all` from `offset`, and the offset of the next page (none at the end).
    template <typename T>
    std::pair<std::vector<T>, std::optional<int>> page(const std::vector<T>& all, int offset) const
    {
        const int end = std::min<int>(int(all.size()), offset + std::max(1, pageSize));
        std::vector<T> part(all.begin() + std::min<int>(offset, int(all.size())), all.begin() + end);
        return {part, end < int(all.size()) ? std::optional(end) : std::nullopt};
    }

    static Response json(const nlohmann::json& body, int status = 200);
    static Response bytes(const QByteArray& body, const QByteArray& type = "application/octet-stream");
    static Response error(int status, const QByteArray& body = R"({"error":"refused"})");

protected:
    // A file call that carried the right token.
    virtual Response answer(const Request& request) = 0;

private:
    Response handle(const Request& request);
};
