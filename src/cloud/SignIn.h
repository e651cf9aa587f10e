#pragma once

#include "cloud/CloudError.h"
#include "cloud/CloudProvider.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/Tokens.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QThreadPool;

// Linking an account in the person's own browser (the authorisation-code
// flow with PKCE and a loopback redirect), and the token endpoint of each
// provider: exchanging a sign-in's code for tokens, and a refresh token for a
// fresh access token. The network calls block their thread.
namespace SignIn {

// One sign-in's authorisation address and the two secrets that belong to it.
struct Request {
    QUrl url;
    QString verifier; // 48 characters, never leaves this machine until the exchange
    QString state;    // 16 characters; a code counts only together with it
};

// The characters of verifiers and states: the unreserved ones of a URI.
inline constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
inline constexpr int alphabetSize = sizeof(alphabet) - 1;

// `length` characters, each drawn uniformly from the alphabet with the
// system's secure random source.
QString randomWord(int length);
// "http://localhost:<sign-in port>/callback", the address every provider has
// on file for the program.
QString redirect();
// The S256 challenge of a verifier: its SHA-256 in base64url, unpadded.
QString challenge(const QString& verifier);
// A fresh verifier and state, and the provider's authorisation address with
// the query in the order providers document it.
Request request(const CloudProvider& provider);

// Trades the browser's code for tokens. Throws CloudError.
Tokens exchange(const CloudProvider& provider, const QString& code, const QString& verifier);
// Asks the provider whose tokens these are. Throws the unidentified error when
// it will not say, or names no account key.
RemoteAccount identify(const CloudProvider& provider, const Tokens& tokens);

using Result = std::variant<RemoteAccount, CloudError>;
using Done = std::function<void(const Result& result)>;
using Open = std::function<void(const QUrl& url)>;

// Links an account: opens the sign-in port, hands the authorisation address
// to `open`, and once the browser comes back trades the code for tokens,
// asks who the account is and stores both, on `work`. `done` runs exactly
// once, on the calling (window's) thread: at once with the port error when
// the port cannot be opened (and `open` is never called), otherwise later. A
// sign-in still running from before ends first, as cancelled.
void begin(const CloudProvider& provider, const Open& open, Done done, QThreadPool& work);
// Opens a sign-in address in the person's browser: https only, or plain http
// to this machine.
bool openInBrowser(const QUrl& url);

using Fields = std::vector<std::pair<QString, QString>>;

// One token request. Throws CloudError: unreachable when no JSON object came
// back (no answer, a web page, cut off, too long), a refusal with the
// provider's own words otherwise. A reply without a new refresh token keeps
// `keeping`.
Tokens tokens(const CloudProvider& provider, const Fields& fields, const std::optional<QString>& keeping);
Tokens refresh(const CloudProvider& provider, const QString& refreshToken);

// Whether a refusal means the refresh token is no longer good (revoked,
// expired, or the token endpoint turning the client away with 401).
bool isRevoked(const struct CloudError& error);

} // namespace SignIn
