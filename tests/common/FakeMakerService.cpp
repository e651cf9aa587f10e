/*
 * Answers each request in a fixed order: the extra handler, then actions, uploads and blob
 * downloads, with 404 for the rest. An action must pass the token and JSON checks, is recorded,
 * and is then refused or carried out on the item map. A file takes three steps: put stores it as
 * pending and returns a ticket, the upload brings the bytes, and commit checks their size before
 * the file is listed. Each change that goes through stored() takes the next sequence number, so a
 * client can ask for what changed since its last cursor.
 */
#include "FakeMakerService.h"

#include <QDateTime>

using json = nlohmann::json;

namespace {

std::string now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString(); }

std::string textOf(const json& body, const char* key)
{
    // A missing key and a value that isn't a string both read as empty, so callers test for one
    // case.
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

FakeMakerService::FakeMakerService()
{
    http.onRequest = [this](const Request& request) { return answer(request); };
}

FakeMakerService::Response FakeMakerService::status(int code, const json& body)
{
    return Response {code, QByteArray::fromStdString(body.dump())};
}

FakeMakerService::Response FakeMakerService::text(int code, const QByteArray& body)
{
    return Response {code, body, "text/plain"};
}

FakeMakerService::Response FakeMakerService::answer(const Request& request)
{
    // Runs before the token check, so these endpoints check for themselves; an empty optional
    // passes the request on.
    if (extra) {
        if (auto handled = extra(request))
            return *handled;
    }
    const QByteArray path = request.path;
    if (request.method == "POST" && path.startsWith("/api/cofra/")) {
        if (!token.isEmpty() && request.headers.value("authorization") != "Bearer " + token.toUtf8())
            return status(401, {{"error", "Sign in again."}});
        json body = json::parse(request.body.constData(), request.body.constData() + request.body.size(), nullptr, false);
        if (!body.is_object())
            return status(400, {{"error", "Not JSON."}});
        const QString action = QString::fromUtf8(path.mid(int(qstrlen("/api/cofra/"))));
        // Recorded before the refusal below, so refused actions show up here, while requests
        // turned away with 401 or 400 above don't.
        actions.emplace_back(action, body);
        if (auto refused = refuse.find(action); refused != refuse.end())
            return refused->second;
        // The action has taken effect by the time its answer is cut: the client sees a failure
        // although the item changed.
        Response response = act(action, body);
        response.cut = cutActions;
        return response;
    }
    if (path.startsWith("/upload/")) {
        const std::string id = path.mid(8).toStdString();
        if (cutUploads)
            return Response {200, "{}", "application/json", {}, true};
        if (uploadStatus == 200) {
            blobs[id] = request.body;
            // A streamed upload arrives with an empty body, so its size is kept separately for
            // commit to check.
            blobSizes[id] = request.bodySize;
        }
        return status(uploadStatus);
    }
    if (request.method == "GET" && path.startsWith("/blob/")) {
        const auto blob = blobs.find(path.mid(6).toStdString());
        if (blob == blobs.end())
            return text(404, "no such file");
        return Response {200, blob->second + downloadExtra, "application/octet-stream", {}, cutDownloads};
    }
    return text(404, "not here");
}

json FakeMakerService::stored(json item, bool keepVersion)
{
    // The item is a copy, so callers may pass the map's own entry. The first created time is
    // carried over, and the version counts on from the stored one: a put over version 3 makes 4,
    // and the commit after it keeps 4.
    const std::string id = textOf(item, "id");
    const auto before = items.find(id);
    item["from"] = textOf(item, "from").empty() ? "tresk" : textOf(item, "from");
    item["created"] = before != items.end() ? before->second.value("created", now()) : now();
    item["updated"] = now();
    const qint64 version = before != items.end() ? before->second.value("version", qint64(0)) : 0;
    if (!keepVersion)
        item["version"] = version + 1;
    item["seq"] = ++sequence;
    items[id] = item;
    return item;
}

FakeMakerService::Response FakeMakerService::act(const QString& action, const json& body)
{
    const std::string id = textOf(body, "id");
    const auto item = items.find(id);
    if (action == QLatin1String("items")) {
        // An empty or unreadable cursor becomes 0 and matches every stored change, as sequence
        // numbers start at 1. Pending files are held back; commit gives them a new number, so a
        // client that polled in between still gets them: put takes 5, the poll returns 5, commit
        // takes 6.
        const qint64 since = QString::fromStdString(textOf(body, "since")).toLongLong();
        json list = json::array();
        for (const auto& [key, each] : items) {
            if (each.value("seq", qint64(0)) > since && !each.value("pending", false))
                list.push_back(each);
        }
        return status(200, {{"items", list}, {"now", std::to_string(sequence)}});
    }
    if (action == QLatin1String("me"))
        return status(200, {{"usage", usage}});
    if (action == QLatin1String("put")) {
        if (id.empty())
            return status(400, {{"error", "An item needs an id."}});
        // An unknown item counts as version 0, so a put with version 0 succeeds only if nothing is
        // stored yet. Without a numeric version the put overwrites whatever is there.
        const qint64 current = item != items.end() ? item->second.value("version", qint64(0)) : 0;
        if (body.contains("version") && body["version"].is_number() && body["version"].get<qint64>() != current)
            return status(409, {{"error", "Changed elsewhere."}});
        json fresh = body;
        fresh.erase("app");
        fresh["from"] = body.value("from", "tresk");
        if (textOf(body, "type") != "file")
            return status(200, {{"item", stored(fresh, false)}});
        fresh["pending"] = true;
        json kept = stored(fresh, false);
        const json upload = ticket ? *ticket : json {{"url", (address() + QStringLiteral("/upload/")).toStdString() + id}, {"method", "PUT"}};
        return status(200, {{"item", kept}, {"upload", upload}});
    }
    // The actions above work without a stored item; from here on one is needed, so even an unknown
    // action gets 404 when its id is unknown.
    if (item == items.end())
        return status(404, {{"error", "No such item."}});
    if (action == QLatin1String("commit")) {
        const auto blob = blobSizes.find(id);
        // An item without a size compares as -1, which no upload can match.
        if (blob == blobSizes.end() || blob->second != item->second.value("size", qint64(-1)))
            return status(400, {{"error", "The file isn't all there."}});
        item->second.erase("pending");
        return status(200, {{"item", stored(item->second, true)}});
    }
    if (action == QLatin1String("download"))
        return status(200, {{"url", (address() + QStringLiteral("/blob/")).toStdString() + id}});
    if (action == QLatin1String("trash")) {
        item->second["trashed"] = now();
        stored(item->second, true);
        return status(200);
    }
    if (action == QLatin1String("restore")) {
        item->second.erase("trashed");
        stored(item->second, true);
        return status(200);
    }
    if (action == QLatin1String("purge")) {
        items.erase(item);
        blobs.erase(id);
        blobSizes.erase(id);
        return status(200);
    }
    return status(400, {{"error", "Unknown action."}});
}
