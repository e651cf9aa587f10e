/*
 * Gets tokens from the menu-bar app and keeps a sign-in that came from there fresh. Notices,
 * waking and a repeating timer lead to renewIfNeeded(), which decides whether to ask;
 * requestToken() sends the question through ask, outcomeOf() judges the reply, and a grant goes to
 * the keep hook before the caller hears of it. The hooks, listeners and last refusal share one
 * state, so start() must come before a renewal can do anything. The socket exchange waits on the
 * pool and its reply is queued back to the main thread.
 */
#include "suite/VarnokPemberSSO.h"

#include "cloud/DriveRequests.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "platform/NoticeListener.h"
#include "platform/PeerProcess.h"
#include "platform/WakeWatch.h"
#include "suite/VKTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcSso, "com.varnok.tresk.sso")

struct Triggers {
    std::unique_ptr<QObject> context; // owns the listeners; the timer dies with it
    NoticeListener* notices = nullptr;
    WakeWatch* wake = nullptr;
};

struct SsoState {
    QString app;
    std::optional<VarnokPemberSSO::Hooks> hooks;
    // Invalid until refused() has started a renewal.
    QDateTime lastRefusal;
    Triggers triggers;
};

SsoState& state()
{
    static SsoState whole;
    return whole;
}

Defaults& store() { return VarnokPemberSSO::defaults ? *VarnokPemberSSO::defaults : Defaults::standard(); }

// varnokApp() accepts any known sibling, so the identifier is compared too; another sibling
// listening on the socket does not pass as the menu-bar app.
bool defaultIsBar(const LocalSocketAsk::Peer& peer)
{
    const auto caller = VKTrust::sender(PeerProcess::open(peer.pid, peer.uid));
    const auto found = VKTrust::varnokApp(caller);
    return found && found->bundleID == VarnokPemberSSO::barBundleID;
}

void renewNow()
{
    VarnokPemberSSO::renewIfNeeded(Clock::shared().now());
}

// The 1,800 s renewal, on the program's clock; it stops with its context.
void scheduleTimer(QObject* context)
{
    // A single shot that arms itself again after each run. Deleting the context in stop()
    // therefore ends the whole chain.
    Clock::shared().after(VarnokPemberSSO::renewEvery * 1000, context, [context] {
        renewNow();
        scheduleTimer(context);
    });
}

void listen()
{
    Triggers& triggers = state().triggers;
    // Replacing the context deletes the previous one with its listeners, so starting again does
    // not leave two sets reacting to one notice.
    triggers.context = std::make_unique<QObject>();
    QObject* context = triggers.context.get();
    triggers.notices = new NoticeListener(context);
    QObject::connect(triggers.notices, &NoticeListener::posted, context, [](const QString& name, const QString&) {
        if (name == VarnokPemberSSO::signedOutNote)
            VarnokPemberSSO::barSignedOut();
        else if (name == VarnokPemberSSO::barSignedInNote)
            renewNow();
    });
    triggers.wake = new WakeWatch(context);
    QObject::connect(triggers.wake, &WakeWatch::woke, context, [] { VarnokPemberSSO::woke(); });
    scheduleTimer(context);
}

using DriveRequests::text;

