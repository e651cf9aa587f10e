/*
 * Runs a sign-in listener on a real local port and talks to it as a browser would. Requests go in
 * over sockets, the code or its absence comes out through a callback into a record, and the
 * reported outcome is read back from /status. Deadlines are crossed by advancing a fake clock,
 * while settle() gives real socket events time to run. The tests at the end need no running
 * listener: they check peer addresses, a port already taken and the HTML of the sign-in page.
 */
#include "LoopbackBrowser.h"
#include "cloud/CodeListener.h"
#include "cloud/SignInPage.h"
#include "core/Clock.h"
#include "core/Defaults.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A listener on a free port, its timers on a fake clock, and a record of
// every time it handed a code on.
class Listener : public ::testing::Test {
protected:
    // Settings and clock go in before the listener is made, because it takes its port from the one
    // and its timers from the other. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        Defaults::replaceStandard(&settings);
        Clock::replace(&clock);
        port = LoopbackBrowser::freePort();
        ASSERT_NE(port, 0);
        settings.set(QStringLiteral("config.signInPort"), port);
        listener = std::make_unique<CodeListener>(QStringLiteral("s7ate-0123456789"), CloudProvider::dropbox,
                                                  [this](const std::optional<QString>& code, CodeListener&) { handed.push_back(code); });
        ASSERT_TRUE(listener->start());
    }
    void TearDown() override
    {
        // The listener goes first, while the clock and settings it was started with are still in
        // place.
        listener.reset();
        Clock::replace(nullptr);
        Defaults::replaceStandard(nullptr);
    }
    // The handing on runs just after the page went out.
    void settle() { TestSupport::waitFor([] { return false; }, 50); }

    Defaults settings;
    FakeClock clock;
    quint16 port = 0;
    std::unique_ptr<CodeListener> listener;
    // An entry without a value means the sign-in ended with no code; no entry at all means it
    // hasn't ended yet.
    std::vector<std::optional<QString>> handed;
};

TEST_F(Listener, AnswersAreWrittenByteForByte)
{
    EXPECT_EQ(CodeListener::response("404 Not Found", "text/plain", {}),
              QByteArray("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"
                         "Content-Length: 0\r\nConnection: close\r\n\r\n"));
    const LoopbackBrowser::Page status = LoopbackBrowser::get(port, "/status");
    // The length is that of {"state":"waiting"}, 19 bytes. The head is compared without the blank
    // line that ends it.
    EXPECT_EQ(status.head, QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"
                                      "Content-Length: 19\r\nConnection: close"));
    EXPECT_EQ(status.body, QByteArray(R"({"state":"waiting"})"));
}

TEST_F(Listener, AnythingButTheTwoRoutesIsNotFound)
{
    const QByteArray notFound = CodeListener::response("404 Not Found", "text/plain", {});
    // Two of these carry the right state and a code, but on a path that is only nearly the route.
    // The binary one needs its length given, as it holds zero bytes that would end a C string. The
    // last has no line end, and the fake clock stands still, so no timeout can bring its answer.
    const std::vector<QByteArray> requests {
        "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
        "GET /../callback?state=s7ate-0123456789&code=c HTTP/1.1\r\n\r\n",
        "GET /callback/?state=s7ate-0123456789&code=c HTTP/1.1\r\n\r\n",
        "GET http://elsewhere.example/callback HTTP/1.1\r\n\r\n",
        "GET\r\n\r\n",
        "\r\n",
        QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\xff\xfe\n", 14),
        "GET /status" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n",
        QByteArray(20000, 'x'),
    };
    for (const QByteArray& request : requests) {
        const LoopbackBrowser::Page page = LoopbackBrowser::send(port, request);
        EXPECT_EQ(page.head + "\r\n\r\n" + page.body, notFound) << request.left(60).toStdString();
    }
    settle();
    // Had either near-miss path been taken for the callback, its code would be recorded here.
    // Still listening shows that stray requests don't use up the sign-in.
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(listener->isListening());
}

