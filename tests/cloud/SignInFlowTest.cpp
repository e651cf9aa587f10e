/*
 * Plays a whole sign-in without a real browser or provider. begin() starts it and keeps the
 * address it wants opened, browse() follows that address to the provider's page and from there
 * back to the app's own listener, and play() answers the authorisation, token and identity calls.
 * The result reaches an Outcome on the window's thread, so tests wait for it while events run.
 * `deny`, `identity` and `challengeSeen` decide what play() answers and are set between these
 * steps. Time comes from a fake clock, so the long waits pass at once.
 */
#include "CloudFixture.h"
#include "LoopbackBrowser.h"
#include "cloud/CloudError.h"
#include "cloud/SignIn.h"
#include "core/Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>

namespace {

// The whole sign-in against one loopback server playing all three
// providers: the authorisation address sends the browser back with a code,
// the token endpoint checks the code and the PKCE verifier, and the identity
// call answers in each provider's own format.
class SignInFlow : public CloudFixture {
public:
    void SetUp() override
    {
        CloudFixture::SetUp();
        Clock::replace(&clock);
        port = LoopbackBrowser::freePort();
        ASSERT_NE(port, 0);
        settings.set(QStringLiteral("config.signInPort"), port);
        // Sends the three providers' sign-in pages to the one loopback server. The provider's name
        // in the path keeps the addresses apart, and play() looks only at the ending.
        for (const CloudProvider& provider : CloudProvider::allCases())
            settings.setString(QStringLiteral("config.") + provider.rawValue() + QStringLiteral("AuthorizeURL"),
                               server.address() + QLatin1Char('/') + provider.rawValue() + QStringLiteral("/authorize"));
        server.onRequest = [this](const LoopbackHttpServer::Request& request) { return play(request); };
    }
    void TearDown() override
    {
        // Work still in the pool may use the clock and the fixture, so it has to finish before
        // either is taken away.
        pool.waitForDone();
        Clock::replace(nullptr);
        CloudFixture::TearDown();
    }

    // How the identity call turns out: a full answer, one without the label or the key, a 401, a
    // 500, or a 200 whose body is a JSON array or a web page instead of an object.
    enum class Identity { ok, noLabel, unauthorised, broken, array, page, noKey };

