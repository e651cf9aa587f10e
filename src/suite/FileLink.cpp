/*
 * Carries one file link through steps on several threads. handle() checks the link and then its
 * sender on the main thread, the suggester lists, reads and plans on the listing pool, and the
 * question is put on the main thread. After a yes, fileAway() moves the file on the moves pool and
 * opens the answer from the main thread. The steps hold their own copies of request and
 * suggestion, but Tools is copied with its references, so pools, readings and journal must outlive
 * a running job. The known apps and the sender check come from ScanLink.
 */
#include "suite/FileLink.h"

#include "core/AppConfig.h"
#include "core/Bucket.h"
#include "core/L.h"
#include "moves/Mover.h"
#include "planning/Planner.h"
#include "planning/RuleStore.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "reading/AnalysisCache.h"
#include "reading/FileNamer.h"
#include "reading/SmartNamer.h"
#include "run/WorkPools.h"
#include "suite/ScanLink.h"
#include "suite/ScanReading.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QUrlQuery>

namespace {

Q_LOGGING_CATEGORY(lcFileLink, "com.varnok.tresk.file")

const QString fileHost = QStringLiteral("file");

// The first value of a name; an item without a value counts as missing.
std::optional<QString> fileLinkValue(const QList<std::pair<QString, QString>>& items, const QString& name)
{
    // The first item with the name decides, even when it is empty: "path=&path=/a" counts as no
    // path at all.
    for (const auto& [key, value] : items)
        if (key == name)
            return value.isEmpty() ? std::nullopt : std::optional(value);
    return std::nullopt;
}

// Runs `work` on the main thread, after the current turn.
void onMainThread(std::function<void()> work)
{
    // The call is queued even when made from the main thread itself, so `work` must hold copies
    // and no references to the caller's locals.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// The reading of the listed item: the cache's, else a fresh one, else the
// item as listed.
DariVado readingOf(const DariVado& item, const FileLink::Tools& tools)
{
    if (std::optional<DariVado> known = tools.readings.recall(item))
        return *known;
    // A one-item list goes in, so the front of the result is this item's reading.
    const std::vector<DariVado> read = ScanLink::analyse({item}, tools.pools.pool(WorkPools::Pool::scanReaders));
    return read.empty() ? item : read.front();
}

QString suggestedLevels(const QString& folder) { return Bucket::components(folder).join(QStringLiteral(" / ")); }

// After "Move": the batch on the moves pool, then the answer.
void fileAway(const FileLink::Request& request, const FileLink::Suggestion& suggestion,
    const std::function<void(const QUrl&)>& open, const FileLink::Tools& tools)
{
    // Taken before the move, from the same request and suggestion as the question, so the answer
    // names the place just as the person read it.
    const QString shown = FileLink::folderText(request.file, suggestion);
    tools.pools.pool(WorkPools::Pool::moves).start([request, suggestion, shown, open, tools] {
        // Names are keyed by the file's present path; without an entry here no new name is handed
        // to the mover.
        Mover::Names names;
        if (suggestion.name)
            names[request.file] = *suggestion.name;
        // The batch holds a single pair of file and folder. When only a new name was suggested,
        // the target is the file's own folder.
        const Batch batch = Mover::perform(tools.journal, {{request.file, FileLink::targetFolder(request.file, suggestion)}},
            QStringLiteral("Filed for ") + request.appName(), Path::parentOf(request.file), names);
        // Set only from a move marked done, and from its `to`, so the answer carries the path the
        // mover reports and not the one that was planned.
        std::optional<QString> landed;
        for (const Batch::Move& move : batch.moves)
            if (move.done) {
                landed = move.to;
                break;
            }
        // The answer is opened on the main thread, after the batch has returned. Without a
        // completed move it is error=missing.
        onMainThread([request, shown, open, landed] {
            if (!landed) {
                open(FileLink::errorLink(request.reply, FileLink::Refusal::missing));
                return;
            }
            qCInfo(lcFileLink).noquote() << "filed one file for" << request.reply;
            open(FileLink::resultLink(request.reply, *landed, shown));
        });
    });
}

} // namespace

namespace FileLink {

// handle() copies this into its job, so replacing it does not change a request already started.
std::function<Suggestion(const QString&, const Tools&)> suggester = suggest;

QString Request::appName() const
{
    // A scheme without an entry shows as itself; for a Request made by request() there is always
    // one.
    const auto found = ScanLink::replyApps().find(reply);
    return found == ScanLink::replyApps().end() ? reply : found->second;
}

QString rawValue(Refusal refusal)
{
    // There is no default case, so a compiler can warn when a new Refusal has no word here. These
    // words go into the answer links, and the calling program reads them.
    switch (refusal) {
    case Refusal::badLink: return QStringLiteral("bad-link");
    case Refusal::unknownApp: return QStringLiteral("unknown-app");
    case Refusal::missing: return QStringLiteral("missing");
    case Refusal::protectedFolder: return QStringLiteral("protected");
    case Refusal::denied: return QStringLiteral("denied");
    case Refusal::left: return QStringLiteral("left");
    }
    return {};
}

std::variant<Request, Refusal> request(const QUrl& link)
{
    if (link.scheme() != ScanLink::scheme || link.host() != fileHost)
        return Refusal::badLink;
    const auto items = QUrlQuery(link).queryItems(QUrl::FullyDecoded);
    if (!link.isValid() || items.isEmpty())
        return Refusal::badLink;
    // The reply is judged before the path: with an unknown app, handle() stays silent whatever
    // else is wrong with the link.
    const std::optional<QString> reply = fileLinkValue(items, QStringLiteral("reply"));
    if (!reply || !ScanLink::replyApps().contains(reply->toLower()))
        return Refusal::unknownApp;
    std::optional<QString> path = fileLinkValue(items, QStringLiteral("path"));
    if (!path)
        return Refusal::badLink;
    // "~/a.pdf" loses its "~" and becomes the home folder plus "/a.pdf". A form such as
    // "~anna/a.pdf" is not expanded and fails the check for a leading slash.
    if (*path == QLatin1String("~") || path->startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path->mid(1);
    if (!path->startsWith(QLatin1Char('/')))
        return Refusal::badLink;
    // Resolved before the checks below, so they judge the place where the file really lies.
    // suggest() also compares against this spelling.
    const QString file = Path::resolved(Path::clean(*path));
    if (!FileSystem::exists(file) || FileSystem::isFolder(file))
        return Refusal::missing;
    // The parent is checked because that is the folder suggest() scans and the file leaves.
    if (Scanner::isProtected(Path::parentOf(file)))
        return Refusal::protectedFolder;
    return Request {file, reply->toLower()};
}

Suggestion suggest(const QString& file, const Tools& tools)
{
    // `file` must be clean already, as request() makes it: the listing's paths are cleaned and
    // compared as exact text.
    const QString parent = Path::parentOf(file);
    const Scanner::Result listing = Scanner::scan(parent);
    const auto listed = std::find_if(listing.items.begin(), listing.items.end(),
        [&file](const DariVado& item) { return Path::clean(item.url) == file; });
    // The scan may not list a file that does exist. The empty suggestion then means "same folder,
    // same name", which handle() answers with "left" even after a yes.
    if (listed == listing.items.end())
        return {};
    const DariVado item = readingOf(*listed, tools);

    // The rules are loaded anew for each request, so a changed rule counts from the next link on.
    Planner::Options options;
    options.rules = RuleStore(tools.support).rules();
    VizeVuzi plan = Planner::plan({item}, parent, options);
    if (ScanLink::smartNames)
        plan = SmartNamer::improve(plan, {item});

    // The plan holds this item alone, but its buckets and new names are still looked up by the
    // item's id.
    Suggestion suggestion;
    for (const Bucket& bucket : plan.buckets)
        if (std::find(bucket.itemIDs.begin(), bucket.itemIDs.end(), item.id) != bucket.itemIDs.end()) {
            suggestion.folder = suggestedLevels(bucket.name);
            break;
        }
    const auto entry = plan.newNames.constFind(item.id);
    if (entry != plan.newNames.constEnd()) {
        // A name equal to the present one is dropped. Otherwise handle() would see a rename and
        // start a batch that changes nothing.
        const QString renamed = FileNamer::fileName(*entry, item);
        if (renamed != item.name())
            suggestion.name = renamed;
    }
    return suggestion;
}

QString targetFolder(const QString& file, const Suggestion& suggestion)
{
    // An empty suggested folder stands for the file's own folder. handle() compares against this
    // same value to tell whether anything would change.
    const QString parent = Path::parentOf(file);
    return suggestion.folder.isEmpty() ? parent : Bucket::folderFor(suggestion.folder, parent);
}

QString folderText(const QString& file, const Suggestion& suggestion)
{
    // For a file in Downloads with the suggestion "Invoices" this gives "Downloads / Invoices";
    // without a suggested folder, just "Downloads".
    const QString own = Path::lastComponent(Path::parentOf(file));
    return suggestion.folder.isEmpty() ? own : own + QStringLiteral(" / ") + suggestedLevels(suggestion.folder);
}

Question question(const Request& request, const QString& folderText, const std::optional<QString>& name)
{
    // An empty `name` leaves out the "as" part, so the text promises a rename only when one will
    // be made.
    Question asked;
    asked.message = request.appName() + QStringLiteral(" asks ") + AppConfig::appName() + QStringLiteral(" to file “")
        + L::name(Path::lastComponent(request.file)) + QStringLiteral("”");
    asked.informative = QStringLiteral("Move it to ") + folderText;
    if (name)
        asked.informative += QStringLiteral(" as “") + L::name(*name) + QStringLiteral("”");
    asked.informative += QStringLiteral("? It goes in Tresk's history, so Undo puts it back.");
    return asked;
}

QUrl resultLink(const QString& reply, const QString& file, const QString& folder)
{
    // Everything but "/" is escaped, so no value can end early or add an item.
    const auto value = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "/")); };
    // The query is put together by hand from values already percent-encoded, which StrictMode
    // expects: a file "a&b.pdf" arrives as "a%26b.pdf".
    QUrl link;
    link.setScheme(reply);
    link.setHost(QStringLiteral("file-result"));
    link.setQuery(QStringLiteral("file=") + value(file) + QStringLiteral("&folder=") + value(folder), QUrl::StrictMode);
    return link;
}