TEST_F(Listener, TheCodeIsHandedOnOnceAndThePagePollsUntilTheReport)
{
    // For repeated parameters the first one counts, so "other" and "second" are ignored. The code
    // is percent-decoded on the way: 4%2F0Ab-x is handed on as 4/0Ab-x.
    const LoopbackBrowser::Page page = LoopbackBrowser::get(port, "/callback?state=s7ate-0123456789&code=4%2F0Ab-x&state=other&code=second");
    EXPECT_TRUE(page.head.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"));
    // The waiting text holds "…": the length counts bytes, not characters.
    EXPECT_EQ(page.header("Content-Length").toLongLong(), page.body.size());
    // "…" is one character in a QString but three bytes in UTF-8, so a length counted in
    // characters would cut the page short.
    EXPECT_LT(QString::fromUtf8(page.body).size(), page.body.size());
    EXPECT_TRUE(page.body.contains("poll(120)"));
    EXPECT_TRUE(page.body.contains("id=\"card\" class=\"\""));
    settle();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], QStringLiteral("4/0Ab-x"));

    // The browser asks again: the page, but the code is not handed on twice.
    EXPECT_TRUE(LoopbackBrowser::get(port, "/callback?state=s7ate-0123456789&code=again").body.contains("poll(120)"));
    settle();
    EXPECT_EQ(handed.size(), 1u);
    // Handing the code on doesn't settle the outcome; the page keeps waiting until report() is
    // called.
    EXPECT_EQ(LoopbackBrowser::get(port, "/status").body, QByteArray(R"({"state":"waiting"})"));

    listener->report(true, QStringLiteral("someone@example.com <b>"));
    settle();
    // The tag passes through unchanged, because the page sets the label as text and not as HTML.
    EXPECT_EQ(LoopbackBrowser::get(port, "/status").body, QByteArray(R"({"label":"someone@example.com <b>","state":"ok"})"));
    // With a code it stays open until 20 s after the report.
    clock.advance(CodeListener::afterNoCodeMs);
    EXPECT_TRUE(listener->isListening());
    // The two steps add up to afterReportMs, counted from the report, since the clock didn't move
    // in between.
    clock.advance(CodeListener::afterReportMs - CodeListener::afterNoCodeMs);
    EXPECT_FALSE(listener->isListening());
    // A real connection attempt shows that the port itself is closed, not just that the listener
    // says so.
    EXPECT_FALSE(LoopbackBrowser::answers(port));
}

