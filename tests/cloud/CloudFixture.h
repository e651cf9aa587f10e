/*
 * Keeps a test's provider traffic on a loopback server and its settings in memory. SetUp points
 * the providers' addresses at the server, whose requests all pass through answer(): token requests
 * go on to tokenAnswer(), the rest must carry the token in currentAccess. A successful refresh
 * therefore changes what later file calls have to send. Tests steer the replies through the fields
 * at the end and read back what the token endpoint received.
 */
#pragma once

#include "cloud/RemoteAccounts.h"
#include "common/LoopbackHttpServer.h"
#include "core/Defaults.h"

#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>

// A temporary support folder, settings in memory and one loopback server
// standing in for all three providers: "/<provider>/token" speaks the OAuth
// token endpoint as each provider documents it, "/<provider>/api/…" answers
// file calls when they carry the access token it handed out last.
class CloudFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&settings);
        RemoteAccounts::useSupportFolder(support.path());
        for (const CloudProvider& provider : CloudProvider::allCases()) {
            const QString raw = provider.rawValue();
            const QString base = server.address() + QLatin1Char('/') + raw;
            settings.setString(QStringLiteral("config.") + raw + QStringLiteral("TokenURL"), base + QStringLiteral("/token"));
            // Only the token URL holds the provider's name. File calls start from the bare
            // address, so their paths arrive just as the client builds them.
            settings.setString(QStringLiteral("config.") + raw + QStringLiteral("APIURL"), server.address());
            settings.setString(QStringLiteral("config.") + raw + QStringLiteral("ContentURL"), server.address());
        }
        settings.setString(QStringLiteral("config.googleClientID"), QStringLiteral("google-client"));
        settings.setString(QStringLiteral("config.microsoftClientID"), QStringLiteral("microsoft-client"));
        settings.setString(QStringLiteral("config.dropboxAppKey"), QStringLiteral("dropbox-key"));
        server.onRequest = [this](const LoopbackHttpServer::Request& request) { return answer(request); };
    }
    void TearDown() override
    {
        // The fixture's settings are a member, so they must stop being the standard ones before
        // the fixture is destroyed.
        RemoteAccounts::setServiceOverride({});
        Defaults::replaceStandard(nullptr);
    }

    // What the token endpoint does with the next refresh.
    enum class Refusal { none, invalidGrant, invalidClient, unauthorised, htmlPage, noAccessToken, cut, huge };

    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request)
    {
        // Held through tokenAnswer() as well, so counting a refresh and changing the current token
        // are one step for other requests.
        std::lock_guard lock(mutex);
        // The leading slash makes the first part empty: "/google/token" splits into "", "google"
        // and "token". value() gives an empty array for a part that isn't there, so short paths
        // need no check.
        const QList<QByteArray> parts = request.path.split('/');
        const QByteArray provider = parts.value(1);
        if (parts.value(2) == "token")
            return tokenAnswer(provider, request);
        if (request.headers.value("authorization") != "Bearer " + currentAccess.toUtf8())
            return {401, R"({"error":{"code":"InvalidAuthenticationToken"}})"};
        return {apiStatus, apiBody};
    }

    LoopbackHttpServer::Response tokenAnswer(const QByteArray& provider, const LoopbackHttpServer::Request& request)
    {
        // Refused calls count too, so the first success after one refusal hands out "fresh-2".
        ++tokenCalls;
        lastTokenForm = QUrlQuery(QString::fromUtf8(request.body));
        switch (refusal) {
        case Refusal::invalidGrant:
            return {400, R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})"};
        case Refusal::invalidClient: return {401, R"({"error":"invalid_client"})"};
        case Refusal::unauthorised: return {401, R"({"error":"unauthorized_client","error_description":"AADSTS700016"})"};
        // Status 200 with no JSON in it: the status alone must not pass for a token.
        case Refusal::htmlPage: return {200, "<html><body>Sign in</body></html>", "text/html"};
        case Refusal::noAccessToken: return {200, R"({"token_type":"Bearer","expires_in":3600})"};
        case Refusal::cut: return {200, R"({"access_token":"never-whole","expires_in":3600,"token_type":"Bearer"})", "application/json", {}, true};
        // Well-formed JSON, so only its size gives a client reason to turn it down.
        case Refusal::huge: return {200, "{\"access_token\":\"" + QByteArray(6'000'000, 'a') + "\"}"};
        case Refusal::none: break;
        }
        // Reached only when nothing was refused; after a refusal the earlier token still opens
        // file calls.
        currentAccess = QStringLiteral("fresh-%1").arg(tokenCalls);
        nlohmann::json body {{"access_token", currentAccess.toStdString()}};
        if (provider == "google") {
            body["expires_in"] = 3599;
            body["token_type"] = "Bearer";
        } else if (provider == "microsoft") {
            body["expires_in"] = 3599;
            body["token_type"] = "Bearer";
            // Only this provider sends a new refresh token. With the others the client has to go
            // on using the one it holds.
            body["refresh_token"] = "microsoft-rotated";
        } else {
            body["expires_in"] = 14400;
            body["token_type"] = "bearer";
        }
        // Without a lifetime the provider's own figure stays. Any other JSON value goes in as it
        // is, so a test can also send a string or a negative number.
        if (lifetime && lifetime->is_null())
            body.erase("expires_in");
        else if (lifetime)
            body["expires_in"] = *lifetime;
        return {200, QByteArray::fromStdString(body.dump())};
    }

    QTemporaryDir support;
    Defaults settings;
    LoopbackHttpServer server;
    std::mutex mutex;
    std::atomic<int> tokenCalls = 0;
    QUrlQuery lastTokenForm;
    QString currentAccess = QStringLiteral("first-access");
    // Nothing sets this back after a request: a refusal lasts until the test changes it.
    Refusal refusal = Refusal::none;
    // A value for "expires_in"; JSON null leaves the key out.
    std::optional<nlohmann::json> lifetime;
    // Used only for calls with the right token; the others get 401 whatever is set here.
    int apiStatus = 200;
    QByteArray apiBody = R"({"ok":true})";
};
