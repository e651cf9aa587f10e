/*
 * Answers drive calls from the item list kept by the base class. Requests are sorted by path, then
 * by what follows the item id and by the method; what matches no special case gets the item's own
 * description. Creating, renaming, moving and deleting change the shared list, so the next listing
 * shows the result. The top folder is the root item's id on the wire but "root" in the list, so
 * ids are converted on the way in and out.
 */
#include "OneDriveServer.h"

#include <QUrlQuery>

namespace {

const QByteArray drivePath = "/v1.0/me/drive";

nlohmann::json parsedBody(const QByteArray& body) { return nlohmann::json::parse(body.toStdString(), nullptr, false); }

} // namespace

OneDriveServer::OneDriveServer()
    : ProviderServer(QStringLiteral("microsoft"))
{
}

// With the default id, "ROOT-ITEM-1" becomes "root" and any other id stays as it is; driveItem
// does the reverse for parentReference.
QString OneDriveServer::folderOf(const QString& id) const { return id == rootItemID ? QStringLiteral("root") : id; }

bool OneDriveServer::nameTaken(const QString& folder, const QString& name, const QString& except) const
{
    // Case is ignored, so "Photos" and "photos" clash in one folder. Trashed items are absent from
    // childrenOf, so a deleted item's name can be used again.
    for (const ServedItem* child : childrenOf(folder))
        if (child->id != except && child->name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

nlohmann::json OneDriveServer::driveItem(const ServedItem& item) const
{
    nlohmann::json written {{"id", item.id.toStdString()}, {"name", item.name.toStdString()},
                            {"webUrl", (address() + QStringLiteral("/web/") + item.id).toStdString()},
                            {"parentReference", {{"id", (item.parent == QLatin1String("root") ? rootItemID : item.parent).toStdString()}}}};
    written["size"] = item.size.value_or(0);
    if (item.modified)
        written["lastModifiedDateTime"] = item.modified->toUTC().toString(Qt::ISODate).toStdString();
    if (item.folder) {
        written["folder"] = {{"childCount", childrenOf(item.id).size()}};
    } else {
        written["file"] = {{"mimeType", item.mime.isEmpty() ? std::string("application/octet-stream") : item.mime.toStdString()}};
        if (!item.hash.isEmpty())
            written["file"]["hashes"] = {{"sha1Hash", item.hash.toStdString()}};
    }
    written["thumbnails"] = nlohmann::json::array();
    if (!item.preview.isEmpty())
        written["thumbnails"].push_back({{"id", "0"}, {"large", {{"url", (address() + QStringLiteral("/thumbnail/") + item.id).toStdString()}}}});
    // Merged last so that a test's own keys win over the ones built above. This is a JSON merge
    // patch: nested objects are merged key by key, and a null removes the key.
    written.merge_patch(item.extra);
    return written;
}

ProviderServer::Response OneDriveServer::answer(const Request& request)
{
    const qsizetype mark = request.path.indexOf('?');
    const QByteArray path = mark < 0 ? request.path : request.path.left(mark);
    const QUrlQuery query(mark < 0 ? QString() : QString::fromUtf8(request.path.mid(mark + 1)));
    if (path.startsWith("/thumbnail/")) {
        const ServedItem* item = find(QString::fromUtf8(path.mid(11)));
        return item && !item->preview.isEmpty() ? bytes(item->preview, "image/jpeg") : error(404);
    }
    if (path == drivePath + "/root")
        return json({{"id", rootItemID.toStdString()}});
    if (!path.startsWith(drivePath + "/items/"))
        return error(404);
    // Skips drivePath and the seven characters of "/items/", so "X/children" gives id "X" and tail
    // "children". value() gives an empty tail when nothing follows the id.
    const QList<QByteArray> parts = path.mid(drivePath.size() + 7).split('/');
    const QString id = QString::fromUtf8(parts.value(0));
    const QByteArray tail = parts.value(1);
    if (tail == "children" && request.method == "GET") {
        std::vector<nlohmann::json> all;
        for (const ServedItem* child : childrenOf(folderOf(id)))
            all.push_back(driveItem(*child));
        // The skip token is simply the offset of the next entry, and a missing one reads as 0.
        // With five children and a pageSize of 2 the pages start at 0, 2 and 4, and the last
        // carries no next link.
        const int offset = query.queryItemValue(QStringLiteral("$skiptoken")).toInt();
        const auto [part, next] = page(all, offset);
        nlohmann::json body {{"value", part}};
        if (next)
            body["@odata.nextLink"] = (address() + QString::fromUtf8(drivePath) + QStringLiteral("/items/") + id
                                       + QStringLiteral("/children?$top=999&$expand=thumbnails&$skiptoken=%1").arg(*next))
                                          .toStdString();
        return json(body);
    }
    if (tail == "children" && request.method == "POST") {
        const nlohmann::json body = parsedBody(request.body);
        const QString name = QString::fromStdString(body.value("name", std::string()));
        if (nameTaken(folderOf(id), name))
            return error(409, R"({"error":{"code":"nameAlreadyExists"}})");
        ServedItem folder;
        folder.id = QStringLiteral("MADE-%1").arg(++made_);
        folder.name = name;
        folder.parent = folderOf(id);
        folder.folder = true;
        // Growing the vector can move its elements, so pointers from find or childrenOf must not
        // be kept across this line.
        items.push_back(folder);
        return json(driveItem(items.back()), 201);
    }
    ServedItem* item = find(id);
    if (!item)
        return error(404, R"({"error":{"code":"itemNotFound"}})");
    if (tail == "content")
        return bytes(item->content);
    if (request.method == "PATCH") {
        const nlohmann::json body = parsedBody(request.body);
        // A name or parent missing from the body keeps its present value, so one branch serves
        // renames, moves and both together.
        const QString name = body.is_object() && body.contains("name") ? QString::fromStdString(body["name"].get<std::string>()) : item->name;
        const QString target = body.is_object() && body.contains("parentReference")
            ? folderOf(QString::fromStdString(body["parentReference"].value("id", std::string())))
            : item->parent;
        // The item itself is left out of the check, or changing "a.txt" to "A.txt" would clash
        // with its own old name.
        if (nameTaken(target, name, item->id))
            return error(409, R"({"error":{"code":"nameAlreadyExists"}})");
        item->name = name;
        item->parent = target;
        return json(driveItem(*item));
    }
    if (request.method == "DELETE") {
        item->trashed = true;
        return {204, {}};
    }
    return json(driveItem(*item));
}