TEST_F(Listener, AFailureReachesThePage)
{
    LoopbackBrowser::get(port, "/callback?state=s7ate-0123456789&code=c");
    settle();
    // The callback page went out before the outcome was known, so a later failure can reach it
    // only through /status.
    listener->report(false, QStringLiteral("Signed in, but Dropbox wouldn't say which account it is."));
    settle();
    EXPECT_EQ(LoopbackBrowser::get(port, "/status").body,
              QByteArray(R"({"message":"Signed in, but Dropbox wouldn't say which account it is.","state":"error"})"));
}

TEST_F(Listener, NoCodeEndsTheSignInAndClosesFiveSecondsLater)
{
    // In turn: a wrong state, no state, the provider's refusal with the right state, and a right
    // state that comes second.
    const std::vector<QByteArray> targets {
        "/callback?state=wrong&code=c",
        "/callback?code=c",
        "/callback?state=s7ate-0123456789&error=access_denied",
        "/callback?state=other&state=s7ate-0123456789&code=c", // the first state counts
    };
    for (const QByteArray& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // Each target ends its listener's sign-in, so the next needs a new one. The record is
        // cleared by hand because neither TearDown nor SetUp empties it.
        TearDown();
        handed.clear();
        SetUp();
        const LoopbackBrowser::Page page = LoopbackBrowser::get(port, target);
        EXPECT_TRUE(page.body.contains("id=\"card\" class=\"bad\""));
        EXPECT_FALSE(page.body.contains("poll(120)"));
        settle();
        ASSERT_EQ(handed.size(), 1u);
        // The callback does run, but with no value, so whoever waits for the code learns that none
        // will come.
        EXPECT_FALSE(handed[0]);
        // Stopping one millisecond short and then adding it pins the deadline exactly: closing
        // early fails the first check, closing late the second.
        clock.advance(CodeListener::afterNoCodeMs - 1);
        EXPECT_TRUE(listener->isListening());
        clock.advance(1);
        EXPECT_FALSE(listener->isListening());
    }
}

TEST_F(Listener, NothingComingBackEndsItAfterFiveMinutes)
{
    // The wait has been running since start() in SetUp. When it ends, the listener closes at once,
    // without the extra time it allows after a callback that brought no code.
    clock.advance(CodeListener::longestWaitMs - 1);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(listener->isListening());
    clock.advance(1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_FALSE(handed[0]);
    EXPECT_FALSE(listener->isListening());
}

TEST_F(Listener, SilentAndCrowdingConnectionsBlockNobody)
{
    // These connect and never send a byte. A listener that read them one after another would never
    // get to the /status request below.
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(std::make_unique<QTcpSocket>());
        crowd.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    TestSupport::waitFor([&] {
        // Connecting goes on in the background. A socket that was turned away counts here as well
        // as a connected one.
        return std::all_of(crowd.begin(), crowd.end(), [](const auto& s) { return s->state() != QAbstractSocket::ConnectingState; });
    });
    // Over IPv6 too, where the machine has it.
    EXPECT_EQ(LoopbackBrowser::get(port, "/status").body, QByteArray(R"({"state":"waiting"})"));
    const LoopbackBrowser::Page v6 = LoopbackBrowser::send(port, "GET /status HTTP/1.1\r\n\r\n", QHostAddress(QHostAddress::LocalHostIPv6));
    EXPECT_TRUE(v6.closedUnanswered || v6.body == QByteArray(R"({"state":"waiting"})"));

    // The silent ones are answered (not found) once they have waited long enough.
    clock.advance(CodeListener::readWaitMs);
    EXPECT_TRUE(TestSupport::waitFor([&] {
        // Nothing on this side disconnects, so an unconnected socket means the listener closed it.
        return std::all_of(crowd.begin(), crowd.end(), [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }));
    EXPECT_TRUE(LoopbackBrowser::get(port, "/status").body.contains("waiting"));
}

TEST(ListenerPeers, OnlyThisMachineIsLetIn)
{
    const std::vector<std::pair<const char*, bool>> peers {
        {"127.0.0.1", true}, {"127.4.5.6", true}, {"::1", true}, {"::ffff:127.0.0.1", true},
        {"192.168.1.20", false}, {"10.0.0.1", false}, {"::ffff:10.0.0.1", false}, {"2001:db8::1", false}, {"0.0.0.0", false},
    };
    for (const auto& [address, allowed] : peers)
        EXPECT_EQ(CodeListener::isLoopbackPeer(QHostAddress(QString::fromLatin1(address))), allowed) << address;
}

TEST(ListenerPort, APortSomeoneElseHoldsFailsToStart)
{
    Defaults settings;
    Defaults::replaceStandard(&settings);
    QTcpServer other;
    // Port 0 lets the system choose a free one. The server stays open to the end of the test, so
    // the listener is sure to find the port taken.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    settings.set(QStringLiteral("config.signInPort"), other.serverPort());
    CodeListener listener(QStringLiteral("s"), CloudProvider::google, [](const auto&, CodeListener&) {});
    EXPECT_FALSE(listener.start());
    EXPECT_FALSE(listener.isListening());
    // The settings are local to this test and must not stay the standard ones once it returns.
    Defaults::replaceStandard(nullptr);
}

TEST(SignInPageTest, EachOutcomeIsSelfContainedAndSetsProviderWordsAsText)
{
    const QString folder = TestSupport::screenshotFolder(QStringLiteral("signin"));
    for (const CloudProvider& provider : CloudProvider::allCases()) {
        for (const bool signedIn : {true, false}) {
            const QString page = SignInPage::html(provider, signedIn);
            EXPECT_TRUE(page.startsWith(QStringLiteral("<!doctype html><html lang=\"en\">")));
            EXPECT_TRUE(page.contains(QStringLiteral("<title>Varnok Dossa</title>")));
            EXPECT_TRUE(page.contains(QStringLiteral("<svg")));
            // Nothing is fetched from elsewhere (the SVG's name space is only a name).
            for (const char* outside : {"src=\"http", "href=\"http", "url(http", "@import", "<link"})
                EXPECT_FALSE(page.contains(QLatin1String(outside))) << outside;
            EXPECT_FALSE(page.contains(QStringLiteral("innerHTML")));
            EXPECT_TRUE(page.contains(QStringLiteral(".textContent=s.label")));
            // Both wordings are expected whatever signedIn is, so a page that starts out waiting
            // already holds the text for a failure.
            EXPECT_TRUE(page.contains(QStringLiteral("Linking your ") + provider.name() + QStringLiteral(" account to Varnok Dossa…")));
            EXPECT_TRUE(page.contains(QStringLiteral("Signing in to ") + provider.name() + QStringLiteral(" didn't finish.")));
            // Writes one file for each provider and outcome, such as page-google-waiting.html, so
            // the pages can be opened and looked at.
            QFile file(folder + QStringLiteral("/page-") + provider.rawValue() + (signedIn ? QStringLiteral("-waiting") : QStringLiteral("-failed"))
                       + QStringLiteral(".html"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(page.toUtf8());
        }
    }
}

} // namespace
