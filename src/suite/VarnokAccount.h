#pragma once

#include "core/KeychainItems.h"
#include "suite/VarnokPemberSSO.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// The person's sign-in to the maker's account: a bearer token and the address
// it belongs to, kept as keyring items ("token", "email", and for a sign-in
// that came from the menu-bar app "source" and "expires"). A sign-in comes
// back from the browser as a "signed-in" link of the program's scheme, or
// from the menu-bar app through the single sign-on hooks built here.
namespace VarnokAccount {

// Announces every change of the stored items, on the main thread.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};
Notifier& notifier();

inline const QString service = QStringLiteral("com.varnok.tresk.account");
inline const QString fromBarSource = QStringLiteral("pember");
KeychainItems items();

QString scheme(); // "varnok-tresk"
// The maker's web site; empty: the configured one.
extern QString server;
QString serverAddress();
// How a link is opened in the browser; the app hands in the desktop's way.
extern std::function<void(const QUrl&)> openLink;

// The account page with the query items "app", "return" and a fresh one-use
// "state", in that order; none when the address does not parse.
std::optional<QUrl> signInLink();
void signIn();

std::optional<QString> token();
std::optional<QString> email();
std::optional<QString> source();
bool isSignedIn();
bool isFromBar();
std::optional<QDateTime> expires();

// Takes the browser's "signed-in" return link; true when a token was stored.
bool handle(const QUrl& link);
// An authorised POST to the account service; none without a token.
std::optional<QNetworkRequest> request(const QString& action);
// Opts out of single sign-on first, tells the service (its answer does not
// matter), then forgets; done runs on the main thread once forgotten.
void signOut(std::function<void()> done = {});
void forget();
void keepFromBar(const VarnokPemberSSO::Grant& grant);
VarnokPemberSSO::Hooks barHooks(std::function<void()> kept = {});

// The expiry as stored: the shortest decimal that reads back to the same
// double, a whole number with ".0"; and back (none unless exactly a number).
QString expiryText(double secondsSince1970);
std::optional<double> expirySeconds(const QString& text);

} // namespace VarnokAccount
