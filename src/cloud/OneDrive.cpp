/*
 * Reads and changes the signed-in user's drive through Microsoft Graph, addressing items by id
 * below api() and turning them into RemoteEntry values with entry(). A listing follows the
 * complete links Graph hands back, each checked before the next request goes out. removeIfEmpty()
 * relies on that same listing, and makeFolder() on the same entry reader. The root id is the one
 * member that changes after construction, and rootLock_ is held only to read or store it.
 */
#include "cloud/OneDrive.h"

#include "cloud/CloudDates.h"
#include "cloud/CloudError.h"
#include "cloud/DriveRequests.h"
#include "cloud/RemoteCopy.h"
#include "cloud/TokenClient.h"
#include "cloud/Web.h"
#include "core/L.h"

#include <QSet>

namespace {

// Only the address the listing started at, and its own host, may give next
// pages: a link elsewhere would carry the token to a stranger.
bool sameService(const QUrl& next, const QUrl& api)
{
    // QUrl gives port -1 when none is written, so a link that spells out :443 doesn't match a
    // start address without a port.
    return next.scheme() == api.scheme() && next.host().compare(api.host(), Qt::CaseInsensitive) == 0 && next.port() == api.port();
}

} // namespace

OneDrive::OneDrive(std::shared_ptr<TokenClient> client)
    : client_(std::move(client))
{
}

QString OneDrive::api() const { return DriveRequests::base(client_->account().provider.apiURL()) + QStringLiteral("/v1.0/me/drive"); }

QString OneDrive::providerName() const { return client_->account().name(); }

// A failure isn't stored. The caller gets "root", which Graph accepts in place of the real id, and
// the next call asks again.
QString OneDrive::rootID()
{
    {
        // This inner scope lets the lock go before the request, so a slow answer doesn't hold up
        // other threads.
        std::lock_guard guard(rootLock_);
        if (root_)
            return *root_;
    }
    // Two threads that both find it unknown may both ask; either answer is the same.
    std::optional<QString> found;
    // A failed request and an answer without a text id end alike, with `found` empty.
    try {
        const QUrl url = DriveRequests::address(api() + QStringLiteral("/root?$select=id"), providerName());
        found = DriveRequests::text(client_->json([&] { return DriveRequests::get(url); }), "id");
    } catch (const CloudError&) {
    }
    if (!found)
        return QStringLiteral("root");
    std::lock_guard guard(rootLock_);
    root_ = found;
    return *found;
}

// Returns the children from all pages or throws, in which case the entries read so far are lost.
// Items without an id or name are skipped.
std::vector<RemoteEntry> OneDrive::list(const QString& folderID)
{
    std::vector<RemoteEntry> entries;
    // Expanding the thumbnails puts their links in the listing itself, so preview() needs no
    // lookup of its own.
    QUrl page = DriveRequests::address(api() + QStringLiteral("/items/") + folderID + QStringLiteral("/children?$top=999&$expand=thumbnails"),
                                       providerName());
    // Kept unchanged through the loop, so every link is measured against the first address and not
    // against the page before it.
    const QUrl start = page;
    QSet<QString> seen;
    for (;;) {
        const nlohmann::json answer = client_->json([&] { return DriveRequests::get(page); });
        const auto values = answer.find("value");
        // A page without a proper list adds nothing, but its next link is still followed.
        if (values != answer.end() && values->is_array())
            for (const nlohmann::json& item : *values)
                if (std::optional<RemoteEntry> read = entry(item, folderID))
                    entries.push_back(std::move(*read));
        // Unlike Drive's page token, this is a whole address that already carries the query, so it
        // is used as it came.
        const std::optional<QString> next = DriveRequests::text(answer, "@odata.nextLink");
        if (!next)
            return entries;
        const QUrl nextPage = DriveRequests::address(*next, providerName());
        // A link to another host is not followed; one given twice would never end.
        if (!sameService(nextPage, start) || seen.contains(*next))
            throw CloudError::unexpected(providerName());
        seen.insert(*next);
        page = nextPage;
    }
}

