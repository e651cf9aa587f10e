/*
 * Carries out the drive operations on a Dropbox account through its token client. Calls answered
 * with JSON go through call(), which sends the argument as the body; calls answered with file
 * bytes go through content(), which sends it in a header. list() and makeFolder() both build their
 * results with entry(), which uses the display path as the id, so an id no longer fits once the
 * item or a folder above it has moved. Failures reach the caller as CloudError, except in
 * preview(), which turns them into none.
 */
#include "cloud/DropboxDrive.h"

#include "cloud/CloudDates.h"
#include "cloud/CloudError.h"
#include "cloud/DriveRequests.h"
#include "cloud/RemoteCopy.h"
#include "cloud/TokenClient.h"
#include "core/L.h"

#include <QFileInfo>
#include <QSet>

namespace {

// Names with these extensions are previewed as thumbnails, all others through the document
// preview. Entries must be lower case, as extensionOf() returns them.
const QSet<QString>& imageExtensions()
{
    static const QSet<QString> extensions {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                           QStringLiteral("heic"), QStringLiteral("gif"), QStringLiteral("tif"),
                                           QStringLiteral("tiff"), QStringLiteral("bmp"), QStringLiteral("webp")};
    return extensions;
}

QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz"; "notes", ".jpg" and "a." give nothing.
    return dot <= 0 || dot == name.size() - 1 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

DropboxDrive::DropboxDrive(std::shared_ptr<TokenClient> client)
    : client_(std::move(client))
{
}

QString DropboxDrive::providerName() const { return client_->account().name(); }

QString DropboxDrive::web() const { return DriveRequests::base(client_->account().provider.webURL()); }

nlohmann::json DropboxDrive::call(const QString& endpoint, const nlohmann::json& argument)
{
    const QUrl url = DriveRequests::address(DriveRequests::base(client_->account().provider.apiURL()) + QStringLiteral("/2/") + endpoint,
                                            providerName());
    return client_->json([&] { return DriveRequests::withJson(url, "POST", argument); });
}

QByteArray DropboxDrive::content(const QString& endpoint, const nlohmann::json& argument, qint64 largest)
{
    const QUrl url = DriveRequests::address(
        DriveRequests::base(client_->account().provider.contentURL()) + QStringLiteral("/2/") + endpoint, providerName());
    // A header carries ASCII only: every other character goes as a \u escape.
    const QByteArray header = RemoteCopy::asciiJSON(argument).toLatin1();
    return client_->send([&] {
        TokenClient::Request request = DriveRequests::get(url);
        // The request starts as a plain get() and becomes a POST without a body, since the header
        // holds the whole argument.
        request.method = "POST";
        request.request.setRawHeader("Dropbox-API-Arg", header);
        request.largest = largest;
        return request;
    });
}

std::vector<RemoteEntry> DropboxDrive::list(const QString& folderID)
{
    std::vector<RemoteEntry> entries;
    const QString site = web();
    nlohmann::json answer = call(QStringLiteral("files/list_folder"), {{"path", folderID.toStdString()}, {"limit", 2000}});
    QSet<QString> cursors;
    for (;;) {
        // A page without an "entries" array counts as empty, and its cursor may still lead to more
        // pages.
        const auto found = answer.find("entries");
        if (found != answer.end() && found->is_array())
            for (const nlohmann::json& metadata : *found)
                if (std::optional<RemoteEntry> read = entry(metadata, folderID, site))
                    entries.push_back(std::move(*read));
        const std::optional<QString> cursor = DriveRequests::text(answer, "cursor");
        // A missing "has_more" counts as false, and without a cursor there is nothing to continue
        // from, so either ends the listing.
        if (DriveRequests::boolean(answer, "has_more") != true || !cursor)
            return entries;
        // A cursor handed out twice would ask for the same entries for ever.
        if (cursors.contains(*cursor))
            throw CloudError::unexpected(providerName());
        cursors.insert(*cursor);
        answer = call(QStringLiteral("files/list_folder/continue"), {{"cursor", cursor->toStdString()}});
    }
}

std::optional<RemoteEntry> DropboxDrive::entry(const nlohmann::json& metadata, const QString& parent, const QString& web)
{
    using namespace DriveRequests;
    const std::optional<QString> path = text(metadata, "path_display");
    const std::optional<QString> name = text(metadata, "name");
    if (!path || !name)
        return std::nullopt;
    RemoteEntry read;
    read.id = *path;
    read.name = *name;
    read.parent = parent;
    // A missing tag makes the entry a file, which is why makeFolder() fills it in first.
    read.isFolder = text(metadata, ".tag") == QLatin1String("folder");
    read.size = wholeNumber(metadata, "size").value_or(0);
    // value() throws on JSON that is no object, but the text() reads above have already returned
    // for that case.
    read.created = CloudDates::read(metadata.value("client_modified", nlohmann::json()));
    read.modified = CloudDates::read(metadata.value("server_modified", nlohmann::json()));
    // The prefix keeps Dropbox's own kind of content hash from comparing equal to a plain
    // checksum.
    if (const std::optional<QString> hash = text(metadata, "content_hash"))
        read.hash = QStringLiteral("dbx:") + *hash;
    // Slashes stay as separators, while "?", "#" and "%" are encoded so that they remain part of
    // the path: "/A b/c#1.txt" ends as "/home/A%20b/c%231.txt".
    const QUrl link(web + QStringLiteral("/home") + percent(*path, "@!$&'()*+,/:="), QUrl::StrictMode);
    if (link.isValid() && !link.scheme().isEmpty())
        read.web = link;
    // Without "sharing_info" the lookup runs on an empty object and the entry counts as unlocked.
    read.isLocked = boolean(object(metadata, "sharing_info"), "read_only").value_or(false);
    return read;
}

std::optional<QByteArray> DropboxDrive::preview(const RemoteEntry& entry)
{
    try {
        // The extension comes from the name, but the request addresses the file by its id, the
        // path.
        if (imageExtensions().contains(extensionOf(entry.name))) {
            const nlohmann::json argument {{"resource", {{".tag", "path"}, {"path", entry.id.toStdString()}}},
                                           {"format", "jpeg"},
                                           {"size", "w1024h768"},
                                           {"mode", "fitone_bestfit"}};
            return content(QStringLiteral("files/get_thumbnail_v2"), argument, largestPreview);
        }
        return content(QStringLiteral("files/get_preview"), {{"path", entry.id.toStdString()}}, largestPreview);
    } catch (const CloudError&) {
        return std::nullopt;
    }
}

RemoteEntry DropboxDrive::makeFolder(const QString& name, const QString& parentID)
{
    // Under the top folder "" the name "Photos" gives "/Photos"; under "/Work" it gives
    // "/Work/Photos". With autorename off, a taken name is an error and not a folder under another
    // name.
    const nlohmann::json answer =
        call(QStringLiteral("files/create_folder_v2"), {{"path", (parentID + QLatin1Char('/') + name).toStdString()}, {"autorename", false}});
    std::optional<RemoteEntry> made;
    if (answer.contains("metadata") && answer["metadata"].is_object()) {
        nlohmann::json metadata = answer["metadata"];
        // The answer may describe the new folder without a tag, and entry() would then read it as
        // a file. The tag is added to a copy because the answer is const.
        if (!metadata.contains(".tag"))
            metadata[".tag"] = "folder";
        made = entry(metadata, parentID, web());
    }
    // Reached when the answer has no metadata object, or when that object lacks a name or display
    // path.
    if (!made)
        throw CloudError(L::t(QStringLiteral("Dropbox didn't make the folder ") + name + QStringLiteral("."),
                              QStringLiteral("لم ينشئ Dropbox المجلد ") + name + QStringLiteral(".")));
    return *made;
}

QString DropboxDrive::move(const QString& itemID, const QString&, const QString& toID, const QString& name)
{
    // Moving "/a/x.txt" to "/b" as "y.txt" gives "/b/y.txt". The source folder is not needed,
    // because the item's path already contains it.
    const QString target = toID + QLatin1Char('/') + name;
    const nlohmann::json answer = call(QStringLiteral("files/move_v2"), {{"from_path", itemID.toStdString()},
                                                                          {"to_path", target.toStdString()},
                                                                          {"autorename", false},
                                                                          {"allow_ownership_transfer", false}});
    // The path Dropbox reports becomes the new id, as it may differ from the one asked for, for
    // example in letter case; the requested path stands in when none is reported.
    return DriveRequests::text(DriveRequests::object(answer, "metadata"), "path_display").value_or(target);
}

bool DropboxDrive::removeIfEmpty(const QString& folderID)
{
    // The delete call removes a folder with everything in it, so the listing has to come first. If
    // listing fails, it throws before anything is deleted.
    if (!list(folderID).empty())
        return false;
    call(QStringLiteral("files/delete_v2"), {{"path", folderID.toStdString()}});
    return true;
}

QString DropboxDrive::download(const RemoteEntry& entry, const QString& folder)
{
    // Checked before the fetch, so that a refusal comes before any bytes are requested.
    RemoteCopy::check(entry);
    // The whole file is held in memory until it is written, with RemoteCopy::largest passed as the
    // limit.
    const QByteArray bytes = content(QStringLiteral("files/download"), {{"path", entry.id.toStdString()}}, RemoteCopy::largest);
    return RemoteCopy::write(bytes, entry, folder);
}
