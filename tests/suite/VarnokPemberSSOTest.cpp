/*
 * Tests single sign-on against a fake menu-bar app that listens on a socket in a temporary folder.
 * The client connects, asks isBar about the peer, sends a JSON request and turns the reply into an
 * outcome: a grant, or a reason for having none. A kept grant reaches the account session through
 * the hooks passed to start(). Later tests cover what sets off a renewal or forgets the session:
 * launch, timer, wake, notices and a refused token. The helpers token() and renew() wait for the
 * callbacks, so tests read in sequence.
 */
#include "common/FakeMenuBarApp.h"
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "platform/DistributedNotifications.h"
#include "suite/VarnokAccount.h"
#include "suite/VarnokPemberSSO.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using SsoOutcome = VarnokPemberSSO::Outcome;

// 24 letters, inside the accepted length of 20 to 512.
const QByteArray goodToken(24, 'a');

// Single sign-on against the fake menu-bar app on a temporary socket, with the
// account session in memory and a fake clock.
struct SingleSignOn : ::testing::Test {
    // QTemporaryDir fills in the X's. The name is short because the socket's path has a length
    // limit, tested below.
    QTemporaryDir dir {QDir::tempPath() + "/sso-XXXXXX"};
    // A fixed start makes expiry times exact: the default grant, at 1767100000.5, runs out
    // 100,000.5 seconds after it.
    FakeClock clock {QDateTime::fromSecsSinceEpoch(1767000000, Qt::UTC)};
    Defaults own;
    Defaults shared;
    QThreadPool pool;
    std::unique_ptr<FakeMenuBarApp> bar;

    void SetUp() override
    {
        Clock::replace(&clock);
        Defaults::replaceStandard(&own);
        Defaults::replaceShared(&shared);
        // The listener exists before its path is handed over, so a first request already finds it.
        bar = std::make_unique<FakeMenuBarApp>(dir.filePath("sso.sock"));
        ASSERT_TRUE(bar->isListening());
        bar->answer = [](const QByteArray&) { return FakeMenuBarApp::grant(goodToken, "sam@example.com", 1767100000.5); };
        VarnokPemberSSO::stop();
        VarnokPemberSSO::socketPath = bar->path();
        // The listener belongs to the test and not to a real menu-bar app, so every peer is
        // accepted unless a test says otherwise.
        VarnokPemberSSO::isBar = [](const LocalSocketAsk::Peer&) { return true; };
        VarnokPemberSSO::pool = &pool;
        VarnokPemberSSO::start(QStringLiteral("tresk"), VarnokAccount::barHooks(), false);
        VarnokAccount::forget();
    }
    void TearDown() override
    {
        // The fake app goes before the pool is waited for, since a request still waiting on it
        // could hold the pool until its timeout.
        bar.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
        VarnokAccount::forget();
        VarnokPemberSSO::stop();
        VarnokPemberSSO::socketPath.clear();
        // Put back because one test shortens it, and the setting outlives the fixture.
        VarnokPemberSSO::timeoutMs = 25000;
        VarnokPemberSSO::pool = nullptr;
        Defaults::replaceShared(nullptr);
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }

    SsoOutcome token(bool interactive = false)
    {
        std::optional<SsoOutcome> got;
        VarnokPemberSSO::requestToken(interactive, [&](SsoOutcome outcome) { got = outcome; });
        // ASSERT macros return without a value, which this function cannot do, so the check sits
        // in a lambda of its own. After a timeout the fallback outcome is returned.
        [&] { ASSERT_TRUE(TestSupport::waitFor([&] { return got.has_value(); }, 30000)); }();
        return got.value_or(SsoOutcome::fallback("test: no outcome"));
    }
    // Empty means that no renewal was due. The separate flag is needed because an empty outcome is
    // also what the variable holds before the callback.
    std::optional<SsoOutcome> renew()
    {
        bool done = false;
        std::optional<SsoOutcome> got;
        VarnokPemberSSO::renewIfNeeded(clock.now(), [&](std::optional<SsoOutcome> outcome) {
            got = outcome;
            done = true;
        });
        [&] { ASSERT_TRUE(TestSupport::waitFor([&] { return done; }, 30000)); }();
        return got;
    }
    // The reply is copied into the function, which runs only when a later request arrives.
    void answerWith(const QByteArray& reply)
    {
        bar->answer = [reply](const QByteArray&) { return reply; };
    }
    // Counted from the fake clock; a negative number makes a session that has already run out.
    void keepFromBar(qint64 secondsLeft)
    {
        VarnokAccount::keepFromBar({QString(goodToken), clock.now().addSecs(secondsLeft), "sam@example.com", std::nullopt});
    }
    // Gives a JSON null when nothing was asked, so a comparison fails instead of reading past the
    // end.
    nlohmann::json lastRequest() const
    {
        const auto all = bar->requests();
        return all.empty() ? nlohmann::json() : nlohmann::json::parse(all.back().toStdString());
    }
};

} // namespace

