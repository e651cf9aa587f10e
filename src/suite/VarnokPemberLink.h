#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// What the program tells the maker's menu-bar app (its status and the signed-in
// address, in the maker's shared domain), the one-use states of the browser
// sign-in, and the manners of the links it hands over.
namespace VarnokPemberLink {

// This program's tag toward the menu-bar app: the suffix of its keys and the
// payload of its notices.
inline const QString appID = QStringLiteral("tresk");
inline const QString statusKey = QStringLiteral("status.tresk");
inline const QString accountKey = QStringLiteral("account.tresk");
inline const QString statusChanged = QStringLiteral("com.varnok.status.changed");

enum class State { idle, working, syncing, watching, recording, attention };
QString rawValue(State state);

// Stores the status under "status.tresk" and posts statusChanged (posted even
// when the shared domain is missing). Progress is kept within 0…1.
void report(State state, const std::optional<QString>& text = std::nullopt, const std::optional<double>& progress = std::nullopt);
// Publishes the signed-in address, lower-cased; signedOut() removes it.
void signedIn(const QString& email);
void signedOut();

// A link asks to stay in the background when its query holds an item "quiet"
// whose value is exactly "1" ("true" and the like do not count).
bool isQuiet(const QUrl& link);

// A fresh one-use state for the browser sign-in: 24 random bytes in base64url
// without padding (32 characters), recorded as issued now.
QString newSignInState();
// True when the link's first "state" was issued less than 600 s ago and not
// used before; the state is used up either way.
bool accepts(const QUrl& link);
inline constexpr qint64 stateLifeSeconds = 600;

} // namespace VarnokPemberLink
