/*
 * Plays the Dropbox API from the list of items held in memory. Each request goes through answer(),
 * which picks the work by endpoint, finds items by path and writes changes straight back to the
 * list, so later requests see them. Refusals that concern a path or a cursor come as 409 with an
 * "error_summary". Listings also leave a cursor behind, which a later request uses to go on from
 * the same place.
 */
#include "DropboxServer.h"

namespace {

// Gives an empty string for an absent key, a value that isn't text, or a body that didn't parse,
// so callers needn't check the JSON first.
QString textOf(const nlohmann::json& object, const char* key)
{
    return object.is_object() && object.contains(key) && object[key].is_string() ? QString::fromStdString(object[key].get<std::string>())
                                                                                  : QString();
}

// "/a/b" gives "/a", and "/a" gives "", the top. Without a slash lastIndexOf gives -1, which is
// raised to 0 because left(-1) would return the whole path.
QString parentPath(const QString& path) { return path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/')))); }

} // namespace

DropboxServer::DropboxServer()
    : ProviderServer(QStringLiteral("dropbox"))
{
}

nlohmann::json DropboxServer::metadata(const ServedItem& item) const
{
    nlohmann::json written {{".tag", item.folder ? "folder" : "file"},
                            {"name", item.name.toStdString()},
                            {"path_display", item.id.toStdString()},
                            {"path_lower", item.id.toLower().toStdString()},
                            {"id", ("id:" + item.id.toUtf8().toHex()).toStdString()}};
    if (!item.folder) {
        written["size"] = item.size.value_or(0);
        if (item.modified) {
            written["client_modified"] = item.modified->toUTC().toString(Qt::ISODate).toStdString();
            written["server_modified"] = item.modified->toUTC().toString(Qt::ISODate).toStdString();
        }
        if (!item.hash.isEmpty())
            written["content_hash"] = item.hash.toStdString();
    }
    // Merged last, so an item's extra fields win over those written above; a null among them
    // removes the field.
    written.merge_patch(item.extra);
    return written;
}

// Ignores case and passes over deleted items, so a deleted path can be used again. The result
// points into the list itself: writing through it changes what is served.
ServedItem* DropboxServer::findPath(const QString& path)
{
    for (ServedItem& item : items)
        if (!item.trashed && item.id.compare(path, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

ProviderServer::Response DropboxServer::listPage(const QString& folder, int offset)
{
    std::vector<nlohmann::json> all;
    for (const ServedItem* child : childrenOf(folder))
        all.push_back(metadata(*child));
    const auto [part, next] = page(all, offset);
    const QString cursor = QStringLiteral("cursor-%1").arg(cursors_.size() + 1);
    // Even the last page gets a cursor, set past its end: after 5 entries it holds 5. Cursors are
    // never removed, so numbering them by count keeps each name unique. They store an offset and
    // no copy of the entries; the list is read anew each time.
    cursors_.insert(cursor, {folder, next.value_or(int(all.size()))});
    return json({{"entries", part}, {"cursor", cursor.toStdString()}, {"has_more", next.has_value()}});
}

ProviderServer::Response DropboxServer::answer(const Request& request)
{
    const QByteArray endpoint = request.path.mid(3); // after "/2/"
    const bool contentCall = endpoint == "files/download" || endpoint == "files/get_thumbnail_v2" || endpoint == "files/get_preview";
    if (contentCall) {
        lastArgument = request.headers.value("dropbox-api-arg");
        const nlohmann::json argument = nlohmann::json::parse(lastArgument.toStdString(), nullptr, false);
        // The path may be nested under "resource" or stand at the top level of the argument; both
        // forms are accepted.
        const QString path = argument.contains("resource") ? textOf(argument["resource"], "path") : textOf(argument, "path");
        const ServedItem* item = findPath(path);
        if (!item)
            return error(409, R"({"error_summary":"path/not_found/"})");
        if (endpoint == "files/download")
            return bytes(item->content);
        return item->preview.isEmpty() ? error(409, R"({"error_summary":"unsupported_extension/"})") : bytes(item->preview, "image/jpeg");
    }
    const nlohmann::json body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
    if (endpoint == "files/list_folder")
        return listPage(textOf(body, "path"), 0);
    if (endpoint == "files/list_folder/continue") {
        const auto found = cursors_.constFind(textOf(body, "cursor"));
        if (found == cursors_.constEnd())
            return error(409, R"({"error_summary":"reset/"})");
        return listPage(found->first, found->second);
    }
    if (endpoint == "files/create_folder_v2") {
        const QString path = textOf(body, "path");
        if (findPath(path))
            return error(409, R"({"error_summary":"path/conflict/folder/"})");
        ServedItem folder;
        folder.id = path;
        folder.name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        folder.parent = parentPath(path);
        folder.folder = true;
        items.push_back(folder);
        nlohmann::json made = metadata(folder);
        made.erase(".tag"); // create_folder_v2 answers without one
        return json({{"metadata", made}});
    }
    if (endpoint == "files/move_v2") {
        const QString from = textOf(body, "from_path"), to = textOf(body, "to_path");
        ServedItem* item = findPath(from);
        if (!item)
            return error(409, R"({"error_summary":"from_lookup/not_found/"})");
        // A change of case alone is no clash: Dropbox renames the item.
        if (const ServedItem* there = findPath(to); there && there != item)
            return error(409, R"({"error_summary":"to/conflict/file/"})");
        const QString old = item->id;
        // Moving "/a" to "/b" turns "/a/x/y" into "/b/x/y" and its parent "/a/x" into "/b/x". The
        // added slash keeps a neighbour such as "/ab" out. A direct child's parent is exactly
        // "/a", with no slash after it, hence the separate comparison.
        for (ServedItem& each : items) {
            if (each.id.startsWith(old + QLatin1Char('/')))
                each.id = to + each.id.mid(old.size());
            if (each.parent == old || each.parent.startsWith(old + QLatin1Char('/')))
                each.parent = to + each.parent.mid(old.size());
        }
        // The moved item still has its old path here, as the loop changed only what lies below it.
        // Its own id must therefore be set after this lookup.
        item = findPath(from);
        item->id = to;
        item->name = to.mid(to.lastIndexOf(QLatin1Char('/')) + 1);
        item->parent = parentPath(to);
        return json({{"metadata", metadata(*item)}});
    }
    if (endpoint == "files/delete_v2") {
        ServedItem* item = findPath(textOf(body, "path"));
        if (!item)
            return error(409, R"({"error_summary":"path_lookup/not_found/"})");
        // Marked, not erased, so its metadata can still be sent back; findPath skips it from now
        // on.
        item->trashed = true;
        return json({{"metadata", metadata(*item)}});
    }
    return error(400, "Unknown endpoint");
}