QUrl errorLink(const QString& reply, Refusal refusal)
{
    return QUrl(reply + QStringLiteral("://file-result?error=") + rawValue(refusal));
}

bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender, const Hooks& hooks, const Tools& tools)
{
    if (link.scheme() != ScanLink::scheme || link.host() != fileHost)
        return false;
    const std::variant<Request, Refusal> checked = request(link);
    if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
        // No known program stands behind the reply, so no answer is opened. The link still counts
        // as handled.
        if (*refusal == Refusal::unknownApp)
            return true;
        if (const std::optional<QString> reply = ScanLink::replyScheme(link))
            hooks.open(errorLink(*reply, *refusal));
        return true;
    }
    const Request accepted = std::get<Request>(checked);
    // Unlike a scan link, a file link offers no way to connect: a sender that is not verified and
    // already connected is refused before the file is read.
    if (!ScanLink::isConnectedSender(sender, accepted.reply)) {
        qCInfo(lcFileLink) << "file link refused: not a connected, signed Varnok app";
        hooks.open(errorLink(accepted.reply, Refusal::denied));
        return true;
    }
    // suggest() blocks, so it runs off the main thread, and on another pool than the scanReaders
    // one it hands its reading to.
    tools.pools.pool(WorkPools::Pool::listing).start([accepted, hooks, tools, find = suggester] {
        const Suggestion suggestion = find(accepted.file, tools);
        onMainThread([accepted, hooks, tools, suggestion] {
            const QString target = targetFolder(accepted.file, suggestion);
            const Question asked = question(accepted, folderText(accepted.file, suggestion), suggestion.name);
            hooks.ask(accepted, asked, [accepted, hooks, tools, suggestion, target](bool move) {
                // A yes with neither a new name nor another folder has nothing to move, so it is
                // answered like a no and leaves no batch in the journal.
                if (!move || (!suggestion.name && target == Path::parentOf(accepted.file))) {
                    hooks.open(errorLink(accepted.reply, Refusal::left));
                    return;
                }
                fileAway(accepted, suggestion, hooks.open, tools);
            });
        });
    });
    return true;
}

} // namespace FileLink
