/*
 * Holds the account sign-in in the keyring and lets it in by two routes. signInLink() issues a
 * one-use state, and handle() checks that state on the returning link before it stores a token;
 * the hooks from barHooks() let single sign-on read the items and write them through
 * keepFromBar(). The source item tells the two routes apart, and renewal depends on it. Signing
 * out opts out of single sign-on, sends the logout while the token is still at hand, and then
 * forgets the items.
 */
#include "suite/VarnokAccount.h"

#include "cloud/Web.h"
#include "core/AppConfig.h"
#include "suite/VarnokPemberLink.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QUrlQuery>
#include <charconv>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcAccount, "com.varnok.tresk.account")

const QString tokenItem = QStringLiteral("token");
const QString emailItem = QStringLiteral("email");
const QString sourceItem = QStringLiteral("source");
const QString expiresItem = QStringLiteral("expires");

void announce() { Q_EMIT VarnokAccount::notifier().changed(); }

// Queued even when called on the main thread, so the work runs on a later turn of the event loop
// and not inside the caller.
void onMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

namespace VarnokAccount {

Notifier& notifier()
{
    // Created on first use and left undeleted, so no destructor runs at exit while something may
    // still be connected to it.
    static Notifier* one = new Notifier;
    return *one;
}

KeychainItems items() { return KeychainItems {service, QStringLiteral("account.")}; }

QString scheme() { return QStringLiteral("varnok-") + AppConfig::serverAppTag(); }

QString server;
std::function<void(const QUrl&)> openLink;

QString serverAddress() { return server.isEmpty() ? AppConfig::website() : server; }

// Each call records another state as issued, so build the link when it is about to be opened: the
// state runs out after 600 s.
std::optional<QUrl> signInLink()
{
    QUrl link(serverAddress() + QStringLiteral("/account"), QUrl::StrictMode);
    // An address without a scheme, such as "localhost/account", still parses as a relative one, so
    // the scheme is checked as well.
    if (!link.isValid() || link.scheme().isEmpty())
        return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app"), AppConfig::serverAppTag());
    query.addQueryItem(QStringLiteral("return"), scheme() + QStringLiteral("://signed-in"));
    query.addQueryItem(QStringLiteral("state"), VarnokPemberLink::newSignInState());
    link.setQuery(query);
    return link;
}

void signIn()
{
    const std::optional<QUrl> link = signInLink();
    if (link && openLink)
        openLink(*link);
}

std::optional<QString> token() { return items().string(tokenItem); }
std::optional<QString> email() { return items().string(emailItem); }
std::optional<QString> source() { return items().string(sourceItem); }
bool isSignedIn() { return token().has_value(); }
bool isFromBar() { return source() == fromBarSource; }

// A stored "1700000000.5" becomes 1700000000500 ms. A missing item and one that is not a plain
// number both give none, which needsRenewal() takes as due for a bar sign-in.
std::optional<QDateTime> expires()
{
    const std::optional<QString> stored = items().string(expiresItem);
    const std::optional<double> seconds = stored ? expirySeconds(*stored) : std::nullopt;
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
}

bool handle(const QUrl& link)
{
    if (link.scheme() != scheme() || link.host() != QLatin1String("signed-in"))
        return false;
    // Comes after the scheme and host check because accepts() uses up the state: a link meant for
    // something else must not spend it. A link that fails further down, for want of a token, has
    // spent its state and needs a new sign-in.
    if (!VarnokPemberLink::accepts(link))
        return false;
    const QList<std::pair<QString, QString>> query = QUrlQuery(link).queryItems(QUrl::FullyDecoded);
    if (query.isEmpty())
        return false;
    // When a name occurs twice the first value wins, as accepts() does for "state".
    const auto first = [&](const char* name) -> std::optional<QString> {
        for (const auto& [key, value] : query)
            if (key == QLatin1String(name))
                return value;
        return std::nullopt;
    };
    const std::optional<QString> received = first("token");
    if (!received || received->isEmpty())
        return false;
    items().set(tokenItem, *received);
    items().set(emailItem, first("email").value_or(QString()));
    // A browser sign-in replaces a menu-bar one completely.
    items().remove(sourceItem);
    // A left-over expiry would otherwise be reported by expires() for a token it does not belong
    // to.
    items().remove(expiresItem);
    qCInfo(lcAccount) << "signed in through the browser";
    announce();
    return true;
}

// Copies the current token into the header, so a request built before forget() still carries it
// afterwards.
std::optional<QNetworkRequest> request(const QString& action)
{
    const std::optional<QString> stored = token();
    if (!stored)
        return std::nullopt;
    const QUrl address(serverAddress() + QStringLiteral("/api/account?action=") + action, QUrl::StrictMode);
    if (!address.isValid() || address.scheme().isEmpty())
        return std::nullopt;
    QNetworkRequest request(address);
    request.setTransferTimeout(60000);
    request.setRawHeader("Authorization", "Bearer " + stored->toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return request;
}

void signOut(std::function<void()> done)
{
    // First, so no renewal signs the person in again while the rest runs.
    VarnokPemberSSO::signedOutOfThisApp();
    const auto finish = [done] {
        forget();
        if (done)
            done();
    };
    // Built before anything is forgotten, since it needs the token. Without a token or a pool
    // there is no logout to send, and finish runs at once on the calling thread.
    const std::optional<QNetworkRequest> logout = request(QStringLiteral("logout"));
    if (!logout || !VarnokPemberSSO::pool) {
        finish();
        return;
    }
    VarnokPemberSSO::pool->start([logout = *logout, finish] {
        Web::Sending sending;
        sending.method = "POST";
        sending.body = "{}";
        sending.timeoutMs = 60000;
        // The service's answer does not matter: the sign-in ends here either way.
        const auto answer = Web::send(logout, sending);
        qCInfo(lcAccount) << "logout sent; answered:" << (answer ? answer->status : 0);
        // The pool thread hands the forgetting back, because it changes the session and announces
        // it.
        onMainThread(finish);
    });
}

void forget()
{
    for (const QString& item : {tokenItem, emailItem, sourceItem, expiresItem})
        items().remove(item);
    onMainThread([] { VarnokPemberLink::signedOut(); });
    announce();
}

// Fixed notation keeps exponents out of the stored text: 1700000000 is written as "1700000000.0"
// and 1700000000.5 as "1700000000.5".
QString expiryText(double secondsSince1970)
{
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof digits, secondsSince1970, std::chars_format::fixed);
    QString text = QString::fromLatin1(digits, int(written.ptr - digits));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<double> expirySeconds(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // The two encodings agree just for plain ASCII, so text with other characters is refused here
    // and not read with substitutes in it.
    if (bytes.isEmpty() || text.toLatin1() != text.toUtf8())
        return std::nullopt;
    double value = 0;
    const auto read = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // The number must take up the whole text, so "12.5s" and " 12.5" give none. from_chars also
    // reads "inf" and "nan", hence the check for a finite value.
    if (read.ec != std::errc() || read.ptr != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void keepFromBar(const VarnokPemberSSO::Grant& grant)
{
    items().set(tokenItem, grant.token);
    items().set(emailItem, grant.email);
    // From here on isFromBar() is true, which opens this sign-in to renewal and lets single
    // sign-on forget it.
    items().set(sourceItem, fromBarSource);
    items().set(expiresItem, expiryText(double(grant.expires.toMSecsSinceEpoch()) / 1000.0));
    if (!grant.email.isEmpty())
        VarnokPemberLink::signedIn(grant.email);
    qCInfo(lcAccount) << "signed in through the menu-bar app (source pember)";
    announce();
}

VarnokPemberSSO::Hooks barHooks(std::function<void()> kept)
{
    VarnokPemberSSO::Hooks hooks;
    hooks.token = [] { return token(); };
    hooks.fromBar = [] { return isFromBar(); };
    hooks.expires = [] { return expires(); };
    // The reply's "me" object is not used here. kept runs after the items are stored, so it can
    // already read the new sign-in.
    hooks.keep = [kept](const VarnokPemberSSO::Grant& grant, const std::optional<nlohmann::json>&) {
        keepFromBar(grant);
        if (kept)
            kept();
    };
    hooks.forget = [] { forget(); };
    return hooks;
}

} // namespace VarnokAccount
