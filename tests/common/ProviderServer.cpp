/*
 * Handles what the provider servers share: tokens, the access check and lookups in the item list.
 * Each request passes handle, which asks intercept first, then serves the token endpoint, then
 * checks the bearer token, and only then calls the subclass's answer. An intercepted answer
 * therefore skips the token check as well.
 */
#include "ProviderServer.h"

ProviderServer::ProviderServer(QString name)
    : provider(std::move(name))
{
    http.onRequest = [this](const Request& request) { return handle(request); };
}

std::vector<std::pair<QString, QString>> ProviderServer::settings() const
{
    const QString key = QStringLiteral("config.") + provider;
    // For "microsoft" the first pair is "config.microsoftTokenURL" with the path
    // "/microsoft/token", the same path that handle and calls() look for.
    return {{key + QStringLiteral("TokenURL"), address() + QLatin1Char('/') + provider + QStringLiteral("/token")},
            {key + QStringLiteral("APIURL"), address()},
            {key + QStringLiteral("ContentURL"), address()},
            {key + QStringLiteral("WebURL"), address() + QStringLiteral("/web")}};
}

std::vector<ProviderServer::Request> ProviderServer::calls() const
{
    std::vector<Request> files;
    const QByteArray token = '/' + provider.toUtf8() + "/token";
    for (const Request& request : http.requests)
        if (!request.path.startsWith(token))
            files.push_back(request);
    return files;
}

std::vector<const ServedItem*> ProviderServer::childrenOf(const QString& folder) const
{
    // The pointers lead into `items` and hold only until that vector is changed in size.
    std::vector<const ServedItem*> children;
    for (const ServedItem& item : items)
        if (item.parent == folder && !item.trashed)
            children.push_back(&item);
    return children;
}

ServedItem* ProviderServer::find(const QString& id)
{
    for (ServedItem& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

ProviderServer::Response ProviderServer::json(const nlohmann::json& body, int status)
{
    return {status, QByteArray::fromStdString(body.dump())};
}

ProviderServer::Response ProviderServer::bytes(const QByteArray& body, const QByteArray& type) { return {200, body, type}; }

ProviderServer::Response ProviderServer::error(int status, const QByteArray& body) { return {status, body}; }

ProviderServer::Response ProviderServer::handle(const Request& request)
{
    if (intercept)
        if (std::optional<Response> answered = intercept(request))
            return *answered;
    if (request.path.startsWith('/' + provider.toUtf8() + "/token")) {
        ++tokenCalls;
        // The first call gives "fresh-1", the second "fresh-2". Only the latest is kept, so a
        // client still using an older token, or the initial one, gets 401 from the check below.
        accessToken = QStringLiteral("fresh-%1").arg(tokenCalls);
        return json({{"access_token", accessToken.toStdString()}, {"expires_in", 3599}, {"token_type", "Bearer"}});
    }
    // Thumbnails hosted beside the files answer without a token, as a content host would.
    if (!request.path.startsWith("/thumbnail/") && request.headers.value("authorization") != "Bearer " + accessToken.toUtf8())
        return error(401, R"({"error":{"code":"InvalidAuthenticationToken"}})");
    return answer(request);
}
