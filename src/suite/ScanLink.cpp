/*
 * Checks scan links, decides whether the person must be asked, and hands accepted requests to the
 * ScanQueue. request() turns a link into a Request or a Refusal, and verifiedSender() ties the
 * sender's signature to the reply scheme it names. handle() then takes one of three paths: a
 * verified and connected app runs at once, a verified one is first offered a connection, and the
 * rest are put to the person. The reply tables, replyScheme() and isConnectedSender() also serve
 * the file links. Folders allowed for good are kept in the defaults as one object, keyed by reply
 * scheme.
 */
#include "suite/ScanLink.h"

#include "core/Defaults.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "suite/ScanQueue.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

namespace {

Q_LOGGING_CATEGORY(lcScanLink, "com.varnok.tresk.scan")

Defaults& scanDefaults() { return ScanLink::defaults ? *ScanLink::defaults : Defaults::standard(); }

// The first value of each name counts, taken percent-decoded.
std::optional<QString> firstItem(const QList<std::pair<QString, QString>>& items, const QString& name)
{
    // An empty value is returned as an empty text here, so callers check for that themselves.
    for (const auto& [key, value] : items)
        if (key == name)
            return value;
    return std::nullopt;
}

QList<std::pair<QString, QString>> queryItemsOf(const QUrl& link)
{
    return QUrlQuery(link).queryItems(QUrl::FullyDecoded);
}

// The folder value as an absolute path, or none when it is not one.
std::optional<QString> absoluteFolder(QString value)
{
    if (value.startsWith(QLatin1String("file://"))) {
        const QUrl url(value);
        if (url.isValid() && url.isLocalFile())
            value = url.toLocalFile();
    }
    // Only the person's own home is expanded: "~/Scans" works, while "~anna/Scans" is left alone
    // and refused below.
    if (value == QLatin1String("~") || value.startsWith(QLatin1String("~/")))
        value = QDir::homePath() + value.mid(1);
    if (!value.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return value;
}

bool insidePhotoLibrary(const QString& path)
{
    // Every part of the path is looked at, not just the last, so a folder deep inside a library
    // package is caught too, in upper or lower case.
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part.toLower().endsWith(QLatin1String(".photoslibrary")))
            return true;
    return false;
}

// The always-allowed folders of one reply scheme; anything but a list of
// texts counts as none.
QStringList alwaysFolders(const nlohmann::json& all, const QString& reply)
{
    // Also the way out when nothing has been stored yet.
    if (!all.is_object())
        return {};
    const auto found = all.find(reply.toStdString());
    if (found == all.end() || !found->is_array())
        return {};
    QStringList folders;
    for (const auto& item : *found) {
        // One entry of another type voids the whole list, so a damaged setting allows less and not
        // more.
        if (!item.is_string())
            return {};
        folders << QString::fromStdString(item.get<std::string>());
    }
    return folders;
}

} // namespace