std::optional<RemoteEntry> OneDrive::entry(const nlohmann::json& item, const QString& parent)
{
    using namespace DriveRequests;
    const std::optional<QString> id = text(item, "id");
    const std::optional<QString> name = text(item, "name");
    if (!id || !name)
        return std::nullopt;
    RemoteEntry read;
    read.id = *id;
    read.name = *name;
    read.parent = parent;
    // Only the presence of the key counts, so an empty object is enough. Packages, such as OneNote
    // notebooks, are treated as folders too.
    read.isFolder = item.contains("folder") || item.contains("package");
    // Graph sends the size as a JSON number, where Drive sends text. Anything else counts as 0.
    read.size = wholeNumber(item, "size").value_or(0);
    read.created = CloudDates::read(item.value("createdDateTime", nlohmann::json()));
    read.modified = CloudDates::read(item.value("lastModifiedDateTime", nlohmann::json()));
    if (item.contains("file")) {
        const nlohmann::json& file = object(item, "file");
        read.mime = text(file, "mimeType");
        const nlohmann::json& hashes = object(file, "hashes");
        // SHA-1 is preferred when both are given. It is hexadecimal, so lowering the case keeps
        // its value: AB12 becomes sha1:ab12. The quick XOR hash is Base64, where case carries
        // meaning, so it is kept as sent.
        if (const std::optional<QString> sha1 = text(hashes, "sha1Hash"))
            read.hash = QStringLiteral("sha1:") + sha1->toLower();
        else if (const std::optional<QString> quickXor = text(hashes, "quickXorHash"))
            read.hash = QStringLiteral("qx:") + *quickXor;
    }
    const auto thumbnails = item.find("thumbnails");
    // Graph gives a list of thumbnail sets, each with several sizes. The large picture of the
    // first set is used, and without one the entry has no thumbnail.
    if (thumbnails != item.end() && thumbnails->is_array() && !thumbnails->empty() && thumbnails->front().is_object())
        read.thumbnail = link(object(thumbnails->front(), "large"), "url");
    read.web = link(item, "webUrl");
    read.photoDate = CloudDates::read(object(item, "photo").value("takenDateTime", nlohmann::json()));
    const nlohmann::json& location = object(item, "location");
    read.latitude = number(location, "latitude");
    read.longitude = number(location, "longitude");
    // This key marks an item that really lives in another drive, such as a shared folder added to
    // this one.
    read.isLocked = item.contains("remoteItem");
    return read;
}

// Gives none when the entry has no thumbnail, when no answer comes and for any status but 200, so
// callers can treat the picture as optional.
std::optional<QByteArray> OneDrive::preview(const RemoteEntry& entry)
{
    if (!entry.thumbnail)
        return std::nullopt;
    // Thumbnails are handed out as links that need no token.
    Web::Sending sending;
    sending.largest = largestPreview;
    const std::optional<Web::Answer> answer = Web::send(QNetworkRequest(*entry.thumbnail), sending);
    if (!answer || answer->status != 200)
        return std::nullopt;
    return answer->body;
}

RemoteEntry OneDrive::makeFolder(const QString& name, const QString& parentID)
{
    const QUrl url = DriveRequests::address(api() + QStringLiteral("/items/") + parentID + QStringLiteral("/children"), providerName());
    // The empty folder object is what makes the new item a folder. With "fail", a name already
    // taken in the parent gives an error instead of a renamed or replaced folder.
    const nlohmann::json body {{"name", name.toStdString()}, {"folder", nlohmann::json::object()}, {"@microsoft.graph.conflictBehavior", "fail"}};
    const nlohmann::json answer = client_->json([&] { return DriveRequests::withJson(url, "POST", body); });
    std::optional<RemoteEntry> made = entry(answer, parentID);
    if (!made)
        throw CloudError(L::t(QStringLiteral("OneDrive didn't make the folder ") + name + QStringLiteral("."),
                              QStringLiteral("لم ينشئ OneDrive المجلد ") + name + QStringLiteral(".")));
    return *made;
}

// The old parent goes unused because setting parentReference replaces it, where Drive has to be
// told which parent to take away. Both parent and name are sent each time, so a rename in place
// passes its own folder as the target. The item keeps its id.
QString OneDrive::move(const QString& itemID, const QString&, const QString& toID, const QString& name)
{
    // Asks Graph to refuse a name that is already taken in the target folder.
    const QUrl url = DriveRequests::address(api() + QStringLiteral("/items/") + itemID + QStringLiteral("?@microsoft.graph.conflictBehavior=fail"),
                                            providerName());
    const nlohmann::json body {{"parentReference", {{"id", toID.toStdString()}}}, {"name", name.toStdString()}};
    client_->send([&] { return DriveRequests::withJson(url, "PATCH", body); });
    return itemID;
}

bool OneDrive::removeIfEmpty(const QString& folderID)
{
    // entry() leaves out no kind of item here, shortcuts included, so the ordinary listing can
    // answer. It reads all pages first, even when the first one already holds a child.
    if (!list(folderID).empty())
        return false;
    const QUrl url = DriveRequests::address(api() + QStringLiteral("/items/") + folderID, providerName());
    client_->send([&] {
        TokenClient::Request request = DriveRequests::get(url);
        // Starts as a GET and only swaps the method. Graph puts a deleted item in the recycle bin.
        request.method = "DELETE";
        return request;
    });
    return true;
}

// The entry is checked before anything is requested. Files of every type come down as their own
// bytes, with no export step like the one for Google's documents.
QString OneDrive::download(const RemoteEntry& entry, const QString& folder)
{
    RemoteCopy::check(entry);
    const QUrl url = DriveRequests::address(api() + QStringLiteral("/items/") + entry.id + QStringLiteral("/content"), providerName());
    const QByteArray bytes = client_->send([&] {
        TokenClient::Request request = DriveRequests::get(url);
        // The answer is held in memory as a whole before it is written out, so it gets the size
        // limit for copies.
        request.largest = RemoteCopy::largest;
        return request;
    });
    return RemoteCopy::write(bytes, entry, folder);
}
