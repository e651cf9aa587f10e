/*
 * Turns calls on one linked account into requests to the Drive v3 file collection, and its JSON
 * answers into RemoteEntry values. Each method builds an address from api() and gives the token
 * client a function that makes the request, not a finished request. list() and removeIfEmpty()
 * share the page walk in pages(), but only list() filters what it finds through entry(), which
 * makeFolder() uses as well. The field list sent with those requests and the names entry() reads
 * have to stay in step.
 */
#include "cloud/GoogleDrive.h"

#include "cloud/CloudDates.h"
#include "cloud/CloudError.h"
#include "cloud/DriveRequests.h"
#include "cloud/RemoteCopy.h"
#include "cloud/TokenClient.h"
#include "core/L.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Drive has no separate kind for folders: a folder is a file of this type. makeFolder() sends it
// and entry() compares against it.
const QString folderType = QStringLiteral("application/vnd.google-apps.folder");
const QString shortcutType = QStringLiteral("application/vnd.google-apps.shortcut");

// The query character set without & + = ? and the apostrophe.
QString queryValue(const QString& text) { return DriveRequests::percent(text, "@!$()*,/:;"); }

// Someone else's file, or one this user may not move within the drive.
bool lockedResource(const nlohmann::json& resource)
{
    // Either reason is enough by itself: a file the user owns is still locked when Drive says it
    // can't be moved.
    if (DriveRequests::boolean(DriveRequests::object(resource, "capabilities"), "canMoveItemWithinDrive") == false)
        return true;
    return DriveRequests::boolean(resource, "ownedByMe") == false;
}

} // namespace

// entry() reads its values under these names and Drive leaves out what isn't asked for, so a field
// newly read there has to be added here too. Listings wrap the text in files(...), while
// makeFolder() sends it bare.
const QString GoogleDrive::fields = QStringLiteral(
    "id,name,mimeType,size,createdTime,modifiedTime,md5Checksum,thumbnailLink,webViewLink,parents,"
    "imageMediaMetadata(time,location),capabilities(canMoveItemWithinDrive,canRename),ownedByMe");

GoogleDrive::GoogleDrive(std::shared_ptr<TokenClient> client)
    : client_(std::move(client))
{
}

// No slash ends this address: requests for one item add a slash and the id, the others go straight
// on with their question mark.
QString GoogleDrive::api() const { return DriveRequests::base(client_->account().provider.apiURL()) + QStringLiteral("/drive/v3/files"); }

QString GoogleDrive::providerName() const { return client_->account().name(); }

// `each` runs once per page and can stop the walk by returning false, before the next token is
// read. When a request fails or a token repeats, the exception leaves after `each` has already
// seen the earlier pages.
void GoogleDrive::pages(const QString& folderID, const std::function<bool(const nlohmann::json& files)>& each)
{
    // The folder id stands in single quotes inside Drive's query language, and the whole
    // expression is then escaped, its quotes and equals sign included. For the folder abc it reads
    // 'abc' in parents and trashed=false.
    const QString first = api() + QStringLiteral("?pageSize=1000&fields=nextPageToken,files(") + fields + QStringLiteral(")&q=")
        + queryValue(QLatin1Char('\'') + folderID + QStringLiteral("' in parents and trashed=false"));
    QString page = first;
    QSet<QString> seenTokens;
    for (;;) {
        const QUrl url = DriveRequests::address(page, providerName());
        const nlohmann::json answer = client_->json([&] { return DriveRequests::get(url); });
        const auto files = answer.find("files");
        // A missing or wrongly typed list is handed over as an empty page, not treated as an
        // error. The token is still looked at afterwards, so an empty page doesn't end the walk.
        if (!each(files != answer.end() && files->is_array() ? *files : nlohmann::json::array()))
            return;
        const std::optional<QString> token = DriveRequests::text(answer, "nextPageToken");
        if (!token)
            return;
        // A token handed out twice would ask for the same pages for ever.
        if (seenTokens.contains(*token))
            throw CloudError::unexpected(providerName());
        seenTokens.insert(*token);
        // Built from `first`, not from the page before, so tokens don't pile up: the third request
        // carries the second token alone.
        page = first + QStringLiteral("&pageToken=") + queryValue(*token);
    }
}

// The caller gets the folder's full listing or an exception, since entries gathered before a
// failing page are dropped with the local vector. Resources that entry() declines are left out
// silently.
std::vector<RemoteEntry> GoogleDrive::list(const QString& folderID)
{
    std::vector<RemoteEntry> entries;
    pages(folderID, [&](const nlohmann::json& files) {
        for (const nlohmann::json& resource : files)
            if (std::optional<RemoteEntry> read = entry(resource, folderID))
                entries.push_back(std::move(*read));
        return true;
    });
    return entries;
}

// A preview is a nicety, so a CloudError while fetching it gives the same result as an entry
// without a thumbnail. Other exceptions still pass through.
std::optional<QByteArray> GoogleDrive::preview(const RemoteEntry& entry)
{
    if (!entry.thumbnail)
        return std::nullopt;
    try {
        const QUrl url = *entry.thumbnail;
        return client_->send([&] {
            TokenClient::Request request = DriveRequests::get(url);
            request.largest = largestPreview;
            return request;
        });
    } catch (const CloudError&) {
        return std::nullopt;
    }
}