TEST_F(SingleSignOn, AGrantIsKeptAsAMenuBarSession)
{
    const SsoOutcome outcome = token(true);
    ASSERT_TRUE(outcome.isSignedIn()) << outcome.reason.toStdString();
    // Compares the whole request, so an added or renamed field shows up here.
    EXPECT_EQ(lastRequest(), (nlohmann::json {{"v", 1}, {"op", "token"}, {"interactive", true}}));
    EXPECT_EQ(VarnokAccount::token(), QString(goodToken));
    EXPECT_EQ(VarnokAccount::source(), "pember");
    // Stored as decimal text, with the half second kept.
    EXPECT_EQ(VarnokAccount::items().string("expires"), "1767100000.5");
    // The key ends in the tag that was passed to start().
    EXPECT_EQ(shared.string("account.tresk"), "sam@example.com");
}

TEST_F(SingleSignOn, RepliesAndTheirOutcomes)
{
    // Says ok in every case, so the outcome depends on the token and the optional error.
    const auto reply = [](const QString& token, const char* error = nullptr) {
        nlohmann::json body {{"ok", true}, {"token", token.toStdString()}};
        if (error)
            body["error"] = error;
        return QByteArray::fromStdString(body.dump());
    };
    struct Case {
        const char* what;
        QByteArray reply;
        QString outcome; // "signedIn" or the reason
    };
    // A token needs 20 to 512 characters from letters, digits, - and _. When it is no good, the
    // reply's error becomes the reason if there is one, otherwise notReady. Closing without a
    // reply counts as noBar, as if nobody had listened.
    const std::vector<Case> cases {
        {"20 characters", reply(QString(20, 'A')), "signedIn"},
        {"512 characters", reply(QString(512, '9')), "signedIn"},
        {"letters, digits, - and _", reply("abcXYZ-019_abcXYZ-019"), "signedIn"},
        {"19 characters", reply(QString(19, 'A')), "notReady"},
        {"513 characters", reply(QString(513, 'A')), "notReady"},
        {"a dot", reply("abcdefghij.abcdefghij"), "notReady"},
        {"an equals sign", reply("abcdefghij=abcdefghij"), "notReady"},
        {"a blank", reply("abcdefghij abcdefghij"), "notReady"},
        {"a non-ASCII letter", reply(QString::fromUtf8("abcdefghijéabcdefghij")), "notReady"},
        {"a bad token with an error", reply("short", "busy"), "busy"},
        {"refused", R"({"ok":false,"error":"signedOut"})", "signedOut"},
        {"ok false, no error", R"({"ok":false})", "notReady"},
        {"an empty object", "{}", "notReady"},
        {"an array", "[1,2]", "notReady"},
        {"not JSON", "hello", "notReady"},
        {"a line over 1,000,000 bytes", "{\"ok\":true,\"token\":\"" + QByteArray(1000001, 'a') + "\"}", "notReady"},
        {"closes at once", "", "noBar"},
    };
    for (const Case& c : cases) {
        answerWith(c.reply);
        // Asks even while an earlier case has left a session, since requestToken does not look at
        // the time left.
        const SsoOutcome outcome = token();
        EXPECT_EQ(outcome.isSignedIn() ? QStringLiteral("signedIn") : outcome.reason, c.outcome) << c.what;
    }
}

TEST_F(SingleSignOn, ExpiryEmailAndNameByTheReply)
{
    answerWith(R"({"ok":true,"token":"aaaaaaaaaaaaaaaaaaaaaaaa"})");
    SsoOutcome outcome = token();
    ASSERT_TRUE(outcome.isSignedIn());
    // A reply without an expiry gets 72,000 seconds, which is 20 hours, from now; the text
    // "tomorrow" below is treated in the same way.
    EXPECT_EQ(outcome.grant->expires, clock.now().addSecs(72000));
    // A missing e-mail is an empty text, while a missing name is no value at all.
    EXPECT_EQ(outcome.grant->email, "");
    EXPECT_EQ(outcome.grant->name, std::nullopt);

    answerWith(R"({"ok":true,"token":"aaaaaaaaaaaaaaaaaaaaaaaa","expires":"tomorrow","me":{"email":"me@example.com","name":"Me"}})");
    outcome = token();
    ASSERT_TRUE(outcome.isSignedIn());
    EXPECT_EQ(outcome.grant->expires, clock.now().addSecs(72000));
    EXPECT_EQ(outcome.grant->email, "me@example.com");
    EXPECT_EQ(outcome.grant->name, "Me");
}