    LoopbackHttpServer::Response play(const LoopbackHttpServer::Request& request)
    {
        std::lock_guard lock(mutex);
        // The request holds just path and query; a made-up host in front lets QUrl take them
        // apart.
        const QUrl url(QStringLiteral("http://provider") + QString::fromUtf8(request.path));
        const QUrlQuery query(url);
        const QString path = url.path();
        if (path.endsWith(QLatin1String("/authorize"))) {
            // Kept for the token call, which has to bring the verifier that hashes to this value.
            challengeSeen = query.queryItemValue(QStringLiteral("code_challenge"));
            // The code is sent as `the-code%2F1` and compared below as `the-code/1`, so the
            // sign-in has to decode it on arrival and carry it unharmed into the token form. The
            // state goes back as it came.
            const QString back = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)
                + (deny ? QStringLiteral("?error=access_denied&state=") : QStringLiteral("?code=the-code%2F1&state="))
                + query.queryItemValue(QStringLiteral("state"));
            return {302, {}, "text/html", {{"Location", back.toUtf8()}}};
        }
        if (path.endsWith(QLatin1String("/token"))) {
            const QUrlQuery form(QString::fromUtf8(request.body));
            // The check a provider makes under PKCE: the hash of the verifier sent now must equal
            // the challenge from the authorisation step. A test that overwrites `challengeSeen` in
            // between gets the refusal.
            if (form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded) != QLatin1String("the-code/1")
                || SignIn::challenge(form.queryItemValue(QStringLiteral("code_verifier"))) != challengeSeen)
                return {400, R"({"error":"invalid_grant","error_description":"Bad code."})"};
            return {200, R"({"access_token":"signed-in","refresh_token":"r1","expires_in":3600,"token_type":"bearer"})"};
        }
        // Reached by the calls that are neither authorisation nor token; they must carry the
        // access token handed out above.
        if (request.headers.value("authorization") != "Bearer signed-in" || identity == Identity::unauthorised)
            return {401, R"({"error":"invalid_token"})"};
        switch (identity) {
        case Identity::broken: return {500, "oops", "text/plain"};
        case Identity::array: return {200, "[]"};
        case Identity::page: return {200, "<html>Sign in</html>", "text/html"};
        default: break;
        }
        const bool label = identity != Identity::noLabel;
        const bool key = identity != Identity::noKey;
        nlohmann::json body = nlohmann::json::object();
        if (path == QLatin1String("/drive/v3/about")) {
            nlohmann::json user = nlohmann::json::object();
            if (label)
                user["emailAddress"] = "g@example.com";
            if (key)
                user["permissionId"] = "0123";
            body["user"] = user;
        } else if (path == QLatin1String("/v1.0/me")) {
            // `mail` is null, so the label has to come from `userPrincipalName`.
            body["mail"] = nullptr;
            if (label)
                body["userPrincipalName"] = "m@example.com";
            if (key)
                body["id"] = "ms-id";
        } else if (path == QLatin1String("/2/users/get_current_account") && request.method == "POST" && request.body == "null") {
            // Reached only by a POST whose body is the word `null`; a Dropbox identity call in
            // another form falls through to the 404.
            if (label)
                body["email"] = "d@example.com";
            if (key)
                body["account_id"] = "dbid:AAA";
        } else {
            return {404, "{}"};
        }
        return {200, QByteArray::fromStdString(body.dump())};
    }

    // What one sign-in reported. The callbacks hold it by reference, so it has to outlive the
    // sign-in; `calls` shows whether the result came more than once.
    struct Outcome {
        std::optional<SignIn::Result> result;
        int calls = 0;
        bool onWindowThread = false;
        QUrl opened;
    };

    void begin(const CloudProvider& provider, Outcome& outcome)
    {
        // The first callback stands in for opening the browser and merely keeps the address, so
        // the test decides when the person gets there, if at all.
        SignIn::begin(
            provider, [&outcome](const QUrl& url) { outcome.opened = url; },
            [&outcome](const SignIn::Result& result) {
                outcome.result = result;
                ++outcome.calls;
                outcome.onWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            },
            pool);
    }

    // What the browser does after `begin`: the provider's page, then back to
    // the listener with whatever the provider added. Returns the page.
    LoopbackBrowser::Page browse(const Outcome& outcome)
    {
        // LoopbackBrowser takes a port and a path with its query, so scheme and host are cut off.
        const QByteArray target = outcome.opened.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        const LoopbackBrowser::Page provider = LoopbackBrowser::get(server.port(), target);
        // The redirect isn't followed by itself: its target is read from the header, checked to be
        // the app's listener, and then fetched as a second request.
        const QUrl back(QString::fromUtf8(provider.header("Location")));
        EXPECT_EQ(back.host(), QStringLiteral("localhost"));
        EXPECT_EQ(back.port(), port);
        return LoopbackBrowser::get(port, back.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    }

    // Asks the app's listener, not the provider, how the sign-in stands.
    QByteArray status() { return LoopbackBrowser::get(port, "/status").body; }

    FakeClock clock;
    QThreadPool pool;
    quint16 port = 0;
    QString challengeSeen;
    bool deny = false;
    Identity identity = Identity::ok;
};

