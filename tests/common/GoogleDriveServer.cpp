/*
 * Routes requests by path and method over the items the base class holds: thumbnails first, then
 * listing and folder creation on the bare files path, then single items by id. Lists, new folders
 * and single items are all written by resource(), so they have the same fields. Renames, moves and
 * trashing change the held items themselves, and later requests work on the result.
 */
#include "GoogleDriveServer.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace {

const QByteArray filesPath = "/drive/v3/files";

QUrlQuery queryOf(const QByteArray& path)
{
    const qsizetype mark = path.indexOf('?');
    return QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(path.mid(mark + 1)));
}

// Full decoding turns escapes such as %27 back into the quotes that the list query is matched
// against.
QString value(const QUrlQuery& query, const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); }

} // namespace

GoogleDriveServer::GoogleDriveServer()
    : ProviderServer(QStringLiteral("google"))
{
}

nlohmann::json GoogleDriveServer::resource(const ServedItem& item) const
{
    nlohmann::json written {{"id", item.id.toStdString()},
                            {"name", item.name.toStdString()},
                            {"parents", {item.parent.toStdString()}},
                            {"ownedByMe", true},
                            {"capabilities", {{"canMoveItemWithinDrive", true}, {"canRename", true}}}};
    written["mimeType"] = item.folder ? "application/vnd.google-apps.folder"
                                      : (item.mime.isEmpty() ? std::string("application/octet-stream") : item.mime.toStdString());
    // Written as a string, as Drive does with 64-bit numbers, and left out when the item has no
    // size.
    if (item.size)
        written["size"] = std::to_string(*item.size);
    if (!item.hash.isEmpty())
        written["md5Checksum"] = item.hash.toStdString();
    if (item.modified)
        written["modifiedTime"] = item.modified->toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (!item.preview.isEmpty())
        written["thumbnailLink"] = (address() + QStringLiteral("/thumbnail/") + item.id + QStringLiteral("=s220")).toStdString();
    written["webViewLink"] = (address() + QStringLiteral("/web/file/d/") + item.id + QStringLiteral("/view")).toStdString();
    // Merged last, so extra can replace a field written above, or remove it with a null. It has to
    // be an object: merge_patch would put anything else in place of the whole resource.
    written.merge_patch(item.extra);
    return written;
}

ProviderServer::Response GoogleDriveServer::answer(const Request& request)
{
    // Routing ignores the query; the handlers that need it read it from the request again.
    const QByteArray path = request.path.left(request.path.indexOf('?') < 0 ? request.path.size() : request.path.indexOf('?'));
    if (path.startsWith("/thumbnail/")) {
        // The size suffix is dropped, so "/thumbnail/abc=s220" and "/thumbnail/abc=s800" give the
        // same picture.
        const QString id = QString::fromUtf8(path.mid(11)).section(QStringLiteral("=s"), 0, 0);
        const ServedItem* item = find(id);
        return item && !item->preview.isEmpty() ? bytes(item->preview, "image/jpeg") : error(404);
    }
    if (path == filesPath && request.method == "GET")
        return list(request);
    if (path == filesPath && request.method == "POST") {
        const nlohmann::json body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        ServedItem folder;
        folder.id = QStringLiteral("made-%1").arg(++made_);
        folder.name = QString::fromStdString(body.value("name", std::string()));
        // Just the first parent counts, and a folder sent without one goes under "root".
        folder.parent = body.contains("parents") && body["parents"].is_array() && !body["parents"].empty()
            ? QString::fromStdString(body["parents"][0].get<std::string>())
            : QStringLiteral("root");
        folder.folder = true;
        items.push_back(folder);
        return json(resource(items.back()));
    }
    if (!path.startsWith(filesPath + '/'))
        return error(404);
    QString id = QString::fromUtf8(path.mid(filesPath.size() + 1));
    // The suffix has to come off before the lookup, or "abc/export" would be taken for an id.
    const bool exporting = id.endsWith(QLatin1String("/export"));
    if (exporting)
        id.chop(7);
    ServedItem* item = find(id);
    if (!item)
        return error(404, R"({"error":{"code":404,"message":"File not found."}})");
    if (request.method == "PATCH")
        return change(id, request);
    // An export and a media download both return the stored bytes as they are; nothing is
    // converted.
    if (exporting || value(queryOf(request.path), "alt") == QLatin1String("media"))
        return bytes(item->content);
    return json(resource(*item));
}

ProviderServer::Response GoogleDriveServer::list(const Request& request)
{
    const QUrlQuery query = queryOf(request.path);
    // Anchored at both ends, so just this one form of query is understood: 'abc' in parents and
    // trashed=false lists the children of abc.
    static const QRegularExpression parentOf(QStringLiteral(R"(^'(.*)' in parents and trashed=false$)"));
    const QRegularExpressionMatch match = parentOf.match(value(query, "q"));
    if (!match.hasMatch())
        return error(400, R"({"error":{"code":400,"message":"Invalid Value"}})");
    std::vector<nlohmann::json> all;
    for (const ServedItem* child : childrenOf(match.captured(1)))
        all.push_back(resource(*child));
    const QString token = value(query, "pageToken");
    // The token is the one written below: when the next offset is 40 the client gets "page-40",
    // and the part after the hyphen becomes the offset again. No token starts at 0.
    const int offset = token.isEmpty() ? 0 : token.section(QLatin1Char('-'), 1).toInt();
    const auto [part, next] = page(all, offset);
    nlohmann::json body {{"files", part}};
    if (next)
        body["nextPageToken"] = QStringLiteral("page-%1").arg(*next).toStdString();
    return json(body);
}

ProviderServer::Response GoogleDriveServer::change(const QString& id, const Request& request)
{
    // The caller has already found this id, so the pointer is used unchecked. Fields missing from
    // the body leave the item as it was.
    ServedItem* item = find(id);
    const nlohmann::json body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_object() && body.value("trashed", false))
        item->trashed = true;
    if (body.is_object() && body.contains("name") && body["name"].is_string())
        item->name = QString::fromStdString(body["name"].get<std::string>());
    const QUrlQuery query = queryOf(request.path);
    // A move comes in the query rather than the body. An item has one parent here, so the new one
    // replaces the old and removeParents isn't read.
    if (query.hasQueryItem(QStringLiteral("addParents")))
        item->parent = value(query, "addParents");
    return json({{"id", id.toStdString()}});
}