TEST_F(SingleSignOn, WhoTheSocketReachesDecides)
{
    // Too long a path: no connection at all.
    VarnokPemberSSO::socketPath = "/tmp/" + QString(99, 'x');
    // Five bytes for "/tmp/" and 99 more make 104, the length that must be refused; the check
    // keeps an edit of the path from missing it.
    ASSERT_EQ(VarnokPemberSSO::socketPath.toUtf8().size(), 104);
    EXPECT_EQ(token().reason, "noBar");
    VarnokPemberSSO::socketPath = dir.filePath("nobody-listens.sock");
    EXPECT_EQ(token().reason, "noBar");

    // A listener that is not the menu-bar app hears nothing.
    VarnokPemberSSO::socketPath = bar->path();
    // Process 1 is the system's first process, so the test's own listener never matches.
    VarnokPemberSSO::isBar = [](const LocalSocketAsk::Peer& peer) { return peer.pid == 1; };
    EXPECT_EQ(token().reason, "notBar");
    // The listener's thread counts the connection once accept returns, which may be after the refusal.
    EXPECT_TRUE(TestSupport::waitFor([this] { return bar->connections == 1; }, 5000));
    EXPECT_EQ(bar->connections, 1);
    // The connection was made but nothing was sent over it: the peer is judged before the request
    // goes out.
    EXPECT_TRUE(bar->requests().empty());
    EXPECT_FALSE(VarnokAccount::isSignedIn());
}

TEST_F(SingleSignOn, ASilentPeerNeverHoldsTheMainThread)
{
    // Within 400 ms a timer of 10 ms could tick about 40 times. More than five shows that the
    // event loop kept running, with room for a slow machine.
    VarnokPemberSSO::timeoutMs = 400;
    // The fake app takes the connection and gives no answer, so only the timeout ends the request.
    bar->silent = true;
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(10);
    EXPECT_EQ(token().reason, "noBar");
    EXPECT_GT(ticks, 5);
    bar->silent = false;
}

TEST_F(SingleSignOn, RenewalByTimeLeftAndSource)
{
    // Renewal is due with less than 7,200 seconds left: 7,199 is due and 7,200 is not.
    keepFromBar(7199);
    EXPECT_TRUE(VarnokPemberSSO::needsRenewal(clock.now()));
    keepFromBar(7200);
    EXPECT_FALSE(VarnokPemberSSO::needsRenewal(clock.now()));
    EXPECT_EQ(renew(), std::nullopt);
    // The call above returned without connecting at all.
    EXPECT_EQ(bar->connections, 0);

    keepFromBar(100);
    ASSERT_TRUE(renew());
    // The same moment as 1767100000.5 seconds in the default answer, written in milliseconds.
    EXPECT_EQ(VarnokAccount::expires(), QDateTime::fromMSecsSinceEpoch(1767100000500, Qt::UTC));

    // The menu-bar app signed out: its session is forgotten.
    keepFromBar(100);
    answerWith(R"({"ok":false,"error":"notAllowed"})");
    EXPECT_EQ(renew()->reason, "notAllowed");
    EXPECT_FALSE(VarnokAccount::isSignedIn());

    // Another refusal leaves it as it was, even past its time.
    keepFromBar(-10);
    answerWith(R"({"ok":false,"error":"busy"})");
    EXPECT_EQ(renew()->reason, "busy");
    EXPECT_TRUE(VarnokAccount::isSignedIn());

    // A browser sign-in is never renewed or forgotten here.
    VarnokAccount::items().remove("source");
    EXPECT_FALSE(VarnokPemberSSO::needsRenewal(clock.now()));
    VarnokPemberSSO::barSignedOut();
    // False says that the refused token was not the menu bar's, so nothing was done about it.
    EXPECT_FALSE(VarnokPemberSSO::refused());
    EXPECT_TRUE(VarnokAccount::isSignedIn());
}

TEST_F(SingleSignOn, OptedOutAsksNothingUntilContinued)
{
    // Set before start(), so the launch is the first occasion that has to respect it; wake, timer
    // and notice follow.
    VarnokPemberSSO::setOptedOut(true);
    VarnokPemberSSO::start(QStringLiteral("tresk"), VarnokAccount::barHooks(), true);
    VarnokPemberSSO::woke();
    clock.advance(VarnokPemberSSO::renewEvery * 1000);
    DistributedNotifications::post(VarnokPemberSSO::barSignedInNote);
    (void)TestSupport::waitFor([] { return false; }, 300);
    // That nothing happens cannot be waited for, so a condition that never holds lets 300 ms pass,
    // and then any work left in the pool ends before the count.
    pool.waitForDone();
    EXPECT_EQ(bar->connections, 0);
    EXPECT_FALSE(VarnokAccount::isSignedIn());

    std::optional<SsoOutcome> got;
    // An explicit request by the user: it removes the stored opt-out and asks interactively,
    // unlike the renewals at launch.
    VarnokPemberSSO::continueWithBar([&](SsoOutcome outcome) { got = outcome; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return got.has_value(); }, 30000));
    EXPECT_TRUE(got->isSignedIn());
    EXPECT_FALSE(own.contains("sso.optOut.tresk"));
    EXPECT_EQ(lastRequest()["interactive"], true);
}