// Asks Drive to send the new folder back with the usual fields, so the entry needs no second
// request. Drive lets folders with the same parent share a name, so calling this twice makes two
// folders.
RemoteEntry GoogleDrive::makeFolder(const QString& name, const QString& parentID)
{
    const QUrl url = DriveRequests::address(api() + QStringLiteral("?fields=") + fields, providerName());
    const nlohmann::json body {{"name", name.toStdString()}, {"mimeType", folderType.toStdString()}, {"parents", {parentID.toStdString()}}};
    const nlohmann::json answer = client_->json([&] { return DriveRequests::withJson(url, "POST", body); });
    std::optional<RemoteEntry> made = entry(answer, parentID);
    // An answer that entry() can't read becomes an error that names the folder, in English and
    // Arabic.
    if (!made)
        throw CloudError(L::t(QStringLiteral("Google Drive didn't make the folder ") + name + QStringLiteral("."),
                              QStringLiteral("لم ينشئ Google Drive المجلد ") + name + QStringLiteral(".")));
    return *made;
}

// Moves and renames in one PATCH. Parents go in the query, as Drive doesn't take them in the body
// of an update. The name is always sent, so a plain move has to pass the current one. The item
// keeps its id through both, which is why the answer isn't read.
QString GoogleDrive::move(const QString& itemID, const QString& fromID, const QString& toID, const QString& name)
{
    QString text = api() + QLatin1Char('/') + itemID + QStringLiteral("?fields=id");
    // A rename in place touches no parents.
    if (toID != fromID)
        text += QStringLiteral("&addParents=") + queryValue(toID) + QStringLiteral("&removeParents=") + queryValue(fromID);
    const QUrl url = DriveRequests::address(text, providerName());
    const nlohmann::json body {{"name", name.toStdString()}};
    client_->send([&] { return DriveRequests::withJson(url, "PATCH", body); });
    return itemID;
}

// Returns false and changes nothing as soon as a child turns up. True means the folder went to the
// trash, where its owner can still restore it.
bool GoogleDrive::removeIfEmpty(const QString& folderID)
{
    // Every child that is not in the trash counts, shortcuts included: the
    // listing leaves shortcuts out, and trashing their folder would take them along.
    bool empty = true;
    pages(folderID, [&](const nlohmann::json& files) {
        for (const nlohmann::json& resource : files)
            if (resource.is_object())
                empty = false;
        // The first page with a child stops the walk, while an empty page lets it go on, so the
        // folder counts as empty only after its last page.
        return empty;
    });
    if (!empty)
        return false;
    const QUrl url = DriveRequests::address(api() + QLatin1Char('/') + folderID, providerName());
    const nlohmann::json body {{"trashed", true}};
    client_->send([&] { return DriveRequests::withJson(url, "PATCH", body); });
    return true;
}

QString GoogleDrive::download(const RemoteEntry& entry, const QString& folder)
{
    RemoteCopy::check(entry);
    // Google's own document types have no stored bytes to fetch with alt=media, so those in the
    // set are exported as PDF. An entry without a mime type is fetched as a plain file.
    const bool document = entry.mime && RemoteCopy::googleDocuments().contains(*entry.mime);
    const QString text = api() + QLatin1Char('/') + entry.id
        + (document ? QStringLiteral("/export?mimeType=application/pdf") : QStringLiteral("?alt=media&supportsAllDrives=true"));
    const QUrl url = DriveRequests::address(text, providerName());
    const QByteArray bytes = client_->send([&] {
        TokenClient::Request request = DriveRequests::get(url);
        // The whole file is held in memory before it is written, so the request carries the size
        // limit for copies.
        request.largest = RemoteCopy::largest;
        return request;
    });
    return RemoteCopy::write(bytes, entry, folder);
}

std::optional<RemoteEntry> GoogleDrive::entry(const nlohmann::json& resource, const QString& parent)
{
    using namespace DriveRequests;
    const std::optional<QString> id = text(resource, "id");
    const std::optional<QString> name = text(resource, "name");
    const std::optional<QString> mime = text(resource, "mimeType");
    // A missing mime type equals neither constant, so such a resource passes here and becomes a
    // plain file below.
    if (!id || !name || mime == shortcutType)
        return std::nullopt;
    RemoteEntry read;
    read.id = *id;
    read.name = *name;
    read.parent = parent;
    read.isFolder = mime == folderType;
    // Drive writes the size as a string of digits, not as a JSON number. Text that doesn't parse
    // counts as 0, and an absent size leaves the entry's default.
    if (const std::optional<QString> size = text(resource, "size")) {
        bool ok = false;
        const qint64 value = size->toLongLong(&ok);
        read.size = ok ? value : 0;
    }
    // An absent date reaches the reader as JSON null.
    read.created = CloudDates::read(resource.value("createdTime", nlohmann::json()));
    read.modified = CloudDates::read(resource.value("modifiedTime", nlohmann::json()));
    read.mime = mime;
    // The prefix names the algorithm, so an MD5 sum can't be taken for a hash of another kind.
    if (const std::optional<QString> md5 = text(resource, "md5Checksum"))
        read.hash = QStringLiteral("md5:") + *md5;
    if (const std::optional<QString> thumbnail = text(resource, "thumbnailLink")) {
        // Strict mode rejects a malformed link instead of repairing it, and the scheme test drops
        // relative ones, which no request could use.
        const QUrl url(largerThumbnail(*thumbnail), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            read.thumbnail = url;
    }
    read.web = link(resource, "webViewLink");
    const nlohmann::json& image = object(resource, "imageMediaMetadata");
    read.photoDate = CloudDates::read(image.value("time", nlohmann::json()));
    const nlohmann::json& location = object(image, "location");
    read.latitude = number(location, "latitude");
    read.longitude = number(location, "longitude");
    read.isLocked = lockedResource(resource);
    return read;
}

QString GoogleDrive::largerThumbnail(const QString& link)
{
    // Tied to the end of the link: "=s220" becomes "=s1200", but "=s220-c" stays as it is.
    static const QRegularExpression sized(QStringLiteral(R"(=s\d+$)"));
    QString larger = link;
    larger.replace(sized, QStringLiteral("=s1200"));
    return larger;
}
