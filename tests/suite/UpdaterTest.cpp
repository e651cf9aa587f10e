/*
 * Drives an updater from check through offer and answer to swap and relaunch, against a fake
 * service that hands out a signed feed and a zip built here. SetUp writes an old install and
 * publishes version 2.0; make() then builds an updater whose callbacks append to vectors. A test
 * starts a check, waits with settle() and reads those vectors, the stored defaults and the
 * service's request log. Time comes from a fake clock and background work from a private pool.
 */
#include "common/FakeMakerService.h"
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "platform/Crypto.h"
#include "platform/ZipArchive.h"
#include "suite/Updater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using VarnokUpdate::Feed;
using Notice = Updater::Notice;

namespace {

// Goes into both the signed text and the updater's setup; the two have to agree or the feed's
// signature cannot verify.
const QString updaterIdentifier = QStringLiteral("com.varnok.tresk");

// The maker's service with a signed feed and its archive, and an updater of
// an install in a temporary folder, on a fake clock.
class UpdaterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The replacement applies to the whole process, so TearDown has to undo it.
        Clock::replace(&clock);
        install = root.filePath(QStringLiteral("Varnok Dossa"));
        ASSERT_TRUE(TestSupport::writeFile(install + QStringLiteral("/varnok-dossa.files"), "varnok-dossa\n"));
        ASSERT_TRUE(TestSupport::writeFile(install + QStringLiteral("/varnok-dossa"), "old"));
        // The modes are full Unix ones: 0100000 marks a regular file, 755 makes the program
        // executable and 644 leaves the listing readable only as data.
        const QList<ZipArchive::Member> members {
            {QStringLiteral("Varnok Dossa/varnok-dossa"), "new", 0100755},
            {QStringLiteral("Varnok Dossa/varnok-dossa.files"), "varnok-dossa\n", 0100644},
        };
        ASSERT_TRUE(ZipArchive::writeWithModes(root.filePath(QStringLiteral("update.zip")), members));
        archive = TestSupport::readFile(root.filePath(QStringLiteral("update.zip")));
        QFile::remove(root.filePath(QStringLiteral("update.zip")));
        // Needs the archive in memory already, because the feed carries its SHA-256.
        publishFeed(QStringLiteral("2.0"));
        // Reads feedBody and archive when a request arrives, so a test can publish another feed,
        // or damage the current one, between two checks of the same updater.
        fake.extra = [this](const FakeMakerService::Request& request) -> std::optional<FakeMakerService::Response> {
            if (request.path == "/updates/tresk.json")
                return FakeMakerService::Response {200, feedBody};
            if (request.path == "/update.zip")
                return FakeMakerService::Response {200, archive, "application/zip"};
            return std::nullopt;
        };
        pool.setMaxThreadCount(2);
    }
    void TearDown() override
    {
        // The updater holds pointers to the pool, the defaults and the clock, so it goes first;
        // work still in the pool then ends before the real clock comes back.
        updater.reset();
        pool.waitForDone();
        Clock::replace(nullptr);
    }

    // Builds a feed that verifies with the fixture's key. The signature is made last, since the
    // signed text is derived from the feed with its version and digest filled in.
    void publishFeed(const QString& version)
    {
        Feed feed;
        feed.version = version;
        feed.sha256 = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
        feed.signature = QString::fromLatin1(Crypto::ed25519Sign(privateKey, VarnokUpdate::signedText(feed, updaterIdentifier)).toBase64());
        nlohmann::json body {{"version", version.toStdString()}, {"sha256", feed.sha256.toStdString()},
            {"url", (fake.address() + QStringLiteral("/update.zip")).toStdString()}, {"signature", feed.signature.toStdString()}};
        feedBody = QByteArray::fromStdString(body.dump());
    }

    // Replaces the updater of an earlier call while the defaults and the request log carry over.
    // The running version is 1.0, so a feed of 2.0 is an update and one of 1.0 is not. Leaving out
    // the key selects the fixture's public key; an empty string is passed on as it is and gives a
    // copy without a key.
    Updater& make(UpdateInstall::Place place = UpdateInstall::Place::own, std::optional<QString> key = std::nullopt)
    {
        Updater::Setup setup;
        setup.install = UpdateInstall::Setup {install, updaterIdentifier, key.value_or(QString::fromLatin1(Crypto::ed25519PublicKey(privateKey).toBase64()))};
        setup.place = place;
        setup.appName = QStringLiteral("Varnok Dossa");
        setup.currentVersion = QStringLiteral("1.0");
        setup.currentBuild = QStringLiteral("1");
        setup.website = fake.address();
        setup.defaults = &defaults;
        setup.clock = &clock;
        setup.pool = &pool;
        updater = std::make_unique<Updater>(setup);
        updater->onOffer = [this](const Feed& feed, bool) { offers.push_back(feed); };
        updater->onNotice = [this](Notice notice) { notices.push_back(notice); };
        // Asked anew each time, so a test can move the program to the front or back halfway
        // through.
        updater->isActive = [this] { return active; };
        updater->onInstalled = [this](const UpdateInstall::Outcome& outcome) { outcomes.push_back(outcome); };
        // Only records the path; no program is started.
        updater->relaunch = [this](const QString& program) { relaunched.push_back(program); };
        return *updater;
    }

    // Counts over the whole life of the fixture. A test with several updaters has to compare with
    // the count it took before.
    int feedRequests() const
    {
        return int(std::count_if(fake.requests().begin(), fake.requests().end(),
            [](const FakeMakerService::Request& request) { return request.path == "/updates/tresk.json"; }));
    }
    // Lets a check that started end (or shows that none started).
    void settle() { ASSERT_TRUE(TestSupport::waitFor([this] { return !updater->isChecking(); })); }
    // Stores the time of a check as if one had happened. A negative argument lies ahead of the
    // clock: -3600 becomes one hour from now.
    void lastChecked(qint64 secondsAgo)
    {
        (void)defaults.set(VarnokUpdate::lastCheckKey, clock.now().addSecs(-secondsAgo).toString(Qt::ISODateWithMs).toStdString());
    }

    FakeClock clock;
    Defaults defaults;
    QThreadPool pool;
    QTemporaryDir root;
    QString install;
    // Made afresh for each test; 32 bytes is the size of an Ed25519 private key.
    QByteArray privateKey = Crypto::randomBytes(32);
    QByteArray archive;
    QByteArray feedBody;
    FakeMakerService fake;
    bool active = true;
    std::unique_ptr<Updater> updater;
    std::vector<Feed> offers;
    std::vector<Notice> notices;
    std::vector<UpdateInstall::Outcome> outcomes;
    QStringList relaunched;
};

} // namespace

