/*
 * Drives token refresh, sign-in answers and web requests against the fixture's local server. A
 * test usually stores tokens in the Keychain with a chosen expiry, sets how the server is to
 * answer, makes the call through failureOf, and then checks the error, the stored tokens and how
 * many requests were made. The fixture's counters and answer settings keep their values between
 * calls within a test, so a test with several steps resets what it wants to count afresh.
 */
#include "CloudFixture.h"
#include "cloud/CloudError.h"
#include "cloud/SignIn.h"
#include "cloud/TokenClient.h"
#include "cloud/Web.h"

namespace {

using Requests = CloudFixture;

RemoteAccount accountOf(CloudProvider provider)
{
    return {RemoteAccount::idFor(provider, QStringLiteral("user")), provider, QStringLiteral("someone@example.com")};
}

// Runs `work` off the window's thread while the server answers, and gives
// the error it threw, if any.
std::optional<CloudError> failureOf(const std::function<void()>& work)
{
    // The catch has to sit inside the lambda, because an exception thrown on another thread can't
    // be caught around whileServing. The error is copied out here and read once the serving is
    // over; an empty result means the work threw no CloudError.
    std::optional<CloudError> failure;
    LoopbackHttpServer::whileServing([&] {
        try {
            work();
        } catch (const CloudError& error) {
            failure = error;
        }
    });
    return failure;
}

// Gives a builder, not a request, so the client can ask for a new request at each attempt; `built`
// counts those attempts. The builder holds the server by reference and `built` by pointer, so both
// must outlive it.
TokenClient::Builder apiCall(const LoopbackHttpServer& server, CloudProvider provider, int* built = nullptr)
{
    return [&server, provider, built] {
        if (built)
            ++*built;
        return TokenClient::Request {QNetworkRequest(QUrl(server.address() + QLatin1Char('/') + provider.rawValue() + QStringLiteral("/api/files")))};
    };
}

TEST_F(Requests, RefreshesEitherSideOfAMinute)
{
    for (const CloudProvider& provider : CloudProvider::allCases()) {
        // The two values sit on either side of the 60 second limit: with 59 seconds left the token
        // is refreshed before the call, with 61 it is used as it is.
        for (const int left : {59, 61}) {
            const RemoteAccount account = accountOf(provider);
            tokenCalls = 0;
            // The stored token has to be accepted by the server in the 61 second case, since a 401
            // would cause a refresh too and tokenCalls would be 1 instead of 0.
            currentAccess = QStringLiteral("stored");
            Keychain::save({QStringLiteral("stored"), QStringLiteral("refresh-1"), QDateTime::currentDateTimeUtc().addSecs(left)}, account.id);
            TokenClient client(account);
            QByteArray body;
            EXPECT_FALSE(failureOf([&] { body = client.send(apiCall(server, provider)); }));
            EXPECT_EQ(body, apiBody);
            EXPECT_EQ(tokenCalls, left == 59 ? 1 : 0) << provider.rawValue().toStdString() << left;
            if (left == 59) {
                const Tokens stored = *Keychain::load(account.id);
                EXPECT_EQ(stored.access, QStringLiteral("fresh-1"));
                // A provider that sends no new refresh token keeps the old one.
                EXPECT_EQ(stored.refresh, provider.kind() == CloudProvider::microsoft ? QStringLiteral("microsoft-rotated") : QStringLiteral("refresh-1"));
                EXPECT_EQ(lastTokenForm.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
                EXPECT_EQ(lastTokenForm.queryItemValue(QStringLiteral("client_id")), provider.clientID());
                // Google's form carries a client_secret; for every other provider the field must
                // be absent, not just empty.
                EXPECT_EQ(lastTokenForm.hasQueryItem(QStringLiteral("client_secret")), provider.kind() == CloudProvider::google);
            }
        }
    }
}

TEST_F(Requests, One401CostsOneRefreshAndOneFreshRetry)
{
    const RemoteAccount account = accountOf(CloudProvider::dropbox);
    // With an hour left the expiry gives no reason to refresh, so the server's 401 is the only
    // thing that can start one.
    Keychain::save({QStringLiteral("revoked-by-server"), QStringLiteral("r"), QDateTime::currentDateTimeUtc().addSecs(3600)}, account.id);
    TokenClient client(account);
    int built = 0;
    EXPECT_FALSE(failureOf([&] { client.send(apiCall(server, CloudProvider::dropbox, &built)); }));
    // One build for the refused attempt and one for the retry, which needs a request carrying the
    // new token.
    EXPECT_EQ(built, 2);
    EXPECT_EQ(tokenCalls, 1);

    // A second 401 fails; never a loop.
    apiStatus = 401;
    // `built` starts again from 0 but tokenCalls runs on from 1. The 2 expected below therefore
    // means that this send also made just one refresh before it gave up.
    server.requests.clear();
    built = 0;
    const auto failure = failureOf([&] { client.send(apiCall(server, CloudProvider::dropbox, &built)); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, QStringLiteral("Dropbox signed this Mac out. Sign in again."));
    EXPECT_EQ(failure->status, 401);
    EXPECT_EQ(built, 2);
    EXPECT_EQ(tokenCalls, 2);
}

TEST_F(Requests, SentencesByStatus)
{
    const std::vector<std::pair<int, QString>> cases {
        {401, QStringLiteral("OneDrive signed this Mac out. Sign in again.")},
        {403, QStringLiteral("OneDrive didn't allow that. Check you can change this folder in OneDrive.")},
        {404, QStringLiteral("OneDrive couldn't find it. It may have been moved or removed there.")},
        {429, QStringLiteral("OneDrive is busy. Try again in a minute.")},
        {500, QStringLiteral("OneDrive had a problem of its own. Try again in a minute.")},
        {503, QStringLiteral("OneDrive had a problem of its own. Try again in a minute.")},
        {400, QStringLiteral("OneDrive turned that down. Try again in a minute.")},
        {409, QStringLiteral("OneDrive turned that down. Try again in a minute.")},
    };
    const RemoteAccount account = accountOf(CloudProvider::microsoft);
    Keychain::save({QStringLiteral("first-access"), QStringLiteral("r"), QDateTime::currentDateTimeUtc().addSecs(3600)}, account.id);
    TokenClient client(account);
    for (const auto& [status, sentence] : cases) {
        // Each sentence is checked twice: straight from the status here, and below as the error of
        // a real call, which must also keep the status.
        EXPECT_EQ(CloudError::plain(status, QStringLiteral("OneDrive")), sentence);
        // A 401 doesn't fail at once but leads to a refresh and a retry, which the test above
        // covers.
        if (status == 401)
            continue;
        apiStatus = status;
        const auto failure = failureOf([&] { client.send(apiCall(server, CloudProvider::microsoft)); });
        ASSERT_TRUE(failure) << status;
        EXPECT_EQ(failure->description, sentence);
        EXPECT_EQ(failure->status, status);
    }
    apiStatus = 200;
    // This is valid JSON but an array, so the call succeeds with status 200 and json() must still
    // refuse the body.
    apiBody = "[1,2]";
    const auto unexpected = failureOf([&] { client.json(apiCall(server, CloudProvider::microsoft)); });
    ASSERT_TRUE(unexpected);
    EXPECT_EQ(unexpected->description, QStringLiteral("OneDrive sent something unexpected."));
}

TEST_F(Requests, FormsEncodePlusAndSpace)
{
    // A bare plus would be read back as a space by a form decoder, so it must become %2B, and the
    // space itself %20. The "é" goes out as its two UTF-8 bytes, %C3%A9. A null value still writes
    // its name and the equals sign: "x%20y=".
    EXPECT_EQ(Web::form({{QStringLiteral("code"), QStringLiteral("a+b c/d=&é")}, {QStringLiteral("x y"), QString()}}),
              QByteArray("code=a%2Bb%20c%2Fd%3D%26%C3%A9&x%20y="));
    EXPECT_EQ(Web::form({}), QByteArray());
}

TEST_F(Requests, TokenAnswers)
{
    struct Case {
        const char* what;
        Refusal refusal;
        // Three states: empty leaves the server's usual lifetime of 14400 seconds, a JSON null
        // stands for an answer without expires_in, and any other value is sent as given.
        std::optional<nlohmann::json> lifetime;
        QString failure; // empty: tokens come back
        int status;
        double seconds; // the lifetime given when they do
    };
    // Lifetimes are brought into a usable range: -50 becomes 0, 1e300 becomes 365 days, and an
    // absent or textual one comes to 3600. Among the failures, a refusal in the provider's own
    // words keeps its HTTP status, while an answer that is no token answer at all (a web page, a
    // cut connection, a huge body) counts as not reached, with status 0.
    const std::vector<Case> cases {
        {"documented answer", Refusal::none, std::nullopt, {}, 0, 14400},
        {"no expires_in", Refusal::none, nlohmann::json(), {}, 0, 3600},
        {"expires_in as text", Refusal::none, "3600", {}, 0, 3600},
        {"negative lifetime", Refusal::none, -50, {}, 0, 0},
        {"absurd lifetime", Refusal::none, 1e300, {}, 0, 365.0 * 24 * 3600},
        {"error only", Refusal::invalidClient, std::nullopt, QStringLiteral("Dropbox didn't sign in: invalid_client"), 401, 0},
        {"error with description", Refusal::invalidGrant, std::nullopt,
         QStringLiteral("Dropbox didn't sign in: Token has been expired or revoked."), 400, 0},
        {"a web page", Refusal::htmlPage, std::nullopt, QStringLiteral("Couldn't reach Dropbox."), 0, 0},
        {"no access token", Refusal::noAccessToken, std::nullopt, QStringLiteral("Dropbox didn't sign in: status 200"), 200, 0},
        {"cut connection", Refusal::cut, std::nullopt, QStringLiteral("Couldn't reach Dropbox."), 0, 0},
        {"a body of many MB", Refusal::huge, std::nullopt, QStringLiteral("Couldn't reach Dropbox."), 0, 0},
    };
    for (const Case& c : cases) {
        refusal = c.refusal;
        lifetime = c.lifetime;
        std::optional<Tokens> tokens;
        // Taken before the call, since the expiry is an absolute time reckoned from the moment of
        // the answer. The 5 second tolerance below covers the time the call takes.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const auto failure = failureOf([&] {
            tokens = SignIn::tokens(CloudProvider::dropbox, {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
                                    QStringLiteral("kept"));
        });
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(tokens) << c.what;
            // The server's answer brings no refresh token here, so the one passed in as "kept"
            // must come back.
            EXPECT_EQ(tokens->refresh, QStringLiteral("kept")) << c.what;
            EXPECT_NEAR(double(before.msecsTo(tokens->expires)) / 1000.0, c.seconds, 5.0) << c.what;
        } else {
            ASSERT_TRUE(failure) << c.what;
            EXPECT_EQ(failure->description, c.failure) << c.what;
            EXPECT_EQ(failure->status, c.status) << c.what;
        }
    }
}

TEST_F(Requests, ARefusedRefreshSignsOutButKeepsTheAccount)
{
    const RemoteAccount account = accountOf(CloudProvider::google);
    // Ten seconds left is under the one minute limit, so each send below has to try a refresh
    // first.
    RemoteAccounts::add(account, {QStringLiteral("old"), QStringLiteral("r"), QDateTime::currentDateTimeUtc().addSecs(10)});
    TokenClient client(account);
    for (const Refusal refused : {Refusal::invalidGrant, Refusal::unauthorised}) {
        refusal = refused;
        const auto failure = failureOf([&] { client.send(apiCall(server, CloudProvider::google)); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description, QStringLiteral("Signed out of Google Drive. Sign in again."));
        EXPECT_EQ(RemoteAccounts::all(), std::vector {account});
        // A refused refresh must leave the stored tokens alone. The second pass of the loop relies
        // on it too: it needs the same expiring token to reach the refresh again.
        EXPECT_EQ(Keychain::load(account.id)->access, QStringLiteral("old"));
    }
    // Without a refresh token an expiring token is signed out at once.
    Keychain::save({QStringLiteral("old"), std::nullopt, QDateTime::currentDateTimeUtc().addSecs(10)}, account.id);
    tokenCalls = 0;
    server.requests.clear();
    const auto failure = failureOf([&] { client.send(apiCall(server, CloudProvider::google)); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description, QStringLiteral("Signed out of Google Drive. Sign in again."));
    // Neither the token address nor the API is asked: with nothing to refresh with, the client
    // gives up before any request.
    EXPECT_TRUE(server.requests.empty());
}

TEST_F(Requests, TwoThreadsRefreshOnce)
{
    const RemoteAccount account = accountOf(CloudProvider::microsoft);
    Keychain::save({QStringLiteral("stale"), QStringLiteral("r"), QDateTime::currentDateTimeUtc().addSecs(5)}, account.id);
    TokenClient client(account);
    std::atomic<int> done = 0;
    const auto call = [&] {
        client.send(apiCall(server, CloudProvider::microsoft));
        ++done;
    };
    // The three calls share one client and a token with 5 seconds left, so each finds a refresh
    // due. The first to refresh must leave its result for the others; if each made its own,
    // tokenCalls would be 3.
    LoopbackHttpServer::whileServing(std::vector<std::function<void()>> {call, call, call});
    EXPECT_EQ(done, 3);
    EXPECT_EQ(tokenCalls, 1);
}

TEST_F(Requests, NoTokenToAForeignHost)
{
    LoopbackHttpServer foreign;
    foreign.onRequest = [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response {200, "{}"}; };
    const RemoteAccount account = accountOf(CloudProvider::google);
    Keychain::save({QStringLiteral("first-access"), QStringLiteral("r"), QDateTime::currentDateTimeUtc().addSecs(3600)}, account.id);
    TokenClient client(account);

    // Straight to another host.
    EXPECT_FALSE(failureOf([&] {
        // The call to the other host isn't refused; it goes out, only without the authorization
        // header.
        client.send([&] { return TokenClient::Request {QNetworkRequest(QUrl(foreign.address() + QStringLiteral("/steal")))}; });
    }));
    ASSERT_EQ(foreign.requests.size(), 1u);
    EXPECT_FALSE(foreign.requests[0].headers.contains("authorization"));

    // Through a redirect of the provider's own address.
    const auto providerAnswer = server.onRequest;
    // Wraps the fixture's handler, which was copied first because this assignment replaces it.
    // Only paths ending in "/moved" are redirected. The new handler refers to locals of this test,
    // so the server must not be called through it after the test ends.
    server.onRequest = [&](const LoopbackHttpServer::Request& request) {
        if (request.path.endsWith("/moved"))
            return LoopbackHttpServer::Response {302, {}, "text/plain", {{"Location", foreign.address().toUtf8() + "/landed"}}};
        return providerAnswer(request);
    };
    EXPECT_FALSE(failureOf([&] {
        client.send([&] { return TokenClient::Request {QNetworkRequest(QUrl(server.address() + QStringLiteral("/google/api/moved")))}; });
    }));
    ASSERT_EQ(foreign.requests.size(), 2u);
    EXPECT_EQ(foreign.requests[1].path, QByteArray("/landed"));
    EXPECT_FALSE(foreign.requests[1].headers.contains("authorization"));
    // The provider's own address did get the token, which shows that it was dropped at the
    // redirect and not left out from the start.
    EXPECT_EQ(server.requests.back().headers.value("authorization"), QByteArray("Bearer first-access"));

    // Plain http to a host that is not this machine never gets it either.
    settings.setString(QStringLiteral("config.googleAPIURL"), QStringLiteral("http://drive.example.com"));
    // The configured API address now names this very host, so plain http is the only reason left
    // to refuse.
    EXPECT_FALSE(CloudProvider(CloudProvider::google).mayCarryToken(QUrl(QStringLiteral("http://drive.example.com/files"))));
    // The same address is accepted for Google and refused for Dropbox: the hosts that may get a
    // token are decided per provider.
    EXPECT_TRUE(CloudProvider(CloudProvider::google).mayCarryToken(QUrl(QStringLiteral("https://lh3.googleusercontent.com/x"))));
    EXPECT_FALSE(CloudProvider(CloudProvider::dropbox).mayCarryToken(QUrl(QStringLiteral("https://lh3.googleusercontent.com/x"))));
}

TEST_F(Requests, NeverOnTheWindowsThread)
{
    // Called directly, without whileServing, so it runs on the test's main thread. Web::send must
    // then give nothing and send nothing, instead of blocking.
    EXPECT_EQ(Web::send(QNetworkRequest(QUrl(server.address()))), std::nullopt);
    EXPECT_TRUE(server.requests.empty());
}

} // namespace