TEST_F(SingleSignOn, LaunchTimerAndNoticesRenewOrForget)
{
    VarnokPemberSSO::start(QStringLiteral("tresk"), VarnokAccount::barHooks(), true);
    ASSERT_TRUE(TestSupport::waitFor([&] { return VarnokAccount::isSignedIn(); }, 30000)); // at launch
    // A renewal at launch must not ask the user anything.
    EXPECT_EQ(lastRequest()["interactive"], false);

    // The notices come back through the event loop, so each effect is waited for.
    DistributedNotifications::post(VarnokPemberSSO::signedOutNote);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !VarnokAccount::isSignedIn(); }, 10000));

    DistributedNotifications::post(VarnokPemberSSO::barSignedInNote);
    ASSERT_TRUE(TestSupport::waitFor([&] { return VarnokAccount::isSignedIn(); }, 30000));

    VarnokAccount::forget();
    const int before = bar->connections;
    // The clock has not moved since start(), so this stops one millisecond short of the first
    // tick, and the single millisecond below sets it off.
    clock.advance(VarnokPemberSSO::renewEvery * 1000 - 1);
    (void)TestSupport::waitFor([] { return false; }, 100);
    EXPECT_EQ(bar->connections, before);
    clock.advance(1);
    ASSERT_TRUE(TestSupport::waitFor([&] { return VarnokAccount::isSignedIn(); }, 30000));

    VarnokAccount::forget();
    VarnokPemberSSO::woke();
    ASSERT_TRUE(TestSupport::waitFor([&] { return VarnokAccount::isSignedIn(); }, 30000));
}

TEST_F(SingleSignOn, RefusedForgetsAndRenewsOncePerMinute)
{
    // With 100,000 seconds left no renewal is due by time; it is the refusal that forgets the
    // session and asks again.
    keepFromBar(100000);
    const int before = bar->connections;
    EXPECT_TRUE(VarnokPemberSSO::refused());
    ASSERT_TRUE(TestSupport::waitFor([&] { return VarnokAccount::isSignedIn(); }, 30000)); // the one renewal kept a new grant
    EXPECT_EQ(bar->connections, before + 1);

    clock.advance(30 * 1000);
    // Only 30 seconds after the last renewal: the session is forgotten again, but no new request
    // goes out, which keeps a token that is refused over and over from causing a stream of them.
    EXPECT_TRUE(VarnokPemberSSO::refused());
    (void)TestSupport::waitFor([] { return false; }, 200);
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(VarnokAccount::isSignedIn());
    EXPECT_EQ(bar->connections, before + 1);
    // Nothing is left to forget, so this call reports false.
    EXPECT_FALSE(VarnokPemberSSO::refused());
}

TEST(SingleSignOnStatus, WhoTheMenuBarAppUses)
{
    struct Case {
        nlohmann::json reply;
        std::optional<VarnokPemberSSO::BarAccount> account;
    };
    // An account needs ok, signedIn and an address with an @. An empty name counts as none, and a
    // missing "silent" as false.
    const std::vector<Case> cases {
        {{{"ok", true}, {"signedIn", true}, {"email", "sam@example.com"}, {"name", "Sam"}, {"silent", true}},
            VarnokPemberSSO::BarAccount {"sam@example.com", QStringLiteral("Sam"), true}},
        {{{"ok", true}, {"signedIn", true}, {"email", "sam@example.com"}, {"name", ""}},
            VarnokPemberSSO::BarAccount {"sam@example.com", std::nullopt, false}},
        {{{"ok", true}, {"signedIn", true}, {"email", "sam.example.com"}}, std::nullopt},
        {{{"ok", true}, {"signedIn", false}, {"email", "sam@example.com"}}, std::nullopt},
        {{{"ok", false}, {"error", "notReady"}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarnokPemberSSO::accountOf(c.reply), c.account) << c.reply.dump();
    // No reply at all also means no account.
    EXPECT_EQ(VarnokPemberSSO::accountOf(std::nullopt), std::nullopt);
    // Without a name the address is shown.
    EXPECT_EQ((VarnokPemberSSO::BarAccount {"sam@example.com", std::nullopt, false}).shown(), "sam@example.com");
}