// The limit is 86,400 seconds: 86,399 ago still blocks a quiet check and 86,400 lets it through. A
// stored time in the future blocks too, and asking or an override lifts the rule in either case.
TEST_F(UpdaterTest, OnlyOneFetchADayUnlessAskedOrOverridden)
{
    struct Case {
        const char* name;
        std::optional<qint64> lastCheckAgo; // seconds; negative: in the future
        bool saying;
        bool overridden;
        bool fetches;
    };
    const Case cases[] {
        {"never checked", std::nullopt, false, false, true},
        {"an hour ago", 3600, false, false, false},
        {"just under a day", 86'399, false, false, false},
        {"a day ago", 86'400, false, false, true},
        {"in the future", -3600, false, false, false},
        {"an hour ago, asked", 3600, true, false, true},
        {"in the future, asked", -3600, true, false, true},
        {"an hour ago, overridden", 3600, false, true, true},
    };
    for (const Case& c : cases) {
        // The stored time and the override outlive the updater, so they are cleared before each
        // case.
        defaults.remove(VarnokUpdate::lastCheckKey);
        defaults.remove(VarnokUpdate::overrideKey);
        if (c.lastCheckAgo)
            lastChecked(*c.lastCheckAgo);
        if (c.overridden) // not a local address: the maker's feed is fetched, but the day's rule is lifted
            (void)defaults.setString(VarnokUpdate::overrideKey, QStringLiteral("https://localhost/feed.json"));
        // Equal to the running version, so a fetch ends without opening an offer.
        publishFeed(QStringLiteral("1.0"));
        make();
        const int before = feedRequests();
        updater->check(c.saying);
        settle();
        EXPECT_EQ(feedRequests() - before, c.fetches ? 1 : 0) << c.name;
    }
}

TEST_F(UpdaterTest, AskedChecksReportEveryOutcome)
{
    make();
    publishFeed(QStringLiteral("1.0"));
    updater->check(true);
    settle();
    publishFeed(QStringLiteral("2.0"));
    // Four more Base64 characters decode to three more bytes, 67 instead of 64, so the signature
    // fails while the JSON stays readable.
    feedBody.replace("\"signature\":\"", "\"signature\":\"AAAA");
    updater->check(true);
    settle();
    // Valid JSON with none of the feed's fields, which counts as a failed check and not as a
    // missing signature.
    feedBody = "{}";
    updater->check(true);
    settle();
    EXPECT_EQ(notices, (std::vector {Notice::upToDate, Notice::notSigned, Notice::checkFailed}));
    EXPECT_TRUE(offers.empty());

    // A quiet check says nothing, and a failed fetch is not remembered as a check.
    defaults.remove(VarnokUpdate::lastCheckKey);
    // The service still answers {} here, so this check fails as the one before did, only silently.
    updater->check(false);
    settle();
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_TRUE(defaults.value(VarnokUpdate::lastCheckKey).is_null());
}

// Three asked checks lead to one request: the second meets a running check and the third an offer
// that nobody has answered. Neither gives a notice.
TEST_F(UpdaterTest, ABusyUpdaterStartsNoSecondCheck)
{
    make();
    updater->check(true);
    updater->check(true); // while the first is under way
    settle();
    ASSERT_EQ(offers.size(), 1u);
    updater->check(true); // while the offer is open
    settle();
    EXPECT_EQ(feedRequests(), 1);
    EXPECT_TRUE(notices.empty());
}

// The override lifts the day's rule so that the second quiet check fetches too. Both find 2.0, yet
// a single offer waits.
TEST_F(UpdaterTest, AnOfferInTheBackgroundWaitsForTheProgramToComeToTheFront)
{
    active = false;
    (void)defaults.setString(VarnokUpdate::overrideKey, fake.address() + QStringLiteral("/updates/tresk.json"));
    make();
    updater->check(false);
    settle();
    updater->check(false);
    settle();
    EXPECT_EQ(feedRequests(), 2);
    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(updater->hasWaitingOffer());
    active = true;
    updater->becameActive();
    // The first call has handed the offer over; a repeat must not show it again.
    updater->becameActive();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].version, QStringLiteral("2.0"));
    EXPECT_FALSE(updater->hasWaitingOffer());
}

