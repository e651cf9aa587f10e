/*
 * Checks the update rules that need no download: which version counts as newer, which feeds
 * decode, which addresses and digests are accepted, and what the offer says in English and Arabic.
 * Most tests are tables of inputs and expected results run through one loop. The text tests fix
 * the language for the whole process, so their fixture sets it back to English after each one.
 */
#include "core/Defaults.h"
#include "common/TestSupport.h"
#include "core/L.h"
#include "suite/VarnokUpdate.h"

#include <gtest/gtest.h>

using VarnokUpdate::Feed;

namespace {

// Address and signature stay unset, because comparing versions and wording an offer need neither.
Feed feedOf(const QString& version, std::optional<QString> build = std::nullopt, std::optional<QString> notes = std::nullopt)
{
    Feed feed;
    feed.version = version;
    feed.build = std::move(build);
    feed.notes = std::move(notes);
    feed.sha256 = QStringLiteral("ab");
    return feed;
}

} // namespace

TEST(UpdateRules, VersionRule)
{
    struct Case {
        const char* version;
        std::optional<QString> build;
        const char* current;
        const char* currentBuild;
        bool newer;
    };
    // Version parts compare as numbers, so 1.10 is above 1.9 and 2.01 equals 2.1, while an extra
    // part as in 2.1.1 makes it newer. The build decides only between equal versions: 2.0 with
    // build 999 still loses to 2.1 with build 1. Builds are numbers too, as 1000 beats 999, and a
    // feed without a build never beats an equal version.
    const Case cases[] {
        {"1.10", std::nullopt, "1.9", "0", true},
        {"1.9", std::nullopt, "1.10", "0", false},
        {"2.2", std::nullopt, "2.1", "500", true},
        {"2.0", QStringLiteral("999"), "2.1", "1", false},
        {"2.1", QStringLiteral("301"), "2.1", "300", true},
        {"2.1", QStringLiteral("300"), "2.1", "300", false},
        {"2.1", QStringLiteral("1000"), "2.1", "999", true},
        {"2.1", std::nullopt, "2.1", "0", false},
        {"2.1", std::nullopt, "2.1", "300", false},
        {"2.1.1", std::nullopt, "2.1", "0", true},
        {"2.01", std::nullopt, "2.1", "0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarnokUpdate::isNewer(QString::fromUtf8(c.version), c.build, QString::fromUtf8(c.current), QString::fromUtf8(c.currentBuild)), c.newer)
            << c.version << " " << c.build.value_or(QStringLiteral("-")).toStdString() << " against " << c.current << " " << c.currentBuild;
}

TEST(UpdateRules, FeedDecoding)
{
    struct Case {
        const char* name;
        QByteArray body;
        bool decodes;
        std::optional<QString> build = std::nullopt;
    };
    // Version and sha256 must be present and be text. A build is treated more gently: a whole
    // number becomes text, and true, null or 3.5 is dropped while the feed is kept. An address,
    // notes or signature of the wrong type rejects the whole feed, but a null address counts as
    // absent. Unknown keys are ignored.
    const Case cases[] {
        {"not JSON", "<html>", false},
        {"an array", "[]", false},
        {"version missing", R"({"sha256":"ab"})", false},
        {"version a number", R"({"version":2,"sha256":"ab"})", false},
        {"sha256 missing", R"({"version":"2"})", false},
        {"build a number", R"({"version":"2","sha256":"ab","build":301})", true, QStringLiteral("301")},
        {"build a string", R"({"version":"2","sha256":"ab","build":"301"})", true, QStringLiteral("301")},
        {"build true", R"({"version":"2","sha256":"ab","build":true})", true},
        {"build null", R"({"version":"2","sha256":"ab","build":null})", true},
        {"build a fraction", R"({"version":"2","sha256":"ab","build":3.5})", true},
        {"url null", R"({"version":"2","sha256":"ab","url":null})", true},
        {"url a number", R"({"version":"2","sha256":"ab","url":5})", false},
        {"notes an object", R"({"version":"2","sha256":"ab","notes":{}})", false},
        {"signature a number", R"({"version":"2","sha256":"ab","signature":1})", false},
        {"unknown keys", R"({"version":"2","sha256":"ab","size":10,"x":[1]})", true},
    };
    for (const Case& c : cases) {
        const std::optional<Feed> feed = VarnokUpdate::decode(c.body);
        ASSERT_EQ(feed.has_value(), c.decodes) << c.name;
        if (feed) {
            // Where a case names no build, this checks that the unusable one was really dropped.
            EXPECT_EQ(feed->build, c.build) << c.name;
        }
    }
}

TEST(UpdateRules, LocalAddressesDigestsAndTheFeedAddress)
{
    const std::pair<const char*, bool> local[] {
        {"http://127.0.0.1:8080/feed.json", true},
        {"http://localhost/feed.json", true},
        {"https://localhost/feed.json", false},
        {"http://example.com/feed.json", false},
        {"http://127.0.0.2/feed.json", false},
        {"ftp://localhost/feed.json", false},
        {"/updates/feed.json", false},
    };
    for (const auto& [address, expected] : local)
        EXPECT_EQ(VarnokUpdate::isLocal(QUrl(QString::fromUtf8(address))), expected) << address;

    const QString digest = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    EXPECT_TRUE(VarnokUpdate::matches(digest, digest));
    EXPECT_TRUE(VarnokUpdate::matches(digest, digest.toUpper()));
    // Letter case is ignored, but the length must fit exactly: 65 characters with a trailing space
    // and a 63-character prefix both fail.
    EXPECT_FALSE(VarnokUpdate::matches(digest, digest + QLatin1Char(' ')));
    EXPECT_FALSE(VarnokUpdate::matches(digest, digest.left(63)));

    Defaults defaults;
    const QString site = QStringLiteral("https://varnok.example");
    const QUrl maker(QStringLiteral("https://varnok.example/updates/tresk.json"));
    // With no override set, the address is built from the site.
    EXPECT_EQ(VarnokUpdate::feedURL(defaults, site), maker);
    // An override is used only when it is a local address by the rule above. Any other value falls
    // back quietly to the maker's address instead of giving an error.
    const std::pair<const char*, bool> overrides[] {
        {"http://127.0.0.1:4000/f.json", true},
        {"http://localhost/f.json", true},
        {"https://localhost/f.json", false},
        {"http://updates.example/f.json", false},
        {"not an address", false},
    };
    for (const auto& [address, used] : overrides) {
        (void)defaults.setString(VarnokUpdate::overrideKey, QString::fromUtf8(address));
        // Each pass overwrites the override of the one before, so a refused value cannot be hidden
        // by an earlier accepted one.
        EXPECT_EQ(VarnokUpdate::feedURL(defaults, site), used ? QUrl(QString::fromUtf8(address)) : maker) << address;
    }
}

class UpdateTexts : public testing::Test {
protected:
    // Runs even when a check has failed, so an Arabic case cannot leak its language into later
    // tests.
    void TearDown() override { L::fixLanguageForRun(false); }
};

TEST_F(UpdateTexts, OfferInBothLanguages)
{
    const QString app = QStringLiteral("Varnok Dossa");
    struct Case {
        Feed feed;
        bool arabic;
        const char* title;
        const char* text;
    };
    // Builds are shown only when both versions are equal, since otherwise the versions already
    // tell the copies apart: 2.2 against 2.1 shows none. If the feed then has no build, its place
    // shows "(?)" while the installed copy still shows 300. Notes replace the whole standard text
    // and read the same in both languages.
    const Case cases[] {
        {feedOf("2.1", QStringLiteral("301")), false, "Varnok Dossa 2.1 (301) is ready", "A newer version is available. You have 2.1 (300)."},
        {feedOf("2.2"), false, "Varnok Dossa 2.2 is ready", "A newer version is available. You have 2.1."},
        {feedOf("2.1"), false, "Varnok Dossa 2.1 (?) is ready", "A newer version is available. You have 2.1 (300)."},
        {feedOf("2.1", QStringLiteral("301")), true, "Varnok Dossa 2.1 (301) جاهز", "تتوفّر نسخة أحدث. لديك 2.1 (300)."},
        {feedOf("2.2"), true, "Varnok Dossa 2.2 جاهز", "تتوفّر نسخة أحدث. لديك 2.1."},
        {feedOf("2.2", std::nullopt, QStringLiteral("Faster sorting.")), false, "Varnok Dossa 2.2 is ready", "Faster sorting."},
        {feedOf("2.2", std::nullopt, QStringLiteral("Faster sorting.")), true, "Varnok Dossa 2.2 جاهز", "Faster sorting."},
    };
    for (const Case& c : cases) {
        // Must come before the texts are made, as they follow the language fixed at that moment.
        L::fixLanguageForRun(c.arabic);
        // The Arabic interface writes its digits in Arabic.
        const auto digits = [&c](const char* text) { return c.arabic ? L::arabicDigits(QString::fromUtf8(text)) : QString::fromUtf8(text); };
        EXPECT_EQ(TestSupport::seen(VarnokUpdate::offerTitle(c.feed, app, QStringLiteral("2.1"))), digits(c.title));
        // Notes are compared as they came, because their digits are not converted even in Arabic.
        EXPECT_EQ(VarnokUpdate::offerText(c.feed, QStringLiteral("2.1"), QStringLiteral("300")), c.feed.notes ? QString::fromUtf8(c.text) : digits(c.text));
    }
    // The last case of the loop leaves Arabic set, so English has to be chosen again here.
    L::fixLanguageForRun(false);
    EXPECT_EQ(TestSupport::seen(VarnokUpdate::upToDateText(app, QStringLiteral("2.1"))), QStringLiteral("Varnok Dossa 2.1 is the latest version."));
    L::fixLanguageForRun(true);
    EXPECT_EQ(TestSupport::seen(VarnokUpdate::upToDateText(app, QStringLiteral("2.1"))), L::arabicDigits(QStringLiteral("Varnok Dossa 2.1 هي أحدث نسخة.")));
}