namespace ScanLink {

// Null means the standard defaults. The pointer is looked at on each access, so it can be swapped
// between calls.
Defaults* defaults = nullptr;

QString Request::appName() const
{
    const auto found = replyApps().find(reply);
    return found == replyApps().end() ? reply : found->second;
}

QString rawValue(Refusal refusal)
{
    switch (refusal) {
    case Refusal::badLink: return QStringLiteral("bad-link");
    case Refusal::unknownApp: return QStringLiteral("unknown-app");
    case Refusal::missing: return QStringLiteral("missing");
    case Refusal::protectedFolder: return QStringLiteral("protected");
    case Refusal::denied: return QStringLiteral("denied");
    case Refusal::failed: return QStringLiteral("failed");
    case Refusal::photosLibrary: return QStringLiteral("photos-library");
    }
    return {};
}

// The reverse of rawValue(). The list is written out by hand, so a new Refusal must be added here
// as well or its word will not be recognised.
std::optional<Refusal> refusalFromRaw(const QString& raw)
{
    for (Refusal each : {Refusal::badLink, Refusal::unknownApp, Refusal::missing, Refusal::protectedFolder,
             Refusal::denied, Refusal::failed, Refusal::photosLibrary})
        if (rawValue(each) == raw)
            return each;
    return std::nullopt;
}

// Keys must be lower case, because replies are lowered before they are looked up.
const std::map<QString, QString>& replyApps()
{
    static const std::map<QString, QString> apps {{QStringLiteral("varnok-mestra"), QStringLiteral("Varnok Mestra")}};
    return apps;
}

// Needs the same keys as replyApps(). An app listed there but not here can never be verified, so
// its scan requests would be put to the person each time.
const std::map<QString, QString>& replyBundles()
{
    static const std::map<QString, QString> bundles {
        {QStringLiteral("varnok-mestra"), QStringLiteral("com.varnok.mestra")}};
    return bundles;
}

std::variant<Request, Refusal> request(const QUrl& link)
{
    if (link.scheme() != scheme || link.host() != QLatin1String("scan"))
        return Refusal::badLink;
    const auto items = queryItemsOf(link);
    if (!link.isValid() || items.isEmpty())
        return Refusal::badLink;
    // Checked before the folder, because an unknown reply leaves no program to send a refusal to.
    const std::optional<QString> reply = firstItem(items, QStringLiteral("reply"));
    if (!reply || !replyApps().contains(reply->toLower()))
        return Refusal::unknownApp;
    const std::optional<QString> value = firstItem(items, QStringLiteral("folder"));
    if (!value || value->isEmpty())
        return Refusal::badLink;
    const std::optional<QString> absolute = absoluteFolder(*value);
    if (!absolute)
        return Refusal::badLink;
    // Links are resolved first, so a link that points into a photo library or a protected folder
    // is judged by its target. The resolved path is also what the always-allowed list stores and
    // compares.
    const QString folder = Path::resolved(Path::clean(*absolute));
    if (!FileSystem::isFolder(folder))
        return Refusal::missing;
    // Comes before the protected check so that a library gets its own word, "photos-library".
    if (insidePhotoLibrary(folder))
        return Refusal::photosLibrary;
    if (Scanner::isProtected(folder))
        return Refusal::protectedFolder;
    // Only "1", "yes" and "true", in any case, include subfolders; a missing or other value means
    // the folder alone.
    const QString subfolders = firstItem(items, QStringLiteral("subfolders")).value_or(QString()).toLower();
    Request accepted;
    accepted.folder = folder;
    accepted.reply = reply->toLower();
    accepted.subfolders = subfolders == QLatin1String("1") || subfolders == QLatin1String("yes")
        || subfolders == QLatin1String("true");
    return accepted;
}

std::optional<QString> replyScheme(const QUrl& link)
{
    // Looks at nothing but the reply, so a refusal can be sent even for a link whose other parts
    // are wrong.
    const std::optional<QString> reply = firstItem(queryItemsOf(link), QStringLiteral("reply"));
    if (!reply || reply->isEmpty() || !replyApps().contains(reply->toLower()))
        return std::nullopt;
    return reply->toLower();
}

std::optional<VKTrust::App> verifiedSender(const std::optional<VKTrust::Caller>& sender, const Request& request)
{
    // The signature must belong to the very app the reply scheme stands for. A verified app that
    // names another app's scheme gets none, so its own standing does not count for that request.
    const std::optional<VKTrust::App> app = VKTrust::verifiedApp(sender);
    const auto bundle = replyBundles().find(request.reply);
    if (!app || bundle == replyBundles().end() || app->bundleID != bundle->second)
        return std::nullopt;
    return app;
}

bool isConnectedSender(const std::optional<VKTrust::Caller>& sender, const QString& reply)
{
    // verifiedSender() reads only the reply of a Request, so the folder can stay empty here.
    Request named;
    named.reply = reply;
    const std::optional<VKTrust::App> app = verifiedSender(sender, named);
    return app && VKTrust::hasConnected(app->bundleID);
}

bool isAlwaysAllowed(const Request& request)
{
    // The paths are compared as whole texts: allowing "/Users/a/Scans" does not cover
    // "/Users/a/Scans/2024", and the permission holds for this one reply scheme.
    return alwaysFolders(scanDefaults().value(alwaysKey), request.reply).contains(request.folder);
}

void allowAlways(const Request& request)
{
    // The whole object is read, changed and written back, so the lists of other reply schemes
    // survive. A stored value that is not an object is replaced by an empty one.
    nlohmann::json all = scanDefaults().value(alwaysKey);
    if (!all.is_object())
        all = nlohmann::json::object();
    QStringList folders = alwaysFolders(all, request.reply);
    // A folder already listed is not added twice, and nothing is written.
    if (folders.contains(request.folder))
        return;
    folders << request.folder;
    nlohmann::json list = nlohmann::json::array();
    for (const QString& folder : folders)
        list.push_back(folder.toStdString());
    all[request.reply.toStdString()] = list;
    scanDefaults().set(alwaysKey, all);
}

QUrl resultLink(const QString& reply, const QString& file)
{
    QUrl link;
    link.setScheme(reply);
    link.setHost(QStringLiteral("scan-result"));
    // Everything but the slashes is escaped, so "&", "=", "+" and "#" in a
    // name cannot end the value early.
    link.setQuery(QStringLiteral("file=") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/")), QUrl::StrictMode);
    return link;
}

QUrl errorLink(const QString& reply, Refusal refusal)
{
    // Built without escaping, so `reply` must come from a checked request or from replyScheme().
    return QUrl(reply + QStringLiteral("://scan-result?error=") + rawValue(refusal));
}

bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender, const Hooks& hooks, ScanQueue& queue)
{
    if (link.scheme() != scheme || link.host() != QLatin1String("scan"))
        return false;
    if (sender) {
        // Read for the log line only, and the checker may be unset. The decision rests on
        // verifiedSender() further down.
        const std::optional<VKTrust::Signature> signature = VKTrust::checker ? VKTrust::checker(*sender) : std::nullopt;
        qCInfo(lcScanLink).noquote() << "scan link from"
                                     << (signature ? signature->identifier : QStringLiteral("an unidentified sender"))
                                     << "(team" << (signature && signature->teamID ? *signature->teamID : QStringLiteral("none"))
                                     << ")";
    }
    const std::variant<Request, Refusal> checked = request(link);
    if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
        // An unknown app gets no answer, but the link is still reported as handled.
        if (*refusal == Refusal::unknownApp)
            return true;
        if (const std::optional<QString> reply = replyScheme(link))
            hooks.open(errorLink(*reply, *refusal));
        return true;
    }
    const Request accepted = std::get<Request>(checked);
    // The callbacks below may run after handle() has returned, so they hold a copy of `open` and
    // not the caller's `hooks`.
    const std::function<void(const QUrl&)> open = hooks.open;
    // Turns null when the queue is destroyed, so an answer given after that starts no scan.
    const QPointer<ScanQueue> waiting(&queue);
    const auto refuse = [open, accepted] { open(errorLink(accepted.reply, Refusal::denied)); };
    if (const std::optional<VKTrust::App> app = verifiedSender(sender, accepted)) {
        const auto go = [open, accepted, waiting, bundle = app->bundleID] {
            qCInfo(lcScanLink).noquote() << "reading a folder for" << bundle << ", signed by Varnok";
            if (waiting)
                waiting->run(accepted, open);
        };
        // A connected app is not asked about again, whichever folder it names, as long as
        // request() accepted that folder.
        if (VKTrust::hasConnected(app->bundleID)) {
            go();
            return true;
        }
        // A yes is stored before the scan starts, so the app's next request takes the short way
        // above. A no stores nothing and is answered with "denied", and the question comes again
        // next time.
        hooks.connect(*app, [go, refuse, bundle = app->bundleID](bool connected) {
            if (!connected) {
                refuse();
                return;
            }
            VKTrust::setConnected(bundle, true);
            go();
        });
        return true;
    }
    // Anyone can name a reply scheme: an unverified sender is asked every
    // time, and a folder once allowed "always" is not let through for it.
    hooks.ask(accepted, [accepted, open, waiting, refuse](Answer answer) {
        if (answer == Answer::no) {
            refuse();
            return;
        }
        // Both kinds of yes run the scan; "always" also records the folder under the reply scheme.
        if (answer == Answer::always)
            allowAlways(accepted);
        qCInfo(lcScanLink).noquote() << "reading a folder for" << accepted.reply << ", allowed by you";
        if (waiting)
            waiting->run(accepted, open);
    });
    return true;
}

} // namespace ScanLink