// Just a JSON true counts; a missing key, 1 or "true" reads as false.
bool isTrue(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

namespace VarnokPemberSSO {

QString defaultSocketPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Varnok Pember/sso.sock"));
}

QString socketPath;
// The path is looked up at each request, so a socketPath set later still takes effect.
Ask ask = [](const nlohmann::json& request, std::function<void(Reply)> done) {
    askSocket(request, socketPath.isEmpty() ? defaultSocketPath() : socketPath, std::move(done));
};
std::function<bool(const LocalSocketAsk::Peer&)> isBar = defaultIsBar;
Defaults* defaults = nullptr;
QThreadPool* pool = nullptr;
int timeoutMs = 25000;

// The name is set first because the opt-out key is made from it. Without listenToo nothing is
// asked on its own; requests made by hand still work.
void start(const QString& app, Hooks hooks, bool listenToo)
{
    state().app = app;
    state().hooks = std::move(hooks);
    if (!listenToo)
        return;
    listen();
    renewNow();
}

bool isStarted() { return state().hooks.has_value(); }
QString app() { return state().app; }

// A reply that arrives after this finds no hooks, so its grant is not kept, though the caller's
// done still runs. The name stays set.
void stop()
{
    state().hooks.reset();
    state().triggers = Triggers {};
    state().lastRefusal = QDateTime();
}

// True without a token, so a signed-out program tries to sign in silently. A browser sign-in has
// no need of renewal here, and a bar sign-in without a known expiry is due at once.
bool needsRenewal(const QDateTime& now)
{
    const auto& hooks = state().hooks;
    if (!hooks || !hooks->token || !hooks->token())
        return true;
    if (!hooks->fromBar || !hooks->fromBar())
        return false;
    const std::optional<QDateTime> expires = hooks->expires ? hooks->expires() : std::nullopt;
    if (!expires)
        return true;
    // Due with less than two hours left: for a token ending at 12:00:00, not yet at 10:00:00 sharp
    // but one millisecond later.
    return now.msecsTo(*expires) < renewBefore * 1000;
}

void renewIfNeeded(const QDateTime& now, std::function<void(std::optional<Outcome>)> done)
{
    const auto finish = [done](std::optional<Outcome> outcome) {
        if (done)
            done(std::move(outcome));
    };
    if (!state().hooks || isOptedOut() || !needsRenewal(now)) {
        finish(std::nullopt);
        return;
    }
    requestToken(false, [finish](Outcome outcome) {
        // Read again here because stop() or a new start() may have come between the question and
        // the answer.
        const auto& hooks = state().hooks;
        // Just these two reasons end the sign-in. With "noBar" or "notReady" the present token
        // stays and the next trigger tries again.
        const bool refusedForGood = outcome.reason == QLatin1String("signedOut") || outcome.reason == QLatin1String("notAllowed");
        if (!outcome.isSignedIn() && refusedForGood && hooks && hooks->fromBar && hooks->fromBar() && hooks->forget) {
            qCInfo(lcSso) << "the menu-bar app refused the renewal:" << outcome.reason << "- forgetting its sign-in";
            hooks->forget();
        }
        finish(std::move(outcome));
    });
}

// Accepts 20 to 512 characters of the base64url alphabet. The ranges are spelled out so that
// letters and digits beyond ASCII do not pass.
bool isValidToken(const QString& token)
{
    if (token.size() < 20 || token.size() > 512)
        return false;
    return std::all_of(token.begin(), token.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
    });
}

Outcome outcomeOf(const Reply& reply, const QDateTime& answeredAt)
{
    // No reply at all is kept apart from a reply that grants nothing, which carries its own
    // "error" or "notReady".
    if (!reply)
        return Outcome::fallback(QStringLiteral("noBar"));
    const nlohmann::json& body = *reply;
    const std::optional<QString> token = text(body, "token");
    if (body.is_object() && !body.empty() && isTrue(body, "ok") && token && isValidToken(*token)) {
        const auto meFound = body.find("me");
        const nlohmann::json me = meFound != body.end() && meFound->is_object() ? *meFound : nlohmann::json();
        Grant grant;
        grant.token = *token;
        const auto expires = body.find("expires");
        // A stated expiry is in seconds since 1970, fractions included. Without one, a reply at
        // 08:00 gives a grant until 04:00 the next day, 72,000 s later.
        grant.expires = expires != body.end() && expires->is_number()
            ? QDateTime::fromMSecsSinceEpoch(qint64(std::llround(expires->get<double>() * 1000.0)), Qt::UTC)
            : answeredAt.addSecs(unstatedLife);
        // A value at the top level of the reply goes before the one inside "me"; without either
        // the email is empty.
        grant.email = text(body, "email").value_or(text(me, "email").value_or(QString()));
        grant.name = text(body, "name") ? text(body, "name") : text(me, "name");
        return Outcome::signedIn(grant);
    }
    return Outcome::fallback(text(body, "error").value_or(QStringLiteral("notReady")));
}

// Does not look at the opt-out or at whether a renewal is due; renewIfNeeded() checks both before
// it comes here.
void requestToken(bool interactive, std::function<void(Outcome)> done)
{
    const nlohmann::json request {{"v", 1}, {"op", "token"}, {"interactive", interactive}};
    ask(request, [done](Reply reply) {
        const Outcome outcome = outcomeOf(reply, Clock::shared().now());
        if (outcome.isSignedIn() && state().hooks && state().hooks->keep) {
            std::optional<nlohmann::json> me;
            if (reply && reply->contains("me") && (*reply)["me"].is_object())
                me = (*reply)["me"];
            // Kept before done runs, so the caller can already use the stored token.
            state().hooks->keep(*outcome.grant, me);
        }
        if (done)
            done(outcome);
    });
}

