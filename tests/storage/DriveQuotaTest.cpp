/*
 * Checks how quota answers from Google Drive, OneDrive and Dropbox become a StoragePlace. The
 * plain tests hand literal JSON to figure and parse and need no server. The fixture tests run
 * fetch against a loopback server with a token stored in the Keychain, which covers the request
 * sent and the errors raised. An answer without a usable used figure is an empty result from parse
 * but a CloudError from fetch. The last test swaps the provider's answer for a function, which is
 * state that outlives the test and has to be cleared.
 */
#include "storage/DriveQuota.h"

#include "cloud/CloudError.h"
#include "cloud/CloudFixture.h"
#include "cloud/Tokens.h"

#include <gtest/gtest.h>

namespace {

const CloudProvider google = CloudProvider::google;
const CloudProvider microsoft = CloudProvider::microsoft;
const CloudProvider dropbox = CloudProvider::dropbox;

// The id and the detail are fixed because parse only passes them through to the place.
std::optional<StoragePlace> parsed(CloudProvider provider, const char* answer)
{
    return DriveQuota::parse(provider, QByteArray(answer), QStringLiteral("drive:x"), QStringLiteral("a@b.c"));
}

// Writes the segments in their order as "id=bytes" pairs, so that one comparison covers ids, order
// and figures. Every segment must have its bytes set, since the optional is read without a check.
QString segmentsOf(const StoragePlace& place)
{
    QStringList parts;
    for (const StorageSegment& each : place.segments)
        parts << each.id + QLatin1Char('=') + QString::number(*each.bytes);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Providers send figures as JSON numbers or as strings of digits, and both are accepted. A
// fraction is cut off (3.9 gives 3). Strings may carry a sign but no blanks or letters, and a
// value outside the 64-bit signed range gives none instead of wrapping round. A boolean is not
// taken for 0 or 1.
TEST(DriveQuota, FiguresAreNumbersOrTextsOfDigits)
{
    using nlohmann::json;
    // json("123") makes a JSON string, whereas json::parse reads the text as a number. The two
    // parsed cases are therefore a number above the signed maximum and a floating-point number far
    // beyond it.
    const std::vector<std::pair<json, std::optional<qint64>>> cases {
        {json(42), 42}, {json(-7), -7}, {json(3.9), 3}, {json("123"), 123}, {json("+5"), 5}, {json("-5"), -5},
        {json("9223372036854775807"), std::numeric_limits<qint64>::max()},
        {json("-9223372036854775808"), std::numeric_limits<qint64>::min()},
        {json("9223372036854775808"), std::nullopt}, {json("12a"), std::nullopt}, {json(""), std::nullopt},
        {json("-"), std::nullopt}, {json(" 1"), std::nullopt}, {json(nullptr), std::nullopt},
        {json::array(), std::nullopt}, {json::object(), std::nullopt}, {json(true), std::nullopt},
        {json::parse("18446744073709551615"), std::nullopt}, {json::parse("1e30"), std::nullopt},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(DriveQuota::figure(&value), expected) << value.dump();
    // A null pointer means that there is no value at all, unlike the JSON null in the table; both
    // give none.
    EXPECT_EQ(DriveQuota::figure(nullptr), std::nullopt);
}

TEST(DriveQuota, EachProvidersAnswer)
{
    struct Case {
        const char* what;
        CloudProvider provider;
        const char* answer;
        // Empty when the answer names no usable total.
        std::optional<qint64> total;
        qint64 used;
        // Only Google's answers turn a missing limit into "unlimited"; for the other two the total
        // is simply not known.
        bool unlimited;
        // In the form that segmentsOf writes. A part that comes to nothing is left out, so a place
        // with nothing used has an empty text here.
        const char* segments;
    };
    // In the full Google answer the 400 in Drive include the 50 in the bin: drive is 400 - 50 =
    // 350, and other is 600 - 400 = 200. With a bin of 5 over a Drive of 3 the drive part would be
    // negative, so it is dropped, while other stays 10 - 3 = 7. A limit of "10x" is no figure and
    // counts as no limit. For OneDrive the deleted bytes are part of the used ones: 300 - 100 =
    // 200 for files.
    const std::vector<Case> cases {
        {"google in full", google, R"({"storageQuota":{"limit":"1000","usage":"600","usageInDrive":"400","usageInDriveTrash":"50"}})",
            1000, 600, false, "drive=350 other=200 trash=50"},
        {"google without a limit", google, R"({"storageQuota":{"usage":600}})", std::nullopt, 600, true, "drive=600"},
        {"google, a limit with a letter", google, R"({"storageQuota":{"limit":"10x","usage":6}})", std::nullopt, 6, true, "drive=6"},
        {"google, bin over drive", google, R"({"storageQuota":{"usage":10,"usageInDrive":3,"usageInDriveTrash":5}})",
            std::nullopt, 10, true, "other=7 trash=5"},
        {"onedrive in full", microsoft, R"({"quota":{"total":5000,"used":300,"deleted":100}})", 5000, 300, false, "files=200 recycle=100"},
        {"onedrive without deleted", microsoft, R"({"quota":{"used":300}})", std::nullopt, 300, false, "files=300"},
        {"dropbox", dropbox, R"({"used":70,"allocation":{".tag":"individual","allocated":1000}})", 1000, 70, false, "files=70"},
        {"dropbox, nothing used, no allocation", dropbox, R"({"used":0})", std::nullopt, 0, false, ""},
    };
    for (const Case& each : cases) {
        const auto place = parsed(each.provider, each.answer);
        ASSERT_TRUE(place) << each.what;
        EXPECT_EQ(place->id, QStringLiteral("drive:x"));
        EXPECT_EQ(place->kind, StoragePlace::Kind::drive);
        EXPECT_EQ(place->name, each.provider.name());
        EXPECT_EQ(place->detail, QStringLiteral("a@b.c"));
        EXPECT_EQ(place->total, each.total) << each.what;
        EXPECT_EQ(place->used, each.used) << each.what;
        EXPECT_EQ(place->unlimited, each.unlimited) << each.what;
        EXPECT_EQ(segmentsOf(*place), QString::fromLatin1(each.segments)) << each.what;
    }
}

// The used figure is the only one that must be there. A limit alone is not enough, a figure
// outside its expected object is not looked for, and text that isn't JSON gives none without
// throwing.
TEST(DriveQuota, AnswersWithoutTheUsedFigureAreNone)
{
    const std::vector<std::pair<CloudProvider, const char*>> cases {
        {google, "[]"}, {google, "<html>nope</html>"}, {google, R"({"storageQuota":[]})"},
        {google, R"({"storageQuota":{"limit":5}})"}, {google, R"({"storageQuota":{"usage":"12a"}})"},
        {google, R"({"storageQuota":{"usage":99999999999999999999999}})"}, {microsoft, R"({"used":5})"},
        {microsoft, R"({"quota":"5"})"}, {dropbox, R"({"allocation":{"allocated":5}})"}, {dropbox, ""},
    };
    for (const auto& [provider, answer] : cases)
        EXPECT_FALSE(parsed(provider, answer)) << answer;
}

using DriveQuotaFetch = CloudFixture;

TEST_F(DriveQuotaFetch, AsksEachProviderThroughItsSender)
{
    const std::map<CloudProvider::Kind, std::pair<QByteArray, QByteArray>> expected {
        {CloudProvider::google, {"GET", "/drive/v3/about?fields=storageQuota"}},
        {CloudProvider::microsoft, {"GET", "/v1.0/me/drive?$select=quota"}},
        {CloudProvider::dropbox, {"POST", "/2/users/get_space_usage"}},
    };
    const std::map<CloudProvider::Kind, QByteArray> answers {
        {CloudProvider::google, R"({"storageQuota":{"usage":"5"}})"},
        {CloudProvider::microsoft, R"({"quota":{"used":5}})"},
        {CloudProvider::dropbox, R"({"used":5})"},
    };
    // Runs over all providers there are, so one missing from the tables above makes at() throw and
    // the test fail.
    for (const CloudProvider& provider : CloudProvider::allCases()) {
        const RemoteAccount account {RemoteAccount::idFor(provider, QStringLiteral("u")), provider, QStringLiteral("me@x")};
        // The token has an hour left, so fetch can use it as it is; a refresh would be one more
        // request and would break the count of one below.
        Keychain::save({currentAccess, QStringLiteral("refresh"), QDateTime::currentDateTimeUtc().addSecs(3600)}, account.id);
        apiBody = answers.at(provider.kind());
        // The server keeps its requests from one round to the next.
        server.requests.clear();
        std::optional<StoragePlace> place;
        LoopbackHttpServer::whileServing([&] { place = DriveQuota::fetch(account); });
        ASSERT_TRUE(place) << provider.rawValue().toStdString();
        EXPECT_EQ(place->used, 5);
        EXPECT_EQ(place->id, "drive:" + account.id);
        ASSERT_EQ(server.requests.size(), 1u);
        EXPECT_EQ(server.requests[0].method, expected.at(provider.kind()).first);
        // Compared after decoding, so it doesn't matter whether characters such as "$" were sent
        // percent-encoded.
        EXPECT_EQ(QUrl::fromPercentEncoding(server.requests[0].path), QString::fromLatin1(expected.at(provider.kind()).second));
        // Dropbox takes this call as a POST whose JSON body is null, because the endpoint has no
        // arguments.
        if (provider.kind() == CloudProvider::dropbox) {
            EXPECT_EQ(server.requests[0].body, "null");
            EXPECT_EQ(server.requests[0].headers.value("content-type"), "application/json");
        }
    }
}

TEST_F(DriveQuotaFetch, FailuresCarryTheirWords)
{
    const RemoteAccount account {RemoteAccount::idFor(google, QStringLiteral("u")), google, QStringLiteral("me@x")};
    Keychain::save({currentAccess, QStringLiteral("refresh"), QDateTime::currentDateTimeUtc().addSecs(3600)}, account.id);
    // Sets the server's next answer, runs fetch and returns the CloudError it threw, or none if it
    // went through. Errors of another type are not caught.
    const auto failureWith = [&](int status, const QByteArray& body) -> std::optional<CloudError> {
        apiStatus = status;
        apiBody = body;
        std::optional<CloudError> failure;
        LoopbackHttpServer::whileServing([&] {
            try {
                DriveQuota::fetch(account);
            } catch (const CloudError& error) {
                failure = error;
            }
        });
        return failure;
    };
    // The server says 200 but the body has no usable figure. The error then has words of its own
    // and status 0, which tells it apart from a refusal that carries an HTTP status.
    for (const QByteArray& body : {QByteArray("[1,2]"), QByteArray("<html></html>"), QByteArray(R"({"storageQuota":{"usage":-1x}})")}) {
        const auto failure = failureWith(200, body);
        ASSERT_TRUE(failure) << body.toStdString();
        EXPECT_EQ(failure->description, QStringLiteral("Google Drive didn't share how much room it has."));
        EXPECT_EQ(failure->status, 0);
    }
    const auto refused = failureWith(500, "{}");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    // The body is a good answer this time, so the missing token alone must make fetch fail.
    Keychain::remove(account.id);
    EXPECT_TRUE(failureWith(200, R"({"storageQuota":{"usage":1}})")) << "signed out";
}

TEST(DriveQuota, AStandInAnswerTakesThePlaceOfTheProvider)
{
    const RemoteAccount account {QStringLiteral("dropbox-1"), CloudProvider::dropbox, QStringLiteral("me@x")};
    // No token is saved and no server runs in this test, so the answer can only come from the
    // function.
    DriveQuota::setAnswerOverride([](const RemoteAccount&) { return QByteArray(R"({"used":7,"allocation":{"allocated":10}})"); });
    const StoragePlace place = DriveQuota::fetch(account);
    EXPECT_EQ(place.used, 7);
    EXPECT_EQ(place.total, 10);
    DriveQuota::setAnswerOverride([](const RemoteAccount&) -> QByteArray { throw CloudError(QStringLiteral("refused (401)"), 401); });
    try {
        DriveQuota::fetch(account);
        // Reached only if nothing was thrown. It records the failure without leaving the test, so
        // the override is still cleared below.
        ADD_FAILURE() << "the stand-in's failure passes on";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.description, QStringLiteral("refused (401)"));
        EXPECT_EQ(error.status, 401);
    }
    // The override holds for the whole process; left in place, it would answer for later tests
    // too.
    DriveQuota::setAnswerOverride({});
}
