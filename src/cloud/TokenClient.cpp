/*
 * Sends a linked account's requests with a bearer token read from the keyring before each attempt.
 * send() builds the request, gets a token under the lock, sends through Web without the lock, and
 * on a first 401 goes round once more with a forced refresh. Failures leave as CloudError, with a
 * missing or revoked sign-in reported as signed out. json() adds only the parsing of the body.
 */
#include "cloud/TokenClient.h"

#include "cloud/CloudError.h"
#include "cloud/SignIn.h"
#include "cloud/Web.h"
#include "core/Clock.h"
#include "core/StoredJson.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTokens, "com.varnok.tresk.cloud.tokens")

TokenClient::TokenClient(RemoteAccount account)
    : account_(std::move(account))
{
}

QString TokenClient::token(bool forceRefresh)
{
    const QString name = account_.name();
    const auto stored = Keychain::load(account_.id);
    if (!stored)
        throw CloudError::signedOut(name);
    // With 45 seconds left the token is refreshed; with exactly 60 it is still used.
    const bool due = forceRefresh || stored->expires < Clock::shared().now().addSecs(60);
    if (!due)
        return stored->access;
    if (!stored->refresh || stored->refresh->isEmpty())
        throw CloudError::signedOut(name);
    try {
        const Tokens fresh = SignIn::refresh(account_.provider, *stored->refresh);
        // Saved while send() still holds the lock, so a thread waiting there loads the new tokens
        // instead of refreshing the expiring ones again.
        Keychain::save(fresh, account_.id);
        return fresh.access;
    } catch (const CloudError& error) {
        // A refresh token the provider no longer takes can only be replaced by
        // signing in again; the account stays linked.
        if (SignIn::isRevoked(error)) {
            qCInfo(lcTokens) << "the refresh of" << account_.id << "was refused:" << error.code << error.status;
            throw CloudError::signedOut(name);
        }
        throw;
    }
}

QByteArray TokenClient::send(const Builder& build)
{
    const QString name = account_.name();
    bool forceRefresh = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Request made = build();
        QString access;
        {
            std::lock_guard guard(lock_);
            access = token(forceRefresh);
        }
        // For an address that is not the provider's the request still goes out, but without any
        // Authorization header the builder may have set.
        if (account_.provider.mayCarryToken(made.request.url())) {
            made.request.setRawHeader("Authorization", "Bearer " + access.toUtf8());
        } else {
            qCWarning(lcTokens) << "no token sent to" << made.request.url().host() << ": not an address of" << name;
            made.request.setRawHeader("Authorization", {});
        }
        Web::Sending sending;
        sending.method = made.method;
        sending.body = made.body;
        sending.largest = made.largest;
        sending.timeoutMs = made.timeoutMs;
        const auto answer = Web::send(made.request, sending);
        if (!answer)
            throw CloudError::noAnswer(name);
        // Only the first 401 leads to a refresh; a second one, with the new token, is thrown as an
        // http error.
        if (answer->status == 401 && attempt == 0) {
            forceRefresh = true;
            continue;
        }
        if (answer->status >= 200 && answer->status <= 299)
            return answer->body;
        throw CloudError::http(answer->status, name);
    }
    throw CloudError::http(401, name);
}

nlohmann::json TokenClient::json(const Builder& build)
{
    const auto parsed = StoredJson::parse(send(build));
    if (!parsed || !parsed->is_object())
        throw CloudError::unexpected(account_.name());
    return *parsed;
}
