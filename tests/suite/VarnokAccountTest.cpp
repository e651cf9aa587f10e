/*
 * Exercises the account session: sign-in links and the links that return from the browser, grants
 * taken over from the menu-bar app, stored expiry, sign-out, and the status and address shared
 * with the menu-bar app. A browser sign-in asks for a link, takes the state out of it and passes a
 * return link with that state to handle(). The session is process-wide, so the fixture swaps the
 * clock, both defaults domains and the server, and forgets the session before and after each test.
 */
#include "common/FakeMakerService.h"
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "suite/VarnokAccount.h"
#include "suite/VarnokPemberLink.h"
#include "suite/VarnokPemberSSO.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Counts the session's change announcements while it lives.
struct ChangeCount {
    int count = 0;
    // The connection holds a pointer to this object, so it has to be cut before the object ends.
    QMetaObject::Connection connection = QObject::connect(&VarnokAccount::notifier(), &VarnokAccount::Notifier::changed, [this] { ++count; });
    ~ChangeCount() { QObject::disconnect(connection); }
};

// A clean signed-out session on a fake clock, with in-memory domains and the
// maker's web service at `server`.
struct AccountSession : ::testing::Test {
    FakeClock clock;
    Defaults own;
    Defaults shared;
    QThreadPool pool;

    void SetUp() override
    {
        // The clock and both domains are replaced first, so that starting and forgetting below
        // touch only the in-memory ones.
        Clock::replace(&clock);
        Defaults::replaceStandard(&own);
        Defaults::replaceShared(&shared);
        VarnokPemberSSO::stop();
        // With false as the last argument no renewal is asked for at launch, so a test begins
        // without one under way.
        VarnokPemberSSO::start(QStringLiteral("tresk"), VarnokAccount::barHooks(), false);
        VarnokPemberSSO::pool = &pool;
        VarnokAccount::server = QStringLiteral("https://varnok.example");
        VarnokAccount::forget();
        // Delivers what the steps above may have queued, before a test begins to count changes.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Work in the pool ends and its queued results arrive while the in-memory domains are
        // still in place; restored earlier, the real ones could receive a late write.
        pool.waitForDone();
        QCoreApplication::processEvents();
        VarnokAccount::forget();
        VarnokAccount::server.clear();
        VarnokPemberSSO::stop();
        VarnokPemberSSO::pool = nullptr;
        Defaults::replaceShared(nullptr);
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }

    // The tail is appended as it stands, so a case can drop the token, leave it empty or add
    // further query items.
    static QUrl returnLink(const QString& state, const QString& tail = QStringLiteral("&token=tok-123&email=Sam@Example.com"))
    {
        return QUrl(QStringLiteral("varnok-tresk://signed-in?state=") + state + tail);
    }
    // Each call asks for a new link and so uses a new state; keep the result to deliver the same
    // one twice.
    QString issuedState()
    {
        const auto link = VarnokAccount::signInLink();
        return link ? QUrlQuery(*link).queryItemValue(QStringLiteral("state")) : QString();
    }
    // Sign-out reports through a callback, possibly after a network request, so the helper waits
    // for it.
    void signOutAndWait()
    {
        bool done = false;
        VarnokAccount::signOut([&] { done = true; });
        ASSERT_TRUE(TestSupport::waitFor([&] { return done; }, 20000));
    }
    // An empty e-mail makes a grant that names nobody.
    static VarnokPemberSSO::Grant grant(const QString& email = QStringLiteral("Sam@Example.com"))
    {
        return {QStringLiteral("bar-token-aaaaaaaaaaaaaaa"), QDateTime::fromSecsSinceEpoch(1767000000, Qt::UTC), email, std::nullopt};
    }
};

} // namespace

TEST_F(AccountSession, SignInLinkCarriesAppReturnAndAFreshState)
{
    const auto link = VarnokAccount::signInLink();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->toString(QUrl::RemoveQuery), "https://varnok.example/account");
    // The order of the items is checked too: app, return, state.
    const auto items = QUrlQuery(*link).queryItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], (std::pair<QString, QString>("app", "tresk")));
    EXPECT_EQ(items[1], (std::pair<QString, QString>("return", "varnok-tresk://signed-in")));
    EXPECT_EQ(items[2].first, "state");
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{32}$").match(items[2].second).hasMatch()) << items[2].second.toStdString();
    // Asking again gives another state, so two links never share one here.
    EXPECT_NE(issuedState(), items[2].second);
}