TEST_F(SignInFlow, LinksTheAccountOfEachProvider)
{
    struct Case {
        CloudProvider provider;
        Identity identity;
        QString label;
        QString key;
    };
    // The last case has the same key as the first, so it signs in to the same account, now under
    // the fallback label `Google account`.
    const std::vector<Case> cases {
        {CloudProvider::google, Identity::ok, QStringLiteral("g@example.com"), QStringLiteral("0123")},
        {CloudProvider::microsoft, Identity::ok, QStringLiteral("m@example.com"), QStringLiteral("ms-id")},
        {CloudProvider::dropbox, Identity::ok, QStringLiteral("d@example.com"), QStringLiteral("dbid:AAA")},
        {CloudProvider::google, Identity::noLabel, QStringLiteral("Google account"), QStringLiteral("0123")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.provider.rawValue().toStdString());
        identity = c.identity;
        Outcome outcome;
        begin(c.provider, outcome);
        ASSERT_TRUE(outcome.opened.isValid());
        // Asked before the browser has come back, so the listener must already be answering by the
        // time the address is opened.
        EXPECT_EQ(status(), QByteArray(R"({"state":"waiting"})"));
        const LoopbackBrowser::Page page = browse(outcome);
        EXPECT_TRUE(page.body.contains("poll(120)"));
        ASSERT_TRUE(TestSupport::waitFor([&] { return outcome.result.has_value(); }));
        const auto* account = std::get_if<RemoteAccount>(&*outcome.result);
        ASSERT_TRUE(account);
        // The id is built from the provider and the key, not from the label, so a changed address
        // doesn't make a second account.
        EXPECT_EQ(*account, (RemoteAccount {RemoteAccount::idFor(c.provider, c.key), c.provider, c.label}));
        EXPECT_TRUE(outcome.onWindowThread);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(QFile::exists(RemoteAccounts::listFile()));
        EXPECT_EQ(RemoteAccounts::accountWithID(account->id), *account);
        const auto tokens = Keychain::load(account->id);
        ASSERT_TRUE(tokens);
        EXPECT_EQ(tokens->access, QStringLiteral("signed-in"));
        EXPECT_EQ(tokens->refresh, QStringLiteral("r1"));
        // Read before the clock moves on, because the listener closes once the 20 seconds are
        // over.
        const auto seen = nlohmann::json::parse(status().toStdString());
        EXPECT_EQ(seen["state"], "ok");
        EXPECT_EQ(seen["label"], c.label.toStdString());
        // The page lets the person go, and the port, 20 s later.
        clock.advance(20'000);
        EXPECT_FALSE(LoopbackBrowser::answers(port));
    }
    // Signing in to the same account again keeps one entry.
    identity = Identity::ok;
    Outcome again;
    begin(CloudProvider::dropbox, again);
    browse(again);
    ASSERT_TRUE(TestSupport::waitFor([&] { return again.result.has_value(); }));
    // Five sign-ins, but three different keys, so three accounts.
    EXPECT_EQ(RemoteAccounts::all().size(), 3u);
}

TEST_F(SignInFlow, FailuresStoreNothingAndReachThePage)
{
    struct Case {
        const char* what;
        CloudProvider provider;
        std::function<void(SignInFlow&)> arrange;
        QString words;
    };
    const QString unidentified = QStringLiteral("Signed in, but Dropbox wouldn't say which account it is.");
    // The refused code needs its change after the provider's page was seen, since play() sets
    // `challengeSeen` there; the other cases are arranged before the browser sets out.
    const std::vector<Case> cases {
        {"denied", CloudProvider::google, [](SignInFlow& f) { f.deny = true; }, QStringLiteral("Sign-in was cancelled or took too long.")},
        {"refused code", CloudProvider::microsoft, [](SignInFlow& f) { f.challengeSeen = QStringLiteral("tampered"); },
         QStringLiteral("OneDrive didn't sign in: Bad code.")},
        {"identity 401", CloudProvider::dropbox, [](SignInFlow& f) { f.identity = Identity::unauthorised; }, unidentified},
        {"identity 500", CloudProvider::dropbox, [](SignInFlow& f) { f.identity = Identity::broken; }, unidentified},
        {"identity array", CloudProvider::dropbox, [](SignInFlow& f) { f.identity = Identity::array; }, unidentified},
        {"identity page", CloudProvider::dropbox, [](SignInFlow& f) { f.identity = Identity::page; }, unidentified},
        {"no user key", CloudProvider::dropbox, [](SignInFlow& f) { f.identity = Identity::noKey; }, unidentified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deny = false;
        identity = Identity::ok;
        // Tokens left under these ids by something earlier would make the check at the end of the
        // loop fail for the wrong reason.
        for (const char* key : {"0123", "ms-id", "dbid:AAA"})
            Keychain::remove(RemoteAccount::idFor(c.provider, QLatin1String(key)));
        Outcome outcome;
        begin(c.provider, outcome);
        // The provider's page has been seen; now the test may spoil things.
        std::function<void(SignInFlow&)> arrange = c.arrange;
        if (QByteArray(c.what) == "refused code") {
            // The same two requests as in browse(), taken apart so that the challenge can be
            // changed between them.
            const QByteArray target = outcome.opened.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            const QUrl back(QString::fromUtf8(LoopbackBrowser::get(server.port(), target).header("Location")));
            arrange(*this);
            LoopbackBrowser::get(port, back.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
        } else {
            arrange(*this);
            browse(outcome);
        }
        ASSERT_TRUE(TestSupport::waitFor([&] { return outcome.result.has_value(); }));
        const auto* error = std::get_if<CloudError>(&*outcome.result);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, c.words);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_TRUE(outcome.onWindowThread);
        // No listed account and no stored tokens: a sign-in that fails after the token step must
        // not leave half an account.
        EXPECT_TRUE(RemoteAccounts::all().empty());
        for (const char* key : {"0123", "ms-id", "dbid:AAA"})
            EXPECT_FALSE(Keychain::load(RemoteAccount::idFor(c.provider, QLatin1String(key))));
        const auto seen = nlohmann::json::parse(status().toStdString());
        EXPECT_EQ(seen["state"], "error");
        // The page shows the same words that the app gets.
        EXPECT_EQ(seen["message"], c.words.toStdString());
    }
}

TEST_F(SignInFlow, ABusyPortFailsBeforeBeginReturnsAndOpensNothing)
{
    QTcpServer other;
    // Takes the port first, so the sign-in's own listener can't start.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, port));
    Outcome outcome;
    begin(CloudProvider::google, outcome);
    // Checked without waiting for events: the failure has to be reported from inside begin().
    ASSERT_EQ(outcome.calls, 1);
    EXPECT_EQ(std::get<CloudError>(*outcome.result).description, QStringLiteral("Another app is using the sign-in port. Close it and try again."));
    EXPECT_FALSE(outcome.opened.isValid());
}

TEST_F(SignInFlow, ANewSignInEndsTheEarlierOneFirst)
{
    Outcome first;
    begin(CloudProvider::google, first);
    Outcome second;
    begin(CloudProvider::dropbox, second);
    // No wait here either. The two sign-ins share one port, so the first has to end and let go of
    // it before the second can listen.
    ASSERT_EQ(first.calls, 1);
    EXPECT_EQ(std::get<CloudError>(*first.result).description, QStringLiteral("Sign-in was cancelled or took too long."));
    ASSERT_TRUE(second.opened.isValid());
    browse(second);
    ASSERT_TRUE(TestSupport::waitFor([&] { return second.result.has_value(); }));
    EXPECT_TRUE(std::holds_alternative<RemoteAccount>(*second.result));
    // Looked at again after the second has finished, to catch a late second report to the first.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(RemoteAccounts::all().size(), 1u);
}

TEST_F(SignInFlow, FiveMinutesWithoutTheBrowserCancel)
{
    Outcome outcome;
    begin(CloudProvider::microsoft, outcome);
    // One millisecond short of five minutes, which are 300,000.
    clock.advance(299'999);
    // The condition is never true, so this just lets events run for 50 ms; a result reported too
    // early would arrive in that time.
    TestSupport::waitFor([] { return false; }, 50);
    EXPECT_EQ(outcome.calls, 0);
    clock.advance(1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return outcome.result.has_value(); }));
    EXPECT_EQ(std::get<CloudError>(*outcome.result).description, QStringLiteral("Sign-in was cancelled or took too long."));
    // The cancelled sign-in must give up the port as well, so that a new one can use it.
    EXPECT_FALSE(LoopbackBrowser::answers(port));
    EXPECT_TRUE(RemoteAccounts::all().empty());
}

} // namespace
