#pragma once

#include "suite/VKTrust.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>
#include <variant>

class Defaults;
class ScanQueue;

// Requests of sibling programs to read one folder: the link
// varnok-tresk://scan?folder=…&reply=…[&subfolders=1] is checked, the person's
// consent settled, and the request handed to the scan queue, which answers
// with <reply>://scan-result?file=… or ?error=<word>. Reading never moves,
// renames or deletes anything. Main thread.
namespace ScanLink {

// One accepted request; equal requests wait as one.
struct Request {
    QString folder;     // absolute, clean, links resolved, a folder when asked
    QString reply;      // lower case, always a key of replyApps()
    bool subfolders = false;

    // The app behind the reply scheme, as the person knows it.
    QString appName() const;
    bool operator==(const Request&) const = default;
};

enum class Refusal { badLink, unknownApp, missing, protectedFolder, denied, failed, photosLibrary };
// The word sent back: "bad-link", "unknown-app", "missing", "protected",
// "denied", "failed", "photos-library".
QString rawValue(Refusal refusal);
std::optional<Refusal> refusalFromRaw(const QString& raw);

enum class Answer { once, always, no };

// The reply schemes a request may name, with the app behind each and its
// identifier. Built once.
const std::map<QString, QString>& replyApps();
const std::map<QString, QString>& replyBundles();

inline const QString scheme = QStringLiteral("varnok-tresk");
inline const QString alwaysKey = QStringLiteral("scanLinkAlwaysFolders");
// Where the always-allowed folders live; none: the program's own domain.
extern Defaults* defaults;

// The link checked, in order: scheme and host, query, reply, folder, path
// rules, existence, photo libraries, protected folders, subfolders.
std::variant<Request, Refusal> request(const QUrl& link);
// The reply scheme of a link, when it names a known one.
std::optional<QString> replyScheme(const QUrl& link);
// The sender, when it is a verified sibling and the app behind the reply.
std::optional<VKTrust::App> verifiedSender(const std::optional<VKTrust::Caller>& sender, const Request& request);
// Whether the sender is a verified sibling, the app behind the reply scheme,
// and one the person has connected: what the drive and file links ask.
bool isConnectedSender(const std::optional<VKTrust::Caller>& sender, const QString& reply);

bool isAlwaysAllowed(const Request& request);
void allowAlways(const Request& request);

QUrl resultLink(const QString& reply, const QString& file);
QUrl errorLink(const QString& reply, Refusal refusal);

// What the flow needs from the windows and the desktop. The question and the
// sheet answer later, once the person has chosen.
struct Hooks {
    std::function<void(const Request&, std::function<void(Answer)>)> ask;
    std::function<void(const VKTrust::App&, std::function<void(bool)>)> connect;
    std::function<void(const QUrl&)> open;
};

// False when the link is not a scan link; otherwise it is answered (or, with
// no known reply scheme, dropped) and true.
bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender, const Hooks& hooks, ScanQueue& queue);

} // namespace ScanLink