TEST_F(UpdaterTest, UpdateNowSwapsTheCopyAndRelaunchesIt)
{
    make();
    updater->check(true);
    settle();
    ASSERT_EQ(offers.size(), 1u);
    updater->answerOffer(offers[0], true);
    // The download and the swap run on after answerOffer returns, so the outcome is waited for.
    ASSERT_TRUE(TestSupport::waitFor([this] { return !outcomes.empty(); }));
    EXPECT_TRUE(outcomes[0]);
    EXPECT_EQ(relaunched, QStringList {install + QStringLiteral("/varnok-dossa")});
    EXPECT_EQ(TestSupport::readFile(install + QStringLiteral("/varnok-dossa")), "new");
    EXPECT_FALSE(updater->isBusy());
}

TEST_F(UpdaterTest, LaterLeavesEverythingAndTheNextCheckOffersAgain)
{
    make();
    updater->check(true);
    settle();
    ASSERT_EQ(offers.size(), 1u);
    // Declining closes the offer, and that is what lets the next check through; an unanswered one
    // would block it.
    updater->answerOffer(offers[0], false);
    updater->check(true);
    settle();
    EXPECT_EQ(offers.size(), 2u);
    EXPECT_EQ(TestSupport::readFile(install + QStringLiteral("/varnok-dossa")), "old");
    EXPECT_TRUE(relaunched.isEmpty());
}

TEST_F(UpdaterTest, ACopyUpdatedElsewhereOrWithoutAKeyFetchesNothing)
{
    for (const auto place : {UpdateInstall::Place::packageManager, UpdateInstall::Place::notOurs}) {
        make(place);
        updater->start();
        updater->check(true);
        EXPECT_EQ(clock.pending(), 0);
    }
    // An empty string and not nullopt, which would select the fixture's own key.
    make(UpdateInstall::Place::own, QString());
    updater->start();
    updater->check(true);
    // Lets any fetch that had been started reach the request log before the count is taken as
    // zero.
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(feedRequests(), 0);
    // One notice for each asked check; start() adds none. A copy in a place that is not ours gets
    // the same notice as one from a package manager.
    EXPECT_EQ(notices, (std::vector {Notice::packageManager, Notice::packageManager, Notice::cannotCheck}));
}

TEST_F(UpdaterTest, StartChecksAtOnceAndThenEveryThreeHours)
{
    // In the background the offer only waits. Shown and unanswered, it would block the later
    // checks this test counts.
    active = false;
    make();
    updater->start();
    settle();
    EXPECT_EQ(feedRequests(), 1);
    clock.advance(Updater::checkEveryMs); // within the day: no fetch
    settle();
    EXPECT_EQ(feedRequests(), 1);
    // At three hours a tick, the advance above and these seven make 24 hours, so only the last
    // tick meets the day's rule and fetches.
    for (int tick = 0; tick < 7; ++tick) {
        clock.advance(Updater::checkEveryMs);
        settle();
    }
    EXPECT_EQ(feedRequests(), 2);
    EXPECT_TRUE(updater->hasWaitingOffer());
    EXPECT_TRUE(offers.empty());
}
