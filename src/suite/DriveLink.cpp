/*
 * Answers a link in which another app asks for a Google Drive file: the file is copied into a
 * private folder and a reply link carries its path or an error word. `handle` checks the link, the
 * sender and the linked accounts in that order, then moves the download to the pool. There `fetch`
 * tries one account after another through `fetchWith`, which reads the metadata, settles the name,
 * downloads the body and saves it. The reply's scheme and `req` have to be known before any error
 * can be answered, so links without them end silently.
 */
#include "suite/DriveLink.h"

#include "cloud/CloudError.h"
#include "cloud/DriveRequests.h"
#include "cloud/TokenClient.h"
#include "core/SafeName.h"
#include "core/StoredJson.h"
#include "platform/Crypto.h"
#include "platform/PrivateFolder.h"
#include "suite/ScanLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrlQuery>

namespace {

Q_LOGGING_CATEGORY(lcDriveLink, "com.varnok.tresk.drive")

const QString driveHost = QStringLiteral("drive");

// The first value of a name; an item without a value counts as missing.
std::optional<QString> driveLinkValue(const QUrl& link, const QString& name)
{
    // The first item of that name decides, even when it is empty: "id=&id=abc" gives none, not
    // "abc".
    for (const auto& [key, value] : QUrlQuery(link).queryItems(QUrl::FullyDecoded))
        if (key == name)
            return value.isEmpty() ? std::nullopt : std::optional(value);
    return std::nullopt;
}

bool isFileID(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{10,200}$"));
    return pattern.match(id).hasMatch();
}

struct DriveWanted {
    QString query;     // after "/drive/v3/files/<id>"
    QString extension; // of an export; empty for a download
};

// How a file of this Drive type is asked for: Google's own documents are
// exported, everything else downloaded as stored.
DriveWanted driveWantedFor(const QString& mimeType)
{
    struct Export {
        const char* driveType;
        const char* target;
        const char* extension;
    };
    // Google's own documents have no stored bytes to download, so they are asked for in a
    // converted format. The extension must suit the target type, since the copy is named with it.
    // A type not listed here is asked for as a plain download.
    static const Export exports[] = {
        {"application/vnd.google-apps.spreadsheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
        {"application/vnd.google-apps.document", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
        {"application/vnd.google-apps.presentation", "application/pdf", "pdf"},
    };
    for (const Export& each : exports)
        if (mimeType == QLatin1String(each.driveType))
            return {QStringLiteral("/export?mimeType=") + DriveRequests::percent(QLatin1String(each.target), "/:@!$'()*+,;=?"),
                    QLatin1String(each.extension)};
    return {QStringLiteral("?alt=media&supportsAllDrives=true"), {}};
}

TokenClient::Request driveGet(const QString& address, const QString& providerName)
{
    TokenClient::Request request = DriveRequests::get(DriveRequests::address(address, providerName));
    request.timeoutMs = DriveLink::timeoutMs;
    request.largest = DriveLink::largestCopy;
    return request;
}

// Writes the copy into a fresh private subfolder; its path, or none.
std::optional<QString> saveDriveCopy(const QByteArray& body, const QString& name)
{
    const QString base = DriveLink::folder();
    // `folder` gives empty text when there is no private base; joining names to that would lead to
    // the root of the disk.
    if (base.isEmpty() || !PrivateFolder::ensure(base))
        return std::nullopt;
    // Two requests for files of one name must not write over each other's copy.
    const QString own = base + QLatin1Char('/') + QString::fromLatin1(Crypto::randomBytes(16).toHex());
    if (!PrivateFolder::ensure(own))
        return std::nullopt;
    // `name` is joined as it stands and must already be a single path component, which `copyName`
    // checks before the caller gets here.
    const QString path = own + QLatin1Char('/') + name;
    if (StoredJson::writeWhole(path, body) && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return path;
    // The file goes first, because `rmdir` removes only an empty folder. This also clears a copy
    // that was written but whose permissions could not be narrowed to the owner.
    QFile::remove(path);
    QDir().rmdir(own);
    return std::nullopt;
}

// One account's attempt; any failure ends it without a trace.
std::optional<QString> fetchWith(const QString& id, const RemoteAccount& account)
{
    TokenClient client(account);
    const QString providerName = account.name();
    const QString file = DriveRequests::base(account.provider.apiURL()) + QStringLiteral("/drive/v3/files/") + id;
    try {
        const nlohmann::json metadata = client.json([&] {
            return driveGet(file + QStringLiteral("?fields=name,mimeType&supportsAllDrives=true"), providerName);
        });
        const std::optional<QString> driveName = DriveRequests::text(metadata, "name");
        if (!driveName)
            return std::nullopt;
        // A missing type becomes empty text, which matches no export and so leads to a plain
        // download.
        const DriveWanted wanted = driveWantedFor(DriveRequests::text(metadata, "mimeType").value_or(QString()));
        // Settled before the body is asked for, so an unusable name costs no transfer.
        const std::optional<QString> name = DriveLink::copyName(*driveName, wanted.extension);
        if (!name)
            return std::nullopt;
        const QByteArray body = client.send([&] { return driveGet(file + wanted.query, providerName); });
        // An empty body counts as a failure, so a file without content yields no copy.
        if (body.isEmpty() || body.size() > DriveLink::largestCopy)
            return std::nullopt;
        return saveDriveCopy(body, *name);
    } catch (const CloudError&) {
        // A failure here means only that this account could not deliver; `fetch` goes on to the
        // next one.
        return std::nullopt;
    }
}

} // namespace

namespace DriveLink {

// Can be changed while running: `driveGet` reads it for each request it builds, so a new value
// holds from the next request on. 60'000 is one minute.
int timeoutMs = 60'000;

QString folder()
{
    const std::optional<QString> base = PrivateFolder::base();
    return base ? *base + QStringLiteral("/Varnok Tresk to Mestra") : QString();
}

std::optional<QString> copyName(const QString& driveName, const QString& exportExtension)
{
    QString name = driveName;
    // A slash would split the name into folders. "a/b:c.txt" becomes "a-b-c.txt".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start or end makes no extension: for a docx export "Plan" becomes
    // "Plan.docx" and ".notes" becomes ".notes.docx", while "Plan.docx" stays as it is.
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    if (!exportExtension.isEmpty() && !hasExtension)
        name += QLatin1Char('.') + exportExtension;
    // Checks the finished name, after the replacements and the added extension, because that is
    // what gets joined to the folder.
    if (!SafeName::isSafeComponent(name))
        return std::nullopt;
    return name;
}

std::optional<QString> fetch(const QString& id, const std::vector<RemoteAccount>& accounts)
{
    // The order of the accounts matters: the first one that yields a copy wins, and the later ones
    // are not asked.
    for (const RemoteAccount& account : accounts)
        if (std::optional<QString> copy = fetchWith(id, account))
            return copy;
    return std::nullopt;
}

QUrl reply(const QString& scheme, const QString& req, const std::optional<QString>& file, const std::optional<QString>& error)
{
    // Everything but "/" is escaped, so no value can end early or add an item.
    const auto value = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "/")); };
    // A `req` of "7&8" with the file "/tmp/a b" gives "req=7%268&file=/tmp/a%20b".
    QString query = QStringLiteral("req=") + value(req);
    if (file)
        query += QStringLiteral("&file=") + value(*file);
    if (error)
        query += QStringLiteral("&error=") + value(*error);
    QUrl link;
    link.setScheme(scheme.toLower());
    link.setHost(QStringLiteral("drive-result"));
    link.setQuery(query, QUrl::StrictMode);
    return link;
}

bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender, const Open& open, QThreadPool& pool)
{
    // False tells the caller that the link is not meant for this handler. From here on every path
    // returns true, also for links that are dropped, so they count as dealt with.
    if (link.scheme() != ScanLink::scheme || link.host() != driveHost)
        return false;
    // A link that is not well formed is dropped without a word.
    const std::optional<QString> named = driveLinkValue(link, QStringLiteral("reply"));
    // The value becomes the scheme of a link that gets opened, so only the apps listed by
    // `ScanLink` are accepted. It is compared in lower case, as schemes ignore case.
    if (!named || !ScanLink::replyApps().contains(named->toLower()))
        return true;
    const QString scheme = named->toLower();
    const std::optional<QString> req = driveLinkValue(link, QStringLiteral("req"));
    // Counts whole characters, not UTF-16 units: an emoji stored as two units counts as one of the
    // 64.
    if (!req || req->toUcs4().size() > 64)
        return true;
    const std::optional<QString> id = driveLinkValue(link, QStringLiteral("id"));
    if (!id || !isFileID(*id))
        return true;

    // Comes after the form checks because the refusal itself needs a valid scheme and `req` to be
    // sent.
    if (!ScanLink::isConnectedSender(sender, scheme)) {
        qCInfo(lcDriveLink) << "drive link refused: not a connected, signed Varnok app";
        open(reply(scheme, *req, std::nullopt, QStringLiteral("denied")));
        return true;
    }
    std::vector<RemoteAccount> google;
    for (const RemoteAccount& account : RemoteAccounts::all())
        if (account.provider == CloudProvider::google)
            google.push_back(account);
    if (google.empty()) {
        open(reply(scheme, *req, std::nullopt, QStringLiteral("no-google")));
        return true;
    }
    // Everything is captured by value, since the work outlives this call and the link it was read
    // from. The accounts are those linked at this moment.
    pool.start([open, scheme, req = *req, id = *id, google] {
        const std::optional<QString> copy = fetch(id, google);
        // Brings the answer back to the application object's thread, so `open` is not called on a
        // pool thread. "not-found" stands for every way `fetch` can come back empty, from a failed
        // request to a copy that could not be written.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [open, scheme, req, copy] {
            open(copy ? reply(scheme, req, copy, std::nullopt) : reply(scheme, req, std::nullopt, QStringLiteral("not-found")));
        }, Qt::QueuedConnection);
    });
    return true;
}

} // namespace DriveLink
