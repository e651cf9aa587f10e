/*
 * Sorts each incoming link by scheme and host and passes it to one of the hooks. route() tries the
 * destinations in a fixed order: sibling requests, the pairing reply, the window's own links, and
 * last the account, which gets whatever is left over. The order matters because sibling requests
 * must be taken out before anything brings the window forward.
 */
#include "suite/LinkRouter.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "suite/VarnokPemberLink.h"

#include <QTimer>
#include <QUrlQuery>

namespace {

// An unset hasWindow counts as having a window; only one that returns false holds this back.
void bringForward(const LinkRouter::Hooks& hooks)
{
    if (hooks.bringForward && (!hooks.hasWindow || hooks.hasWindow()))
        hooks.bringForward();
}

// Sibling requests run on the next turn, once the caller has its answer; they
// never bring the window forward by themselves.
bool deferSiblingRequest(const QUrl& url, const LinkRouter::Sender& sender, const LinkRouter::Hooks& hooks)
{
    const QString host = url.host();
    std::function<bool(const QUrl&, const LinkRouter::Sender&)> handler;
    if (host == QLatin1String("scan"))
        handler = hooks.scan;
    else if (host == QLatin1String("drive"))
        handler = hooks.drive;
    else if (host == QLatin1String("file"))
        handler = hooks.file;
    else
        return false;
    // The timer's lambda owns copies of hook, link and sender, since the caller's are gone by the
    // next turn.
    if (handler)
        QTimer::singleShot(0, [handler, url, sender] { handler(url, sender); });
    // True even when the hook is empty, so such a link never travels on to the window or the
    // account.
    return true;
}

bool openInWindow(const QUrl& url, const LinkRouter::Hooks& hooks)
{
    const QString host = url.host();
    const auto call = [](const std::function<void()>& hook) {
        if (hook)
            hook();
        return true;
    };
    if (host == QLatin1String("tidy")) {
        // "Downloads" and "downloads" are the same; another or a missing folder opens nothing, yet
        // the link is used up.
        const QString folder = QUrlQuery(url).queryItemValue(QStringLiteral("folder"), QUrl::FullyDecoded).toLower();
        if (folder == QLatin1String("downloads"))
            call(hooks.openDownloads);
        else if (folder == QLatin1String("desktop"))
            call(hooks.openDesktop);
        return true;
    }
    if (host == QLatin1String("undo"))
        return call(hooks.confirmUndo);
    if (host == QLatin1String("storage"))
        return call(hooks.showStorage);
    return false;
}

void offerToAccount(const QUrl& url, bool quiet, const LinkRouter::Hooks& hooks)
{
    // Email and toast come only after the account has taken the link, so other links pass without
    // a trace.
    if (!hooks.signIn || !hooks.signIn(url))
        return;
    const std::optional<QString> email = hooks.email ? hooks.email() : std::nullopt;
    const bool known = email && !email->isEmpty();
    if (known && hooks.publishSignedIn)
        hooks.publishSignedIn(*email);
    if (!quiet && hooks.toast)
        hooks.toast(LinkRouter::signedInText(known ? email : std::nullopt), QStringLiteral("person.crop.circle.badge.checkmark"));
}

} // namespace

namespace LinkRouter {

bool isOurs(const QUrl& link) { return link.scheme() == AppConfig::urlScheme(); }

QString signedInText(const std::optional<QString>& email)
{
    // offerToAccount() already passes none for an empty address; the check here covers other
    // callers.
    if (!email || email->isEmpty())
        return L::t(QStringLiteral("Signed in as your Varnok Account."), QStringLiteral("مسجّل الدخول باسم حساب Varnok."));
    return L::t(QStringLiteral("Signed in as ") + L::name(*email) + QStringLiteral("."),
        QStringLiteral("مسجّل الدخول باسم ") + L::name(*email) + QStringLiteral("."));
}

void route(const QString& link, const Sender& sender, const Hooks& hooks)
{
    // Strict parsing makes a malformed link invalid instead of repairing it, and it then only
    // brings the window forward.
    const QUrl url(link, QUrl::StrictMode);
    if (link.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        bringForward(hooks);
        return;
    }
    const bool ours = isOurs(url);
    if (ours && deferSiblingRequest(url, sender, hooks))
        return;
    if (ours && url.host() == QLatin1String("cofra")) {
        // The person just answered the secure-records app: it comes forward,
        // quiet or not.
        bringForward(hooks);
        // The pairing reply is handed over before sync starts; sync is started whatever the hook
        // returns.
        if (hooks.cofra)
            hooks.cofra(url, sender);
        if (hooks.startSync)
            hooks.startSync();
        return;
    }
    // A quiet link leaves the window where it is and later drops the toast, but the account still
    // gets it.
    const bool quiet = VarnokPemberLink::isQuiet(url);
    if (!quiet)
        bringForward(hooks);
    // Without a window, tidy, undo and storage links fall through to the account.
    if (ours && (!hooks.hasWindow || hooks.hasWindow()) && openInWindow(url, hooks))
        return;
    offerToAccount(url, quiet, hooks);
}

} // namespace LinkRouter
