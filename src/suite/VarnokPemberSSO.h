#pragma once

#include "platform/LocalSocketAsk.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

class Defaults;
class QThreadPool;

// Single sign-on through the maker's menu-bar app: asks it for a token over its
// Unix-domain socket (after making sure the listener really is that app),
// renews a token that came from it before it runs out, forgets it when the
// app signs out or refuses, and respects the person's choice to keep this
// program out of it. Knows nothing of how the session is stored: it works
// through the hooks the account session gives it. Main thread only, apart from
// the socket exchange, which waits on the account pool.
namespace VarnokPemberSSO {

struct Grant {
    QString token;
    QDateTime expires;
    QString email; // may be empty
    std::optional<QString> name;
    bool operator==(const Grant&) const = default;
};

// Whom the menu-bar app is signed in as.
struct BarAccount {
    QString email; // holds an "@"
    std::optional<QString> name; // never empty when present
    bool silent = false;
    QString shown() const { return name && !name->isEmpty() ? *name : email; }
    bool operator==(const BarAccount&) const = default;
};

// A grant, or the reason there is none ("noBar", "notBar", "notReady", or
// the menu-bar app's own "error").
struct Outcome {
    std::optional<Grant> grant;
    QString reason;
    static Outcome signedIn(Grant grant) { return {std::move(grant), {}}; }
    static Outcome fallback(QString reason) { return {std::nullopt, std::move(reason)}; }
    bool isSignedIn() const { return grant.has_value(); }
    bool operator==(const Outcome&) const = default;
};

struct Hooks {
    std::function<std::optional<QString>()> token;
    std::function<bool()> fromBar;
    std::function<std::optional<QDateTime>()> expires;
    std::function<void(const Grant&, const std::optional<nlohmann::json>& me)> keep;
    std::function<void()> forget;
};

using Reply = std::optional<nlohmann::json>;
using Ask = std::function<void(const nlohmann::json& request, std::function<void(Reply)> done)>;

inline const QString barBundleID = QStringLiteral("com.varnok.pember");
inline const QString signedOutNote = QStringLiteral("com.varnok.pember.signedOut");
inline const QString barSignedInNote = QStringLiteral("com.varnok.pember.signedIn");
inline constexpr qint64 renewBefore = 7200;     // seconds
inline constexpr qint64 renewEvery = 1800;      // seconds
inline constexpr qint64 unstatedLife = 72000;   // seconds, when the reply has no expiry

// Empty: defaultSocketPath(), $XDG_DATA_HOME/Varnok Pember/sso.sock.
extern QString socketPath;
// How a request reaches the menu-bar app; askSocket on socketPath unless replaced.
extern Ask ask;
// Whether the listener is the menu-bar app; its signed manifest unless replaced.
extern std::function<bool(const LocalSocketAsk::Peer&)> isBar;
// Where the opt-out lives; none: the program's own domain.
extern Defaults* defaults;
// Where socket exchanges wait; the app hands in its account pool.
extern QThreadPool* pool;
extern int timeoutMs;

QString defaultSocketPath();

void start(const QString& app, Hooks hooks, bool listen);
bool isStarted();
QString app();
// Forgets the hooks, the triggers and the refusal time (tests).
void stop();

bool needsRenewal(const QDateTime& now);
// Done gets none when nothing was asked.
void renewIfNeeded(const QDateTime& now, std::function<void(std::optional<Outcome>)> done = {});
void requestToken(bool interactive, std::function<void(Outcome)> done);
void continueWithBar(std::function<void(Outcome)> done);
void barAccount(std::function<void(std::optional<BarAccount>)> done);
void barSignedOut();
bool refused();
// Runs a renewal as the computer's wake does (the wake watch calls it).
void woke();

// The outcome a token reply gives, the grant expiring `unstatedLife` after
// `answeredAt` when the reply states no expiry.
Outcome outcomeOf(const Reply& reply, const QDateTime& answeredAt);
std::optional<BarAccount> accountOf(const Reply& reply);
bool isValidToken(const QString& token);

void signedOutOfThisApp();
QString optOutKey(const QString& app);
bool isOptedOut();
void setOptedOut(bool optedOut);

// Sends one request over the socket at `path` on the account pool; done runs
// on the main thread. A reply that is not a JSON object reads as notReady.
void askSocket(const nlohmann::json& request, const QString& path, std::function<void(Reply)> done);

} // namespace VarnokPemberSSO