// A state is good for one delivery. The session is forgotten in between, so being signed in at the
// end could only come from the second delivery.
TEST_F(AccountSession, AReturnLinkIsTakenOnceWithinItsTime)
{
    ChangeCount changed;
    const QString state = issuedState();
    EXPECT_TRUE(VarnokAccount::handle(returnLink(state)));
    EXPECT_EQ(VarnokAccount::token(), "tok-123");
    EXPECT_EQ(VarnokAccount::email(), "Sam@Example.com"); // as received
    // Token and e-mail are stored in one sign-in and announced once.
    EXPECT_EQ(changed.count, 1);
    VarnokAccount::forget();
    EXPECT_FALSE(VarnokAccount::handle(returnLink(state))) << "a second delivery";
    EXPECT_FALSE(VarnokAccount::isSignedIn());
}

TEST_F(AccountSession, RejectedReturnLinksStoreNothing)
{
    struct Case {
        const char* what;
        std::function<QUrl(AccountSession&)> link;
    };
    // Each link is built by a function when its case runs, because a state's time starts when it
    // is issued and one case moves the clock. In the case with two states the query reads
    // state=unknown&state=<issued>, and the first one decides.
    const std::vector<Case> cases {
        {"never issued", [](AccountSession&) { return returnLink(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")); }},
        {"600 s old",
            [](AccountSession& s) {
                const QString state = s.issuedState();
                s.clock.advance(600 * 1000);
                return returnLink(state);
            }},
        {"two states, the first unknown",
            [](AccountSession& s) { return returnLink(QStringLiteral("unknown&state=") + s.issuedState()); }},
        {"no token", [](AccountSession& s) { return returnLink(s.issuedState(), QStringLiteral("&email=a@b.c")); }},
        {"empty token", [](AccountSession& s) { return returnLink(s.issuedState(), QStringLiteral("&token=&email=a@b.c")); }},
        {"another host", [](AccountSession& s) { return QUrl("varnok-tresk://scan?token=x&state=" + s.issuedState()); }},
        {"another scheme", [](AccountSession& s) { return QUrl("varnok-cofra://signed-in?token=x&state=" + s.issuedState()); }},
    };
    for (const Case& c : cases) {
        ChangeCount changed;
        EXPECT_FALSE(VarnokAccount::handle(c.link(*this))) << c.what;
        EXPECT_FALSE(VarnokAccount::isSignedIn()) << c.what;
        EXPECT_EQ(changed.count, 0) << c.what;
    }
    // Just inside the time still counts.
    const QString state = issuedState();
    // 599 seconds pass and 600 do not, so the limit itself is already too late.
    clock.advance(599 * 1000);
    EXPECT_TRUE(VarnokAccount::handle(returnLink(state)));
}

// The first link fails for its empty token but spends the state, so the second fails although its
// token is good.
TEST_F(AccountSession, AStateWithoutATokenIsStillUsedUp)
{
    const QString state = issuedState();
    EXPECT_FALSE(VarnokAccount::handle(returnLink(state, QStringLiteral("&token="))));
    EXPECT_FALSE(VarnokAccount::handle(returnLink(state)));
}

TEST_F(AccountSession, ReturnWithoutEmailAndWithControlCharacters)
{
    EXPECT_TRUE(VarnokAccount::handle(returnLink(issuedState(), QStringLiteral("&token=tok-1"))));
    EXPECT_TRUE(VarnokAccount::isSignedIn());
    EXPECT_EQ(VarnokAccount::email(), std::nullopt);
    // %0A and %07 decode to a line feed and a bell, which stay in the address as received. This
    // return also replaces the session from the one above without a sign-out between.
    EXPECT_TRUE(VarnokAccount::handle(returnLink(issuedState(), QStringLiteral("&token=tok-2&email=a%0Ab%07@c.d"))));
    EXPECT_EQ(VarnokAccount::email(), QStringLiteral("a\nb\a@c.d"));
}

TEST_F(AccountSession, BrowserSignInReplacesAMenuBarOne)
{
    VarnokAccount::keepFromBar(grant());
    EXPECT_TRUE(VarnokAccount::isFromBar());
    EXPECT_EQ(VarnokAccount::expires(), QDateTime::fromSecsSinceEpoch(1767000000, Qt::UTC));
    // The shared domain gets the address in lower case, while the session keeps it as it came.
    EXPECT_EQ(shared.string(VarnokPemberLink::accountKey), "sam@example.com");
    // A browser session has neither source nor expiry, so both must go; a leftover source would
    // make it count as the menu bar's.
    EXPECT_TRUE(VarnokAccount::handle(returnLink(issuedState())));
    EXPECT_FALSE(VarnokAccount::isFromBar());
    EXPECT_EQ(VarnokAccount::source(), std::nullopt);
    EXPECT_EQ(VarnokAccount::expires(), std::nullopt);
}

// The first sign-in leaves an address behind. A grant without one has to clear it, or the new
// token would stand beside the old address.
TEST_F(AccountSession, AGrantWithoutEmailIsNotPublished)
{
    VarnokAccount::handle(returnLink(issuedState()));
    VarnokAccount::keepFromBar(grant(QString()));
    EXPECT_EQ(VarnokAccount::token(), "bar-token-aaaaaaaaaaaaaaa");
    EXPECT_EQ(VarnokAccount::email(), std::nullopt);
    EXPECT_FALSE(shared.contains(VarnokPemberLink::accountKey));
}

TEST_F(AccountSession, ExpiryTextIsTheShortestDecimal)
{
    // Each pair is checked both ways: the number gives exactly this text, and the text gives back
    // the same double. Whole numbers keep a ".0".
    const std::vector<std::pair<double, QString>> written {
        {1767000000, "1767000000.0"}, {1767000000.25, "1767000000.25"}, {0.1, "0.1"}, {1767000000.123, "1767000000.123"}, {0, "0.0"}};
    for (const auto& [seconds, text] : written) {
        EXPECT_EQ(VarnokAccount::expiryText(seconds), text);
        EXPECT_EQ(VarnokAccount::expirySeconds(text), seconds);
    }
    // Common number parsers take some of these, such as a leading blank, nan or inf; here the
    // whole text must be a plain finite number.
    for (const char* bad : {"", " 1767000000.0", "1767000000.0 ", "1767000000.0s", "soon", "nan", "inf"})
        EXPECT_EQ(VarnokAccount::expirySeconds(QString::fromLatin1(bad)), std::nullopt) << bad;
    // Stored that way, it reads as no expiry: the session is due for renewal.
    VarnokAccount::keepFromBar(grant());
    // Written straight to the stored items, because keepFromBar itself would write a well-formed
    // text.
    VarnokAccount::items().set(QStringLiteral("expires"), QStringLiteral(" 1767000000.0"));
    EXPECT_EQ(VarnokAccount::expires(), std::nullopt);
    EXPECT_TRUE(VarnokPemberSSO::needsRenewal(clock.now()));
}

TEST_F(AccountSession, SignOutTellsTheServiceThenForgets)
{
    FakeMakerService service;
    std::vector<FakeMakerService::Request> seen;
    // Records each request and answers it with 200, so what was sent can be compared after the
    // sign-out.
    service.extra = [&](const FakeMakerService::Request& request) -> std::optional<FakeMakerService::Response> {
        seen.push_back(request);
        return FakeMakerService::status(200);
    };
    VarnokAccount::server = service.address();
    VarnokAccount::handle(returnLink(issuedState()));
    // Puts the address into the shared domain, so that its removal at the end has something to
    // remove.
    VarnokPemberLink::signedIn(QStringLiteral("sam@example.com"));
    // Built only to read its timeout and never sent; the single request seen below is the one from
    // the sign-out.
    const auto request = VarnokAccount::request(QStringLiteral("logout"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->transferTimeout(), 60000);

    signOutAndWait();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/api/account?action=logout");
    EXPECT_EQ(seen[0].headers.value("authorization"), "Bearer tok-123");
    EXPECT_EQ(seen[0].headers.value("content-type"), "application/json");
    EXPECT_EQ(seen[0].body, "{}");
    EXPECT_FALSE(VarnokAccount::isSignedIn());
    EXPECT_TRUE(VarnokPemberSSO::isOptedOut());
    // Waited for and not checked at once, as the shared address may go after the callback has run.
    EXPECT_TRUE(TestSupport::waitFor([&] { return !shared.contains(VarnokPemberLink::accountKey); }));
}

TEST_F(AccountSession, SignOutOfflineOrSignedOutStillForgets)
{
    // No test service listens at this address, so the sign-out has to finish without an answer.
    VarnokAccount::server = QStringLiteral("http://127.0.0.1:1");
    VarnokAccount::keepFromBar(grant());
    // The opt-out comes before anything else: no renewal may sign in again meanwhile.
    bool optedOutFirst = false;
    QObject::connect(&VarnokAccount::notifier(), &VarnokAccount::Notifier::changed, &pool,
        [&] { optedOutFirst = VarnokPemberSSO::isOptedOut(); });
    signOutAndWait();
    EXPECT_TRUE(optedOutFirst);
    // Reads the stored items directly, which shows that each of the four is gone and not merely
    // ignored.
    for (const char* item : {"token", "email", "source", "expires"})
        EXPECT_EQ(VarnokAccount::items().string(QString::fromLatin1(item)), std::nullopt) << item;

    // Signed out already: no request, the opt-out recorded, the change still announced.
    VarnokPemberSSO::setOptedOut(false);
    ChangeCount changed;
    // Without a token there is no request to build, yet the sign-out below still calls back.
    EXPECT_EQ(VarnokAccount::request(QStringLiteral("logout")), std::nullopt);
    signOutAndWait();
    EXPECT_EQ(changed.count, 1);
    EXPECT_TRUE(VarnokPemberSSO::isOptedOut());
}

TEST(PemberStatus, ReportsKeysClampedProgressAndTheNotice)
{
    Defaults shared;
    Defaults::replaceShared(&shared);
    struct Case {
        std::optional<QString> text;
        std::optional<double> progress;
        nlohmann::json expected; // beyond state, pid and at
    };
    // Progress is limited to 0 through 1: 1.7 becomes 1.0 and -0.2 becomes 0.0. A text or progress
    // that is not given leaves its key out altogether.
    const std::vector<Case> cases {
        {std::nullopt, std::nullopt, nlohmann::json::object()},
        {QStringLiteral("Sorting"), 1.7, {{"text", "Sorting"}, {"progress", 1.0}}},
        {std::nullopt, -0.2, {{"progress", 0.0}}},
        {std::nullopt, 0.25, {{"progress", 0.25}}},
    };
    for (const Case& c : cases) {
        VarnokPemberLink::report(VarnokPemberLink::State::working, c.text, c.progress);
        // A copy, so erasing keys below leaves the store alone. With the three fixed keys checked
        // and removed, comparing the rest also catches a key that should not be there.
        nlohmann::json status = shared.value(VarnokPemberLink::statusKey);
        EXPECT_EQ(status["state"], "working");
        EXPECT_EQ(status["pid"], QCoreApplication::applicationPid());
        EXPECT_TRUE(status["at"].is_number_float());
        status.erase("state");
        status.erase("pid");
        status.erase("at");
        EXPECT_EQ(status, c.expected);
    }
    VarnokPemberLink::signedIn(QStringLiteral("Sam.Jones@Example.COM"));
    // The whole address is lowered, the part before the @ included.
    EXPECT_EQ(shared.string(VarnokPemberLink::accountKey), "sam.jones@example.com");
    VarnokPemberLink::signedOut();
    EXPECT_FALSE(shared.contains(VarnokPemberLink::accountKey));
    Defaults::replaceShared(nullptr);
}