void continueWithBar(std::function<void(Outcome)> done)
{
    // The person has chosen the menu-bar app again; with the opt-out still set, later renewals
    // would be skipped.
    setOptedOut(false);
    requestToken(true, std::move(done));
}

// Without an address holding an "@" there is no account to show. An empty name is dropped, so
// shown() falls back to the address.
std::optional<BarAccount> accountOf(const Reply& reply)
{
    if (!reply || !reply->is_object() || !isTrue(*reply, "ok") || !isTrue(*reply, "signedIn"))
        return std::nullopt;
    const std::optional<QString> email = text(*reply, "email");
    if (!email || !email->contains(QLatin1Char('@')))
        return std::nullopt;
    BarAccount account;
    account.email = *email;
    const std::optional<QString> name = text(*reply, "name");
    if (name && !name->isEmpty())
        account.name = name;
    account.silent = isTrue(*reply, "silent");
    return account;
}

void barAccount(std::function<void(std::optional<BarAccount>)> done)
{
    ask(nlohmann::json {{"v", 1}, {"op", "status"}}, [done](Reply reply) {
        if (done)
            done(accountOf(reply));
    });
}

// A browser sign-in does not depend on the menu-bar app and stays as it is.
void barSignedOut()
{
    const auto& hooks = state().hooks;
    if (hooks && hooks->fromBar && hooks->fromBar() && hooks->forget)
        hooks->forget();
}

// False means the sign-in did not come from the menu-bar app and nothing was done. Otherwise the
// token is forgotten, which makes renewNow() find one missing and ask for another, unless the
// person opted out.
bool refused()
{
    const auto& hooks = state().hooks;
    if (!hooks || !hooks->fromBar || !hooks->fromBar())
        return false;
    if (hooks->forget)
        hooks->forget();
    const QDateTime now = Clock::shared().now();
    // At most one renewal a minute, so a token refused again right away does not set off an
    // endless round. Refusals at 0, 30 and 61 s renew at 0 and 61: the one at 30 does not move the
    // mark.
    if (!state().lastRefusal.isValid() || state().lastRefusal.msecsTo(now) > 60 * 1000) {
        state().lastRefusal = now;
        renewNow();
    }
    return true;
}

void woke() { renewNow(); }

QString optOutKey(const QString& app) { return QStringLiteral("sso.optOut.") + app; }
void signedOutOfThisApp() { setOptedOut(true); }
bool isOptedOut() { return store().boolean(optOutKey(app())).value_or(false); }

void setOptedOut(bool optedOut)
{
    // Opting back in removes the key, and isOptedOut() reads a missing key as false.
    if (optedOut)
        store().set(optOutKey(app()), true);
    else
        store().remove(optOutKey(app()));
}

void askSocket(const nlohmann::json& request, const QString& path, std::function<void(Reply)> done)
{
    // Queued on every path, so done does not run before askSocket() has returned, not even when
    // there is no pool.
    const auto deliver = [done](Reply reply) {
        // Back on the main thread before anything touches the session.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, reply = std::move(reply)] { if (done) done(reply); }, Qt::QueuedConnection);
    };
    if (!pool) {
        qCWarning(lcSso) << "no pool for the menu-bar app's socket; not asked";
        deliver(std::nullopt);
        return;
    }
    const QByteArray bytes = QByteArray::fromStdString(request.dump());
    // The check and the time limit are copied here, so the pool thread does not read globals that
    // the main thread may replace.
    const auto trusted = isBar;
    const int limit = timeoutMs;
    pool->start([bytes, path, trusted, limit, deliver] {
        const std::optional<QByteArray> answer = LocalSocketAsk::ask(bytes, path, trusted, limit);
        if (!answer) {
            deliver(std::nullopt);
            return;
        }
        // Parsed without exceptions: broken text comes back as discarded and turns into
        // "notReady", while no answer at all becomes "noBar" in outcomeOf().
        nlohmann::json parsed = nlohmann::json::parse(answer->toStdString(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            parsed = nlohmann::json {{"ok", false}, {"error", "notReady"}};
        deliver(std::move(parsed));
    });
}

} // namespace VarnokPemberSSO
